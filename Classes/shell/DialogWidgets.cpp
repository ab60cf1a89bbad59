/*
 * Builds the buttons and input fields that dialogs share and resizes the sheet around a presented
 * view. Both public button makers load their pictures in their own way and pass them, with their
 * colours, to titledButton, which does the common setup. The functions keep no state between
 * calls.
 */
#include "shell/DialogWidgets.h"

#include "shell/OrientationLayout.h"

using namespace kit;

namespace dialog {

Color darkBlue() { return Color::rgb255(70, 87, 102); }

namespace {
// An empty label sets no accessibility label, though the button is still marked as an
// accessibility element.
std::shared_ptr<Button> titledButton(const Rect& frame, const std::string& title, ImagePtr normal, ImagePtr highlighted,
                                     const Font& font, const Color& color, const Color& shadow, const std::string& label) {
    auto b = std::make_shared<Button>(ButtonType::Custom, frame);
    if (!label.empty()) b->setAccessibilityLabel(label);
    b->setIsAccessibilityElement(true);
    b->setBackgroundImage(std::move(normal), control_state::Normal);
    b->setBackgroundImage(std::move(highlighted), control_state::Highlighted);
    // Title and colours are set for both states alike, so a press changes only the background
    // picture.
    for (unsigned st : {control_state::Normal, control_state::Highlighted}) {
        b->setTitle(title, st);
        b->setTitleColor(color, st);
        b->setTitleShadowColor(shadow, st);
    }
    b->titleLabel()->setShadowOffset({0, 1});
    b->titleLabel()->setFont(font);
    b->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    return b;
}
}  // namespace

std::shared_ptr<Button> makeButton(const Rect& frame, const std::string& title, const char* normal,
                                   const char* highlighted, double fontSize, const std::string& label) {
    return titledButton(frame, title, Image::named(normal), Image::named(highlighted), Font::system(fontSize), darkBlue(),
                        Color::white(), label);
}

// Reads its pictures through pictureByPath where makeButton uses Image::named, so the names given
// to one do not suit the other.
std::shared_ptr<Button> makeListButton(const Rect& frame, const std::string& title, const char* normal,
                                       const char* highlighted, const std::string& label) {
    return titledButton(frame, title, pictureByPath(normal), pictureByPath(highlighted), Font::system(16), Color::white(),
                        Color::black().withAlpha(0.5), label);
}

std::shared_ptr<TextField> makeField(const Rect& frame, double fontSize, const char* background,
                                     const std::string& label, std::weak_ptr<TextFieldDelegate> delegate) {
    auto f = std::make_shared<TextField>(frame);
    f->setAccessibilityLabel(label);
    f->setFont(Font::system(fontSize));
    f->setBackground(Image::named(background));
    // The empty view only takes up room: it moves the text 20 points in from the left edge, clear
    // of the background's border.
    f->setLeftView(std::make_shared<View>(Rect{0, 0, 20, 41}));
    f->setLeftViewMode(TextFieldViewMode::Always);
    f->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    f->setAutocorrectionType(TextAutocorrectionType::No);
    f->setDelegate(std::move(delegate));
    return f;
}

void fitSheet(View& presented, double width, double height) {
    // Happens even for a view without a superview; only the container's changes are skipped then.
    presented.setBackgroundColor(Color::clear());
    View* container = presented.superview();
    if (!container) return;
    container->setAutoresizingMask(autoresizing::FlexibleTopMargin | autoresizing::FlexibleBottomMargin);
    const Rect f = container->frame();
    // Half the difference in width goes to each side: a container at x 242 and 540 wide, fitted to
    // 400, moves to 242 + 70 = 312. A sheet wider than the old frame moves left in the same way.
    container->setFrame({f.x() + (f.width() - width) / 2, f.y(), width, height});
    container->setBackgroundColor(Color::clear());
}

}  // namespace dialog
