#pragma once
// Fonts and text measurement (main thread). The system font is WenQuanYi Micro Hei for zh-cn; its bold is
// drawn by Pango. Sizes are in points.
#include <string>
#include <string_view>

#include "kit/ui/Geometry.h"

namespace kit {

class Font {
public:
    static constexpr const char* kFamily = "WenQuanYi Micro Hei";

    Font() = default;
    static Font system(double size) { return Font(size, false); }
    static Font boldSystem(double size) { return Font(size, true); }

    double pointSize() const { return size_; }
    bool bold() const { return bold_; }
    Font withSize(double size) const { return Font(size, bold_); }
    // Line height of the font (ascent + descent), as layouts stack lines.
    double lineHeight() const;
    double ascent() const;
    bool operator==(const Font&) const = default;

private:
    Font(double size, bool bold) : size_(size), bold_(bold) {}
    double size_ = 17;
    bool bold_ = false;
};

enum class LineBreakMode { WordWrap = 0, CharacterWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class TextAlignment { Left = 0, Center, Right };

// Measurement as the platform's string additions did it; widths and heights are rounded up.
namespace text {
// One line, no limit.
Size sizeOf(std::string_view text, const Font& font);
// Wrapped into constraint.width (word wrap and character wrap wrap, the others keep one line),
// at most as high as constraint.height counts whole lines.
Size sizeOf(std::string_view text, const Font& font, Size constraint, LineBreakMode mode);
// Lines the text takes when wrapped at `width` (word wrap).
int lineCount(std::string_view text, const Font& font, double width);
}  // namespace text

}  // namespace kit
