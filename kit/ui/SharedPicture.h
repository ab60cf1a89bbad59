#pragma once
// Resource pictures shared while they are held, for the screens that read their pictures by path
// (unlike Image::named, no cache keeps them once their views let go).
#include <string>

#include "kit/ui/Image.h"

namespace kit {

// A "png" resource read by path, kept by no cache: once every holder lets it go it is read
// again. While one still holds it, that same picture (and the surface drawn from it) is handed
// out, so screens built together decode a large background once. A picture the cache already
// holds by name is that one. nullptr for a missing or broken file.
ImagePtr sharedResourcePicture(const std::string& name);

}  // namespace kit
