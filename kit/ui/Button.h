#pragma once
#include <map>
#include <optional>

#include "kit/ui/Control.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

enum class ButtonType { Custom = 0, RoundedRect };

// A button with a background picture, a picture and a title per state (normal, highlighted,
// selected, disabled); a state without its own value shows the normal one.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom, const Rect& frame = {});
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom) { return std::make_shared<Button>(type); }

    ButtonType buttonType() const { return type_; }
    void setTitle(const std::string& title, unsigned state);
    void setTitleColor(const Color& color, unsigned state);
    void setTitleShadowColor(const Color& color, unsigned state);
    void setImage(ImagePtr image, unsigned state);
    void setBackgroundImage(ImagePtr image, unsigned state);

    std::string titleForState(unsigned state) const;
    Color titleColorForState(unsigned state) const;
    std::optional<Color> titleShadowColorForState(unsigned state) const;
    ImagePtr imageForState(unsigned state) const;
    ImagePtr backgroundImageForState(unsigned state) const;
    std::string currentTitle() const { return titleForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The title's label (font, line-break mode, shadow offset) and the picture's view.
    Label* titleLabel() const { return title_.get(); }
    ImageView* imageView() const { return image_.get(); }
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& e) { contentInsets_ = e; setNeedsLayout(); }
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& e) { titleInsets_ = e; setNeedsLayout(); }
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& e) { imageInsets_ = e; setNeedsLayout(); }

    std::string visibleText() const override { return currentTitle(); }
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

protected:
    void stateChanged() override;

private:
    void refresh();

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Color> shadowColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgrounds_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<ImageView> image_;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    // What the button's own drawing showed last: its ground picture, or the lit rounded ground.
    ImagePtr shownGround_;
    bool shownLit_ = false;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace kit
