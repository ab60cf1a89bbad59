/*
 * Lays out the account panel in fixed coordinates and fills it once from UserManager. The factory
 * stores the delegate and then builds the background, title, login state and buttons, in that
 * order. The login part creates its labels and marks before it reads the user, so with nobody
 * logged in the panel still appears, just without personal data. Button taps go to the delegate
 * through a weak pointer.
 */
#include "account/AccountPanelView.h"

#include "LvUtils/MarkPlacement.h"
#include "account/UserManager.h"
#include "shell/DialogWidgets.h"

using namespace kit;

namespace {
// Serves both as the width of the two text labels and as the width passed to markXAfterText when
// the membership mark is placed.
constexpr double kFieldWidth = 271;
constexpr double kMarkOffset = 98;
}  // namespace

std::shared_ptr<AccountPanelView> AccountPanelView::create(const Rect& frame,
                                                           std::weak_ptr<AccountPanelViewDelegate> delegate) {
    auto v = std::make_shared<AccountPanelView>(frame);
    // Must be set before build, which copies the delegate into the button actions; a delegate set
    // later would not reach them.
    v->delegate_ = std::move(delegate);
    v->build();
    return v;
}

AccountPanelView::AccountPanelView(const Rect& frame) : View(frame) {}

std::shared_ptr<Label> AccountPanelView::makeLabel(const Rect& frame, const std::string& name) {
    auto l = std::make_shared<Label>(frame);
    l->setAccessibilityLabel("dcAccountPanelView" + name);
    l->setFont(Font::system(18));
    l->setTextColor(Color::black());
    l->setTextAlignment(TextAlignment::Left);
    l->setBackgroundColor(Color::clear());
    addSubview(l);
    return l;
}

std::shared_ptr<Button> AccountPanelView::makeButton(const Rect& frame, const char* highlighted, const char* title,
                                                     const std::string& name) {
    auto b = dialog::makeButton(frame, title, "dlg_btn.png", highlighted, 18, "dcAccountPanelView" + name);
    addSubview(b);
    return b;
}

void AccountPanelView::build() {
    bgImageView_ = std::make_shared<ImageView>(Rect{0, 0, kWidth, kHeight});
    bgImageView_->setImage(Image::named("dialog_bg.png"));
    addSubview(bgImageView_);

    titleLabel_ = makeLabel({78, 30, 200, 24}, "titleLabel");
    titleLabel_->setText("设置Kivo帐号");
    titleLabel_->setFont(Font::system(22));
    titleLabel_->setTextColor(dialog::darkBlue());
    titleLabel_->setShadowColor(Color::white().withAlpha(0.2));
    titleLabel_->setShadowOffset({0, 1});
    titleLabel_->setTextAlignment(TextAlignment::Center);

    initLoginStateSubViews();

    std::weak_ptr<AccountPanelViewDelegate> delegate = delegate_;
    // The two buttons sit symmetrically: 22 + 145 = 167, a gap of 22 up to 189, then 189 + 145 =
    // 334, which leaves 22 to the panel width of 356.
    leftBtn_ = makeButton({22, 219, 145, 44}, "dlg_btn_signout_hl.png", "注销", "leftBtn");
    leftBtn_->addAction([delegate](Control*) {
        if (auto d = delegate.lock()) d->logoutButtonPressed();
    }, control_event::TouchUpInside);
    rightBtn_ = makeButton({189, 219, 145, 44}, "dlg_btn_hl.png", "取消", "rightBtn");
    rightBtn_->addAction([delegate](Control*) {
        if (auto d = delegate.lock()) d->cancelButtonPressed();
    }, control_event::TouchUpInside);
}

void AccountPanelView::initLoginStateSubViews() {
    statelabel_ = makeLabel({33, 78, 271, 20}, "statelabel");
    statelabel_->setText("您已经登录：");

    auto avatarFrame = std::make_shared<ImageView>(Rect{33, 107, 54, 54});
    avatarFrame->setImage(Image::named("login_user_bg.png"));
    addSubview(avatarFrame);
    // The face is inset by 2 on each side of its frame: 33 + 2 = 35, 107 + 2 = 109 and 54 - 4 =
    // 50.
    logoImageView_ = std::make_shared<ImageView>(Rect{35, 109, 50, 50});
    logoImageView_->setAccessibilityLabel("dcAccountPanelViewlogoImageView");
    addSubview(logoImageView_);

    nicknamelabel_ = makeLabel({97, 114, kFieldWidth, 20}, "nicknamelabel");
    accountlabel_ = makeLabel({97, 140, kFieldWidth, 20}, "accountlabel");

    imageSarnic_ = std::make_shared<ImageView>(Image::named("sarnic.png"));
    imageSarnic_->setAccessibilityLabel("dcAccountPanelViewimageSarnic");
    // Both marks start hidden and remain so unless fillLoginState finds a user.
    imageSarnic_->setHidden(true);
    addSubview(imageSarnic_);
    imageSarnicDark_ = std::make_shared<ImageView>(Image::named("sarnic_dark.png"));
    imageSarnicDark_->setAccessibilityLabel("dcAccountPanelViewimageSarnicDark");
    imageSarnicDark_->setHidden(true);
    addSubview(imageSarnicDark_);

    fillLoginState();
}

void AccountPanelView::fillLoginState() {
    auto& users = UserManager::shareUserManager();
    auto user = users.getLoginUser();
    if (!user) return;
    nicknamelabel_->setText(user->nickName());
    accountlabel_->setText(user->kivoNum());
    // Exactly one mark is shown for a user: the normal one when vipflag is 1, the dark one for any
    // other value.
    const bool bright = user->vipflag() == 1;
    imageSarnic_->setHidden(!bright);
    imageSarnicDark_->setHidden(bright);
    // The position depends on the nickname and its label's font, so that font must be set before
    // this. Both marks get the same frame because just one of them is visible.
    const double x = markXAfterText(user->nickName(), nicknamelabel_->font(), kFieldWidth, kMarkOffset);
    for (auto* mark : {imageSarnic_.get(), imageSarnicDark_.get()}) mark->setFrame({x, 117, 15, 12});
    // Without a stored face picture the image view stays empty inside its frame.
    if (users.userFaceImg()) logoImageView_->setImage(users.userFaceImg());
}
