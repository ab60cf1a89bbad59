// The screens' factories of ComHelper (colours, label styles, image views, buttons) and the
// picture helpers.
#include <cmath>
#include <typeinfo>

#include "LvUtils/ComHelper.h"
#include "kit/core/Log.h"
#include "kit/ui/Renderer.h"

// Red is the highest of the three bytes: 0x465C62 gives 70, 92 and 98. Bits above the lowest 24
// are ignored.
kit::Color ComHelper::colorWithHex(uint32_t rgb) {
    return colorWithRed(uint8_t((rgb >> 16) & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t(rgb & 0xFF));
}

kit::Color ComHelper::colorWithRed(uint8_t red, uint8_t green, uint8_t blue) { return kit::Color::rgb255(red, green, blue); }

void ComHelper::setFootTextStyle(kit::Label& label) {
    setLabelProperty(label, 13, colorWithHex(0x465C62), kit::TextAlignment::Center, false);
}

void ComHelper::setFootTextExtStyle(kit::Label& label) {
    setFootTextStyle(label);
    // Must follow setFootTextStyle, which has just centred the text.
    label.setTextAlignment(kit::TextAlignment::Left);
}

void ComHelper::setLabelProperty(kit::Label& label, double fontSize, const kit::Color& textColor,
                                 kit::TextAlignment align, bool bold) {
    // With the shadow flag false, the empty offset and colour passed here are never read.
    setLabelProperty(label, fontSize, textColor, align, bold, false, {}, {});
}

void ComHelper::setLabelProperty(kit::Label& label, double fontSize, const kit::Color& textColor,
                                 kit::TextAlignment align, bool bold, bool shadow, kit::Size shadowOffset,
                                 const kit::Color& shadowColor) {
    label.setBackgroundColor(kit::Color::clear());
    label.setFont(bold ? kit::Font::boldSystem(fontSize) : kit::Font::system(fontSize));
    label.setTextColor(textColor);
    label.setTextAlignment(align);
    // Without the flag the shadow setters are not called, so a label that already has a shadow
    // keeps it.
    if (shadow) {
        label.setShadowColor(shadowColor);
        label.setShadowOffset(shadowOffset);
    }
}

namespace {
// An empty name means "no picture" and gives nullptr without a lookup.
kit::ImagePtr optionalPicture(const std::string& name) { return name.empty() ? nullptr : kit::Image::named(name); }
}  // namespace

std::shared_ptr<kit::ImageView> ComHelper::createImageView(const std::string& imageName,
                                                           const std::string& hilightedImageName, kit::Point offset) {
    LV_ASSERT(!imageName.empty());
    auto image = kit::Image::named(imageName);
    auto view = std::make_shared<kit::ImageView>(image);
    view->setHighlightedImage(optionalPicture(hilightedImageName));
    // A picture that cannot be found gives a view of zero size at the offset instead of a failure.
    kit::Size size = image ? image->size() : kit::Size{};
    view->setFrame({offset, size});
    return view;
}

std::shared_ptr<kit::ImageView> ComHelper::createImageView(const std::string& imageName,
                                                           const std::string& hilightedImageName,
                                                           const kit::Rect& frame, kit::Point strechOffset) {
    LV_ASSERT(!imageName.empty());
    auto image = kit::Image::named(imageName);
    const kit::Size size = image ? image->size() : kit::Size{};
    // A frame that already has the picture's size needs no stretching, so the plain overload
    // builds the view and strechOffset is not checked.
    if (frame.size == size) return createImageView(imageName, hilightedImageName, frame.origin);
    // The cap must leave part of the picture to stretch: with a picture 20 wide, x has to be below
    // 20. A missing picture counts as 0 by 0, so an offset of zero or more stops here, before
    // `image` is used below.
    LV_ASSERT(strechOffset.x < size.width);
    LV_ASSERT(strechOffset.y < size.height);
    auto view = std::make_shared<kit::ImageView>(frame);
    view->setImage(image->stretchable(int(strechOffset.x), int(strechOffset.y)));
    // The highlighted picture gets the same caps as the normal one, so the two stretch alike when
    // the view switches between them.
    if (auto hl = optionalPicture(hilightedImageName)) view->setHighlightedImage(hl->stretchable(int(strechOffset.x), int(strechOffset.y)));
    return view;
}

std::shared_ptr<kit::Button> ComHelper::createCustomButton(const std::string& imageName,
                                                           const std::string& hilightedImageName, kit::Point offset) {
    // Empty names leave the selected, highlighted-selected and disabled states without a picture
    // of their own.
    return createCustomButton(imageName, hilightedImageName, "", "", "", offset);
}

std::shared_ptr<kit::Button> ComHelper::createCustomButton(const std::string& imageName,
                                                           const std::string& hilightedImageName,
                                                           const std::string& selectedImageName,
                                                           const std::string& hilightedSelectedImageName,
                                                           const std::string& disabledImageName, kit::Point offset) {
    // The first picture is required because the button takes its size from it; the pictures of the
    // other states do not affect the frame.
    LV_ASSERT(!imageName.empty());
    auto image = kit::Image::named(imageName);
    auto button = std::make_shared<kit::Button>(kit::ButtonType::Custom,
                                                kit::Rect{offset, image ? image->size() : kit::Size{}});
    namespace cs = kit::control_state;
    button->setImage(image, cs::Normal);
    // Pairs each optional name with the state it serves. Highlighted and Selected are flags, and
    // their combination is a separate entry for a selected button being pressed. Pointers are
    // stored so that the names are not copied.
    const std::pair<const std::string*, unsigned> others[] = {{&hilightedImageName, cs::Highlighted},
                                                              {&selectedImageName, cs::Selected},
                                                              {&hilightedSelectedImageName, cs::Highlighted | cs::Selected},
                                                              {&disabledImageName, cs::Disabled}};
    // A name that is empty or finds no picture is skipped, so setImage is not called for that
    // state.
    for (auto& [name, state] : others)
        if (auto pic = optionalPicture(*name)) button->setImage(pic, state);
    return button;
}

// Logs a view before its subviews, going down recursively. One is added to the depth so that the
// root is indented too: depth 0 prints "--", its children "----".
void ComHelper::enumSubView(const kit::View& view, int depth) {
    const kit::Rect f = view.frame();
    kit::log::debug("%s%s (%g, %g, %g, %g) tag %d", GetEmpty(depth + 1).c_str(), typeid(view).name(), f.x(), f.y(),
                    f.width(), f.height(), view.tag());
    for (auto& sub : view.subviews()) enumSubView(*sub, depth + 1);
}

namespace UIImageLv {

// Resizes by drawing: an image view of the wanted size is filled with the picture and rendered
// into new pixel data. The source picture is not changed.
kit::ImagePtr resizeImage(const kit::Image& image, kit::Size size) {
    // Sizes are rounded to whole pixels, halves away from zero: 7.5 becomes 8 and 0.4 becomes 0. A
    // side that rounds to 0 or less gives nullptr.
    const int w = int(std::lround(size.width)), h = int(std::lround(size.height));
    if (w <= 0 || h <= 0) return nullptr;
    auto view = std::make_shared<kit::ImageView>(kit::Rect{0, 0, double(w), double(h)});
    // The view needs an ImagePtr while only a reference is at hand, so a new picture is made from
    // the same data.
    view->setImage(kit::Image::withData(image.data()));
    return kit::Image::withData(kit::render::view(*view));
}

kit::ImagePtr scale(const kit::Image& image, double factor) {
    // Each side is rounded on its own in resizeImage, so the proportions can shift slightly: 15 by
    // 9 at 0.5 becomes 8 by 5.
    return resizeImage(image, {image.size().width * factor, image.size().height * factor});
}

bool savePNGToPath(const kit::Image& image, const std::string& path) { return kit::render::writePNG(image.data(), path); }

kit::ImagePtr getPartOfImage(const kit::Image& image, const kit::Rect& rect) {
    const kit::ImageData& src = image.data();
    // A rectangle with negative sides is turned round first, then cut to the picture, which keeps
    // the row copies below inside the source. For a picture of 100 by 80, (90, 70, 20, 20) becomes
    // (90, 70, 10, 10).
    const kit::Rect part = rect.standardized().intersection({0, 0, double(src.width), double(src.height)});
    // Fractions are dropped from origin and size alike, so the right and bottom edges can move
    // inwards but never past the picture.
    const int x0 = int(part.x()), y0 = int(part.y()), w = int(part.width()), h = int(part.height());
    if (w <= 0 || h <= 0) return nullptr;
    kit::ImageData out;
    out.width = w;
    out.height = h;
    // Four bytes per pixel, rows packed without gaps. The size_t cast comes first so that the
    // product is not computed in int.
    out.rgba.resize(size_t(w) * h * 4);
    // Copies row by row, because the source rows are wider than the part. With a source 100 wide
    // and a part starting at (90, 70), the first row is read from byte (70 * 100 + 90) * 4 =
    // 28360.
    for (int y = 0; y < h; ++y)
        std::copy_n(&src.rgba[(size_t(y0 + y) * src.width + x0) * 4], size_t(w) * 4, &out.rgba[size_t(y) * w * 4]);
    return kit::Image::withData(std::move(out));
}

kit::ImagePtr imageFromText(const std::string& text, const kit::Font& font) {
    const kit::Size size = kit::text::sizeOf(text, font);
    // Measured with the same font the label gets below, so the text fits its frame. Text without
    // any extent gives nullptr.
    if (size.width <= 0 || size.height <= 0) return nullptr;
    auto label = std::make_shared<kit::Label>(kit::Rect{{0, 0}, size});
    // A clear ground leaves the pixels around the letters transparent.
    label->setBackgroundColor(kit::Color::clear());
    label->setFont(font);
    label->setText(text);
    return kit::Image::withData(kit::render::view(*label));
}

}  // namespace UIImageLv
