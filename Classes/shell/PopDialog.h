#pragma once
// The one-button dialog: an alert drawn on a picture of its own, with a message and a centre
// button. Callers show it and let go; it keeps itself until it is dismissed.
#include <memory>
#include <string>

#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"

class PopDialog;

class PopDialogDelegate {
public:
    virtual ~PopDialogDelegate() = default;
    // Answers whether the delegate took the button (then it closes the dialog itself); the default
    // does not, and the dialog closes.
    virtual bool handlePopDialogCenterButton(PopDialog*) { return false; }
};

class PopDialog : public kit::AlertView {
public:
    // Any argument may be empty (nil). The title is never shown.
    PopDialog(const std::string& title, const std::string& msg, const std::string& centerBtnTitle,
              std::weak_ptr<PopDialogDelegate> delegate);

    void show() override;
    void setMessage(const std::string& text);
    // Dismisses the dialog as if button 0 was pressed.
    void close();
    void centerBtnPressed(kit::Control* sender);
    void changeTitle();

    kit::Label* contentLabel() const { return contentLabel_.get(); }
    void setContentLabel(std::shared_ptr<kit::Label> l) { contentLabel_ = std::move(l); }
    kit::Button* centerBtn() const { return centerBtn_.get(); }
    std::weak_ptr<PopDialogDelegate> popDialogDelegate() const { return popDialogDelegate_; }
    void setPopDialogDelegate(std::weak_ptr<PopDialogDelegate> d) { popDialogDelegate_ = std::move(d); }

    void layoutSubviews() override;
    void didAddSubview(kit::View* view) override;
    void draw(cairo_t* cr, const kit::Rect& rect) override;

private:
    void sizeToPicture();
    std::shared_ptr<kit::Label> contentLabel_;
    std::shared_ptr<kit::Button> centerBtn_;
    std::weak_ptr<PopDialogDelegate> popDialogDelegate_;
};
