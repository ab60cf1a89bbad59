#pragma once
// The transient message of the whole system: a background picture with white text (or an icon
// above a caption, or a bare picture) over the current screen. It stays for its time, fades out
// in one second and removes itself; the class operations create, show and let go of it at once.
#include <optional>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

class ToastView : public kit::View {
public:
    ToastView();
    ~ToastView() override;

    // nil text: an invisible zero-sized toast that still removes itself.
    static void popToastWithText(const std::optional<std::string>& text);
    static void popToastWithIcon(kit::ImagePtr icon, const std::optional<std::string>& text);
    static void popToastWithIconWithText(kit::ImagePtr icon, const std::optional<std::string>& text) {
        popToastWithIcon(std::move(icon), text);
    }
    static void popToastWithImage(kit::ImagePtr image, const std::optional<std::string>& text, const kit::Rect& rect);
    static void popToastWithImage(kit::ImagePtr image);

    void initToastWithText(const std::optional<std::string>& text);
    void initToastWithIcon(kit::ImagePtr icon, const std::optional<std::string>& text);
    void initToastWithImage(kit::ImagePtr image, const std::optional<std::string>& text, const kit::Rect& rect);
    void initToastWithImage(kit::ImagePtr image);

    void show();
    // Shows the toast centred on the screen and hides it after `ms` milliseconds.
    void show(int ms);
    // Shows the toast inside `host` with its top-left corner at (x, y).
    void showAppendView(const kit::ViewPtr& host, int x, int y, int ms);
    void hide();
    void removeMySelf();
    void setShowDefaultAnimation();

    void layoutSubviews() override;

    kit::ImageView* bgView() const { return bgView_.get(); }
    kit::ImageView* imageView() const { return imageView_.get(); }
    kit::Label* contentView() const { return contentView_.get(); }
    const kit::Rect& orgCGRect() const { return _orgCGRect; }
    bool customPostion() const { return _customPostion; }

private:
    // Shared start of the picture toasts: the rectangle, the mask, the clear colour, the background.
    void setUpBackground(const kit::ImagePtr& picture);
    std::shared_ptr<kit::Label> makeLabel(const kit::Rect& frame, double fontSize);
    void scheduleHide(int ms);

    std::shared_ptr<kit::ImageView> bgView_;
    std::shared_ptr<kit::ImageView> imageView_;
    std::shared_ptr<kit::Label> contentView_;
    kit::Rect _orgCGRect;
    bool _customPostion = false;
};
