#pragma once
// The pieces of the pages pushed inside a sheet with a navigation bar (the dedication message,
// feedback, the about page): the bar's picture buttons, the page's ground picture, its labels,
// the message box with its placeholder and the send button under it. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"

namespace sheet {

// The text colour of the pages, RGB (47, 45, 45).
kit::Color textColor();
// The platform's light grey, the colour of a placeholder that came back.
kit::Color lightGrey();

// Runs a member of the target while it lives.
template <class T>
std::function<void()> weakly(const std::shared_ptr<T>& target, void (T::*member)()) {
    std::weak_ptr<T> weak = target;
    return [weak, member] {
        if (auto t = weak.lock()) ((*t).*member)();
    };
}

// A bar button: the bundle picture and its "_hl" twin (each a "png" read by path), the title in
// the normal and highlighted states; touch-up-inside runs the action.
std::shared_ptr<kit::Button> barButton(const kit::Rect& frame, const std::string& picture, const std::string& title,
                                       const std::string& label, std::function<void()> action);

// The page's ground: the bundle picture "diange_bg" over (0, 0, 540, 576).
std::shared_ptr<kit::ImageView> pageGround();

// The message box's ground: the bundle picture "diange_text_bg" over (10, 42, 520, 133).
std::shared_ptr<kit::ImageView> boxGround();

// A label of the page: the text in the system font of the size, clear background, left aligned,
// tail truncation.
std::shared_ptr<kit::Label> pageLabel(const kit::Rect& frame, const std::string& text, double size,
                                      const kit::Color& color);

// The message box over its ground: clear, in the system font 16, without a scroll indicator or a
// vertical bounce, showing the placeholder in its colour; the page reads it by tag.
std::shared_ptr<kit::TextView> messageBox(const kit::Rect& frame, int tag, const std::string& label,
                                          const std::string& placeholder, const kit::Color& placeholderColor,
                                          std::weak_ptr<kit::TextViewDelegate> delegate);

// The send button at (438, 189, 90, 33) with the tag: the pictures "diange_sent_btn.png",
// "_hl" and "_dis", the title "完成" in the system font 16; touch-up-inside runs the action.
std::shared_ptr<kit::Button> sendButton(int tag, std::function<void()> action);

// The message box's placeholder rule: editing that begins on the placeholder empties the box
// in black; editing that ends on an empty box shows the placeholder again in light grey.
// `showPlaceHolder` follows.
void placeholderOff(kit::TextView& box, bool& showPlaceHolder);
void placeholderBack(kit::TextView& box, bool& showPlaceHolder, const std::string& placeholder);

}  // namespace sheet
