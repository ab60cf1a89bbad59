/*
 * Builds the controls that sheet pages share, with the same pictures, fonts and places, and
 * handles the placeholder of their message boxes. A placeholder is ordinary text in the box, so
 * the page keeps a flag that tells it from typed text; placeholderOff and placeholderBack change
 * text, colour and flag together.
 */
#include "shell/SheetPage.h"

#include "shell/OrientationLayout.h"

using namespace kit;

namespace sheet {

Color textColor() { return Color::rgb255(47, 45, 45); }

// Two thirds of full strength per channel, which is 170 on the 0 to 255 scale.
Color lightGrey() { return Color{2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }

std::shared_ptr<Button> barButton(const Rect& frame, const std::string& picture, const std::string& title,
                                  const std::string& label, std::function<void()> action) {
    // The pressed picture is found by name: "dlg_close" also needs "dlg_close_hl". The action is
    // called unchecked and must not be empty. The button keeps it, so an action that holds the
    // button's own page strongly would keep that page alive.
    auto button = std::make_shared<Button>(ButtonType::Custom, frame);
    button->setAccessibilityLabel(label);
    button->setBackgroundImage(pictureByPath(picture), control_state::Normal);
    button->setBackgroundImage(pictureByPath(picture + "_hl"), control_state::Highlighted);
    button->setTitle(title, control_state::Normal);
    button->setTitle(title, control_state::Highlighted);
    button->addAction([action = std::move(action)](Control*) { action(); }, control_event::TouchUpInside);
    return button;
}

std::shared_ptr<ImageView> pageGround() {
    auto ground = std::make_shared<ImageView>(Rect{0, 0, 540, 576});
    ground->setImage(pictureByPath("diange_bg"));
    return ground;
}

std::shared_ptr<ImageView> boxGround() {
    // On the 540-wide page this leaves 10 points at each side. It ends at y 175, 14 points above
    // the send button.
    auto ground = std::make_shared<ImageView>(Rect{10, 42, 520, 133});
    ground->setImage(pictureByPath("diange_text_bg"));
    return ground;
}

std::shared_ptr<TextView> messageBox(const Rect& frame, int tag, const std::string& label, const std::string& placeholder,
                                     const Color& placeholderColor, std::weak_ptr<TextViewDelegate> delegate) {
    auto box = std::make_shared<TextView>(frame);
    box->setTag(tag);
    box->setAccessibilityLabel(label);
    box->setBackgroundColor(Color::clear());
    box->setFont(Font::system(16));
    box->setShowsVerticalScrollIndicator(false);
    box->setAlwaysBounceVertical(false);
    // text() returns the placeholder until placeholderOff has run, so the page's flag must start
    // as true and be checked before the text is used.
    box->setText(placeholder);
    box->setTextColor(placeholderColor);
    box->setDelegate(std::move(delegate));
    return box;
}

std::shared_ptr<Label> pageLabel(const Rect& frame, const std::string& text, double size, const Color& color) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    l->setFont(Font::system(size));
    l->setTextColor(color);
    l->setBackgroundColor(Color::clear());
    l->setTextAlignment(TextAlignment::Left);
    l->setLineBreakMode(LineBreakMode::TruncateTail);
    return l;
}

std::shared_ptr<Button> sendButton(int tag, std::function<void()> action) {
    auto send = std::make_shared<Button>(ButtonType::Custom, Rect{438, 189, 90, 33});
    // The accessibility label is the same for every page, so the tag is what tells one send button
    // from another.
    send->setTag(tag);
    send->setAccessibilityLabel("dcDemandSongVCsentBtn");
    send->setBackgroundImage(Image::named("diange_sent_btn.png"), control_state::Normal);
    send->setBackgroundImage(Image::named("diange_sent_btn_hl.png"), control_state::Highlighted);
    send->setBackgroundImage(Image::named("diange_sent_btn_dis.png"), control_state::Disabled);
    send->setTitle("完成", control_state::Normal);
    send->setTitle("完成", control_state::Highlighted);
    send->titleLabel()->setFont(Font::system(16));
    send->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    send->addAction([action = std::move(action)](Control*) { action(); }, control_event::TouchUpInside);
    return send;
}

void placeholderOff(TextView& box, bool& showPlaceHolder) {
    // Without this check a second call, such as when editing starts again, would erase what the
    // user has typed.
    if (!showPlaceHolder) return;
    box.setText("");
    box.setTextColor(Color::black());
    showPlaceHolder = false;
}

void placeholderBack(TextView& box, bool& showPlaceHolder, const std::string& placeholder) {
    // Expects placeholderOff to have run before: a placeholder still in the box would count as
    // typed text, turn black and clear the flag.
    if (box.text().empty()) {
        box.setTextColor(lightGrey());
        box.setText(placeholder);
        showPlaceHolder = true;
    } else {
        box.setTextColor(Color::black());
        showPlaceHolder = false;
    }
}

}  // namespace sheet
