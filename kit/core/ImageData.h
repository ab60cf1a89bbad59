#pragma once
// Picture data: PNG and JPEG bytes decoded to 8-bit RGBA (straight alpha), and PNG and JPEG
// encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom

    bool empty() const { return width <= 0 || height <= 0; }
    // Decodes PNG or JPEG (told by their signatures); nullopt for anything else or broken data.
    static std::optional<ImageData> decode(std::string_view bytes);
    static bool isPNG(std::string_view bytes);
    static bool isJPEG(std::string_view bytes);
    // PNG bytes; "" when the image is empty.
    std::string encodePNG() const;
    // JPEG bytes at a quality of 1 to 100 (alpha is dropped); "" when the image is empty.
    std::string encodeJPEG(int quality) const;
};

}  // namespace kit
