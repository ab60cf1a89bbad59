#pragma once
// Pictures read no larger than they are shown: PNG and JPEG made smaller while they are read
// (whole pixels averaged, the aspect kept), so that a huge picture never takes more memory than
// the size it is shown at; and the size a picture declares, read from its header alone.
// Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/core/ImageData.h"

namespace kit {

// The most pixels a picture from outside may declare (reading costs time in proportion).
inline constexpr int64_t kMaxSourcePixels = 64LL * 1024 * 1024;

struct ImageDimensions {
    int width = 0, height = 0;
};
// The width and height a PNG or JPEG header declares, without decoding; nullopt otherwise.
std::optional<ImageDimensions> imageDimensions(std::string_view bytes);
// The picture, smaller when it is wider than maxWidth or taller than maxHeight; never larger.
// nullopt for anything but PNG or JPEG, broken data, or an interlaced PNG that must shrink.
std::optional<ImageData> decodeImage(std::string_view bytes, int maxWidth, int maxHeight);

}  // namespace kit
