#pragma once
// What the pictures of one page may cost together. Each is read no larger than a side, the
// pixels kept stay within one budget, and so do the pixels read from the sources: reading
// costs time in proportion to the pixels a picture declares, however small it is kept, so a
// page of many huge pictures would otherwise hold the thread that reads them for seconds.
// A picture past either budget (or unreadable) is refused and the page shows its placeholder.
// One owner; any one thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/core/ImageData.h"

namespace kit {

class PictureBudget {
public:
    PictureBudget(int maxSide, int64_t keptPixels, int64_t sourcePixels)
        : maxSide_(maxSide), keptLimit_(keptPixels), sourceLimit_(sourcePixels) {}

    // The picture at most maxSide on either side, or nullopt when it is not a readable PNG or
    // JPEG or would pass a budget; a refused picture costs nothing.
    std::optional<ImageData> read(std::string_view bytes);
    // Spent again from nothing (a new page).
    void reset() { kept_ = source_ = 0; }

private:
    int maxSide_;
    int64_t keptLimit_, sourceLimit_;
    int64_t kept_ = 0, source_ = 0;
};

}  // namespace kit
