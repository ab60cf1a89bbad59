#pragma once
// Small shared helpers: address parsing, text measures, result-code texts, the assertion
// logger, and the screens' colour, label-style and view factories with the picture helpers.
// The view, label and picture helpers belong to the main thread.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

// Logs "*** Assertion failure in (function, file:line)." just before an assertion stops the
// process. Assertions guard programming errors only.
void log_assertion_failure(const char* file, const char* function, long line);

// Asserts a programming-error condition: logs through log_assertion_failure and stops.
#define LV_ASSERT(cond)                                          \
    do {                                                         \
        if (!(cond)) {                                           \
            log_assertion_failure(__FILE__, __func__, __LINE__); \
            std::abort();                                        \
        }                                                        \
    } while (0)

class ComHelper {
public:
    // The host part of an address: the "http://" or "https://" prefix dropped, then the text
    // before the first "/". The port stays ("host:port"). Other schemes are not dropped.
    static std::optional<std::string> getHostFromUrl(const std::optional<std::string>& url);
    // The text of the last address a host name resolves to: "" without a network or for nil,
    // "0.0.0.0" when the name does not resolve. Blocks while the name is looked up.
    static std::string getIpAddressFromHost(const std::optional<std::string>& host);
    // YES for "about:blank", for nil, and for a host ending with "." + the service's domain.
    static bool isValidLirvoAddress(const std::optional<std::string>& url);
    // The service's domain (a setting; "lirvo.com" unless set).
    static std::string lirvoDomain();
    static void setLirvoDomain(std::string domain);

    // count copies of "--".
    static std::string GetEmpty(int count);
    // Display width in double-width units: non-ASCII UTF-16 units count two halves.
    static int unicodeLengthOfString(const std::string& text);
    // The longest prefix whose display width is not above `width`.
    static std::string leftStringByUnicodeLength(const std::string& text, int width);
    static std::string getDefaultWorkResultDescription(int code);
    static std::string getDefaultRetStateDescription(int code);
    // YES when something other than blanks, tabs and line ends remains.
    static bool isValidName(const std::optional<std::string>& name);

    // Colours: 0xRRGGBB, or three 8-bit components; alpha 1.
    static kit::Color colorWithHex(uint32_t rgb);
    static kit::Color colorWithRed(uint8_t red, uint8_t green, uint8_t blue);
    // Footnote text: centred (or left-aligned), clear ground, colour 0x465C62, system font 13.
    static void setFootTextStyle(kit::Label& label);
    static void setFootTextExtStyle(kit::Label& label);
    // Clear ground, bold or plain system font of the size, the colour and alignment, and with
    // `shadow` the shadow colour and offset.
    static void setLabelProperty(kit::Label& label, double fontSize, const kit::Color& textColor,
                                 kit::TextAlignment align, bool bold);
    static void setLabelProperty(kit::Label& label, double fontSize, const kit::Color& textColor,
                                 kit::TextAlignment align, bool bold, bool shadow, kit::Size shadowOffset,
                                 const kit::Color& shadowColor);

    // An image view at the picture's size moved by `offset`, with the second picture (may be
    // empty) as its highlighted one. The first name is required (a programming error otherwise).
    static std::shared_ptr<kit::ImageView> createImageView(const std::string& imageName,
                                                           const std::string& hilightedImageName, kit::Point offset);
    // In `frame`: at the picture's own size as above; otherwise stretched with left cap
    // strechOffset.x and top cap strechOffset.y, which must lie inside the picture.
    static std::shared_ptr<kit::ImageView> createImageView(const std::string& imageName,
                                                           const std::string& hilightedImageName,
                                                           const kit::Rect& frame, kit::Point strechOffset);
    // A custom button at `offset` with the first picture's size and a picture per state (names
    // may be empty except the first).
    static std::shared_ptr<kit::Button> createCustomButton(const std::string& imageName,
                                                           const std::string& hilightedImageName, kit::Point offset);
    static std::shared_ptr<kit::Button> createCustomButton(const std::string& imageName,
                                                           const std::string& hilightedImageName,
                                                           const std::string& selectedImageName,
                                                           const std::string& hilightedSelectedImageName,
                                                           const std::string& disabledImageName, kit::Point offset);
    // Logs the view tree, one line per view, indented by "--" per depth.
    static void enumSubView(const kit::View& view, int depth);
};

// The picture helpers the screens use on kit pictures.
namespace UIImageLv {
// The picture drawn at its size times the factor, or at the given size.
kit::ImagePtr scale(const kit::Image& image, double factor);
kit::ImagePtr resizeImage(const kit::Image& image, kit::Size size);
// Writes PNG atomically; answers whether it did.
bool savePNGToPath(const kit::Image& image, const std::string& path);
// The part inside the rectangle (pixel coordinates); nullptr when nothing of it is inside.
kit::ImagePtr getPartOfImage(const kit::Image& image, const kit::Rect& rect);
// A picture of the text's size with the text drawn at its origin in the font (black).
kit::ImagePtr imageFromText(const std::string& text, const kit::Font& font);
}  // namespace UIImageLv
