#pragma once
// The account panel's view: who is logged in (face, nickname, account number, membership mark)
// with a logout and a cancel button. It shows the state at the moment it is built.
#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

class AccountPanelViewDelegate {
public:
    virtual ~AccountPanelViewDelegate() = default;
    virtual void logoutButtonPressed() {}
    virtual void cancelButtonPressed() {}
};

class AccountPanelView : public kit::View {
public:
    static constexpr double kWidth = 356, kHeight = 280;

    static std::shared_ptr<AccountPanelView> create(const kit::Rect& frame, std::weak_ptr<AccountPanelViewDelegate> delegate);
    explicit AccountPanelView(const kit::Rect& frame);

    // Builds the caption, the avatar, the nickname, the account number and the marks, then fills
    // them from the logged-in user.
    void initLoginStateSubViews();

    kit::Label* titleLabel() const { return titleLabel_.get(); }
    kit::Label* nicknamelabel() const { return nicknamelabel_.get(); }
    kit::Label* accountlabel() const { return accountlabel_.get(); }
    kit::ImageView* logoImageView() const { return logoImageView_.get(); }
    kit::ImageView* imageSarnic() const { return imageSarnic_.get(); }
    kit::ImageView* imageSarnicDark() const { return imageSarnicDark_.get(); }
    kit::Button* leftBtn() const { return leftBtn_.get(); }
    kit::Button* rightBtn() const { return rightBtn_.get(); }

private:
    void build();
    void fillLoginState();
    std::shared_ptr<kit::Label> makeLabel(const kit::Rect& frame, const std::string& name);
    std::shared_ptr<kit::Button> makeButton(const kit::Rect& frame, const char* highlighted, const char* title,
                                            const std::string& name);

    std::weak_ptr<AccountPanelViewDelegate> delegate_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::ImageView> bgImageView_;
    std::shared_ptr<kit::Label> statelabel_;
    std::shared_ptr<kit::ImageView> logoImageView_;
    std::shared_ptr<kit::Label> nicknamelabel_;
    std::shared_ptr<kit::Label> accountlabel_;
    std::shared_ptr<kit::Button> leftBtn_;
    std::shared_ptr<kit::Button> rightBtn_;
    std::shared_ptr<kit::ImageView> imageSarnicDark_;
    std::shared_ptr<kit::ImageView> imageSarnic_;
};
