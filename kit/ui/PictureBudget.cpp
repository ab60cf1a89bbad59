/*
 * Admits pictures while their declared and kept pixels fit the two running totals. The size is
 * read from the header first, so a refusal comes before any decoding.
 */
#include "kit/ui/PictureBudget.h"

#include <algorithm>
#include <cmath>

#include "kit/core/ImageDecode.h"

namespace kit {

std::optional<ImageData> PictureBudget::read(std::string_view bytes) {
    const auto declared = imageDimensions(bytes);
    if (!declared || declared->width <= 0 || declared->height <= 0) return std::nullopt;
    const int64_t source = int64_t(declared->width) * declared->height;
    // A 4000 by 2000 picture with a side limit of 1000 gives 0.25, so 500,000 pixels are kept;
    // small pictures are never enlarged.
    const double k = std::min({1.0, double(maxSide_) / declared->width, double(maxSide_) / declared->height});
    const int64_t kept = int64_t(std::max(1.0, std::round(declared->width * k))) *
                         int64_t(std::max(1.0, std::round(declared->height * k)));
    if (source_ + source > sourceLimit_ || kept_ + kept > keptLimit_) return std::nullopt;
    auto data = decodeImage(bytes, maxSide_, maxSide_);
    if (!data) return std::nullopt;
    source_ += source;
    kept_ += int64_t(data->width) * data->height;
    return data;
}

}  // namespace kit
