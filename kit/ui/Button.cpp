/*
 * Shows a title, a picture and a ground chosen by the control's state. The setters keep values in
 * maps keyed by state bits, and refresh() resolves them for the present state into the label and
 * the image view, both after a setter's change and when Control reports a new state.
 * layoutSubviews() then places the two side by side, while draw() paints just the ground beneath
 * them.
 */
#include "kit/ui/Button.h"

#include <cmath>

#include "kit/ui/Renderer.h"

namespace kit {

// Both subviews must exist before refresh() runs at the end, as it uses them without a null check.
Button::Button(ButtonType type, const Rect& frame) : Control(frame), type_(type) {
    title_ = std::make_shared<Label>();
    title_->setBackgroundColor(Color::clear());
    title_->setFont(Font::boldSystem(15));
    title_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    title_->setShadowOffset({0, 0});
    image_ = std::make_shared<ImageView>();
    image_->setContentMode(ContentMode::Center);
    if (type == ButtonType::RoundedRect) {
        titleColors_[control_state::Normal] = Color::rgb255(50, 79, 133);
        // White stays readable on the blue that draw() fills in while highlighted.
        titleColors_[control_state::Highlighted] = Color::white();
    } else {
        titleColors_[control_state::Normal] = Color::white();
    }
    addSubview(image_);
    addSubview(title_);
    refresh();
}

void Button::setTitle(const std::string& t, unsigned s) {
    // Nothing changes if the stored title is equal, or if none is stored and the new one is empty.
    // An empty title over a stored "Play" goes on to erase it, and the state falls back to another
    // one's title.
    if (auto it = titles_.find(s); it != titles_.end() ? it->second == t : t.empty()) return;
    if (t.empty()) titles_.erase(s);
    else titles_[s] = t;
    refresh();
}
void Button::setTitleColor(const Color& c, unsigned s) {
    // A colour equal to the fallback is still stored, since the fallback may change later.
    if (auto it = titleColors_.find(s); it != titleColors_.end() && it->second == c) return;
    titleColors_[s] = c;
    refresh();
}
void Button::setTitleShadowColor(const Color& c, unsigned s) {
    shadowColors_[s] = c;
    refresh();
}
void Button::setImage(ImagePtr i, unsigned s) {
    // A null picture removes the entry, so that the lookup falls back; a stored null would count
    // as a match and hide the normal picture.
    if (i) images_[s] = std::move(i);
    else images_.erase(s);
    refresh();
}
void Button::setBackgroundImage(ImagePtr i, unsigned s) {
    if (i) backgrounds_[s] = std::move(i);
    else backgrounds_.erase(s);
    refresh();
}

std::string Button::titleForState(unsigned s) const { return valueForState(titles_, s).value_or(""); }
Color Button::titleColorForState(unsigned s) const { return valueForState(titleColors_, s).value_or(Color::white()); }
std::optional<Color> Button::titleShadowColorForState(unsigned s) const { return valueForState(shadowColors_, s); }
ImagePtr Button::imageForState(unsigned s) const { return valueForState(images_, s).value_or(nullptr); }
ImagePtr Button::backgroundImageForState(unsigned s) const { return valueForState(backgrounds_, s).value_or(nullptr); }

void Button::stateChanged() { refresh(); }

void Button::refresh() {
    unsigned s = state();
    title_->setText(titleForState(s));
    title_->setTextColor(titleColorForState(s));
    title_->setShadowColor(titleShadowColorForState(s));
    title_->setHidden(title_->text().empty());
    image_->setImage(imageForState(s));
    image_->setHidden(!image_->image());
    // The title and picture mark themselves; the button's own drawing is its ground.
    const auto ground = currentBackgroundImage();
    // The highlight counts only where draw() shows it: a ground picture, or a custom button, looks
    // the same in its own drawing when pressed, so no redraw is asked for.
    const bool lit = !ground && type_ == ButtonType::RoundedRect && isHighlighted();
    if (ground != shownGround_ || lit != shownLit_) {
        shownGround_ = ground;
        shownLit_ = lit;
        setNeedsDisplay();
    }
    // A new title or picture may have another size, so the frames are worked out again even when
    // the ground is unchanged.
    setNeedsLayout();
}

// The offered size is ignored. A 20 x 20 picture, a 50 x 18 title and content insets of 5 on each
// side give 80 x 30; a 100 x 40 background raises that to 110 x 50, as the insets are added last.
Size Button::sizeThatFits(Size) const {
    Size content{0, 0};
    if (auto img = currentImage()) content = img->size();
    if (!title_->text().empty()) {
        Size t = text::sizeOf(title_->text(), title_->font());
        content.width += t.width;
        content.height = std::max(content.height, t.height);
    }
    if (auto bg = currentBackgroundImage()) {
        content.width = std::max(content.width, bg->size().width);
        content.height = std::max(content.height, bg->size().height);
    }
    return {content.width + contentInsets_.left + contentInsets_.right,
            content.height + contentInsets_.top + contentInsets_.bottom};
}

void Button::layoutSubviews() {
    Rect area = bounds().inset(contentInsets_);
    Size imgSize = image_->image() ? image_->image()->size() : Size{};
    Size titleSize = title_->text().empty() ? Size{} : text::sizeOf(title_->text(), title_->font());
    // Picture and title side by side, the title cut to the room left.
    double titleW = std::min(titleSize.width, std::max(0.0, area.width() - imgSize.width));
    // In an area 100 wide, a picture of 30 and a title of 90 leave the title 70 and a total of
    // 100. A picture of 120 leaves the title nothing and, when centred, sticks out by 10 at both
    // sides.
    double total = imgSize.width + titleW;
    double x = area.x();
    switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::Left: break;
        case ContentHorizontalAlignment::Right: x = area.maxX() - total; break;
        case ContentHorizontalAlignment::Fill:
        case ContentHorizontalAlignment::Center: x = area.x() + (area.width() - total) / 2; break;
    }
    auto vpos = [&](double h) {
        switch (contentVerticalAlignment()) {
            case ContentVerticalAlignment::Top: return area.y();
            case ContentVerticalAlignment::Bottom: return area.maxY() - h;
            default: return area.y() + (area.height() - h) / 2;
        }
    };
    double th = std::min(titleSize.height, area.height());
    // Insets apply to the finished frames, so those of the picture do not push the title along.
    image_->setFrame(Rect{x, vpos(imgSize.height), imgSize.width, imgSize.height}.inset(imageInsets_));
    title_->setFrame(Rect{x + imgSize.width, vpos(th), titleW, th}.inset(titleInsets_));
}

void Button::draw(cairo_t* cr, const Rect&) {
    if (auto bg = currentBackgroundImage()) {
        bg->drawInRect(cr, bounds());
    } else if (type_ == ButtonType::RoundedRect) {
        // Half a unit inwards, the line of width 1 covers whole pixels and stays within the
        // bounds.
        render::roundedRectPath(cr, bounds().insetBy(0.5, 0.5), 9);
        if (isHighlighted()) cairo_set_source_rgb(cr, 0.2, 0.45, 0.9);
        else cairo_set_source_rgb(cr, 1, 1, 1);
        // The path is kept because the outline is stroked along it next.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.65);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

}  // namespace kit
