#include "account/DemandSongVC.h"

#include "account/OrderSongManager.h"
#include "account/UserManager.h"
#include "kit/core/Utf16.h"
#include "kit/ui/ImageView.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace {
const Color kPlaceholderColor = Color::rgb255(102, 118, 135);
// The platform's light grey.
const Color kLightGrey{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};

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
}  // namespace

std::shared_ptr<Button> DemandSongVC::barButton(const Rect& frame, const char* picture, const std::string& title,
                                                const char* label, void (DemandSongVC::*action)()) {
    auto button = std::make_shared<Button>(ButtonType::Custom, frame);
    button->setAccessibilityLabel(label);
    button->setBackgroundImage(pictureByPath(picture), control_state::Normal);
    button->setBackgroundImage(pictureByPath(std::string(picture) + "_hl"), control_state::Highlighted);
    button->setTitle(title, control_state::Normal);
    button->setTitle(title, control_state::Highlighted);
    std::weak_ptr<DemandSongVC> weak = me();
    button->addAction([weak, action](Control*) {
        if (auto vc = weak.lock()) ((*vc).*action)();
    }, control_event::TouchUpInside);
    return button;
}

std::shared_ptr<DemandSongVC> DemandSongVC::create() {
    std::shared_ptr<DemandSongVC> vc(new DemandSongVC());
    vc->navigationItem().rightItem = vc->barButton({0, 0, 76, 32}, "dlg_close", "关闭", "dcDemandSongVCcloseButton", &DemandSongVC::close);
    return vc;
}

std::shared_ptr<DemandSongVC> DemandSongVC::create(const KivoBuddyPtr& buddy, const LvMediaInfoPtr& media) {
    auto vc = create();
    vc->navigationItem().leftItem = vc->barButton({0, 0, 65, 32}, "dlg_back", "  好友", "dcDemandSongVCbackButton", &DemandSongVC::back);
    vc->sentBuddy_ = buddy;
    vc->musicInfo_ = media;
    if (media) vc->setTitle(media->songName());
    OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(vc));
    return vc;
}

DemandSongVC::~DemandSongVC() { OrderSongManager::sharedInstance().unregisterService(this); }

void DemandSongVC::loadView() {
    auto root = View::make(Rect{0, 0, 540, 576});
    setView(root);
    auto ground = std::make_shared<ImageView>(Rect{0, 0, 540, 576});
    ground->setImage(pictureByPath("diange_bg"));
    root->addSubview(ground);

    const std::string name = sentBuddy_ ? sentBuddy_->kivoName().value_or(std::string()) : std::string();
    auto to = pageLabel({16, 12, 496, 18}, "to:" + name, 16, Color::rgb255(47, 45, 45));
    to->setShadowColor(Color::white());
    to->setShadowOffset({0, 1});
    root->addSubview(to);

    auto boxGround = std::make_shared<ImageView>(Rect{10, 42, 520, 133});
    boxGround->setImage(pictureByPath("diange_text_bg"));
    root->addSubview(boxGround);

    auto box = std::make_shared<TextView>(Rect{10, 40, 520, 129});
    box->setTag(kMessageTag);
    box->setAccessibilityLabel("dcDemandSongVCmessageBox");
    box->setFont(Font::system(16));
    box->setScrollEnabled(false);
    box->setShowsVerticalScrollIndicator(false);
    box->setAlwaysBounceVertical(false);
    box->setBackgroundColor(Color::clear());
    box->setText(kPlaceholder);
    box->setTextColor(kPlaceholderColor);
    box->setDelegate(std::weak_ptr<TextViewDelegate>(me()));
    showPlaceHolder_ = true;
    root->addSubview(box);

    auto counter = pageLabel({16, 185, 108, 18}, "还能输入100字", 16, Color::rgb255(56, 92, 121));
    counter->setTag(kCounterTag);
    counter->setAccessibilityLabel("dcDemandSongVCcounter");
    root->addSubview(counter);

    auto send = std::make_shared<Button>(ButtonType::Custom, Rect{438, 189, 90, 33});
    send->setTag(kSendTag);
    send->setAccessibilityLabel("dcDemandSongVCsentBtn");
    send->setBackgroundImage(Image::named("diange_sent_btn.png"), control_state::Normal);
    send->setBackgroundImage(Image::named("diange_sent_btn_hl.png"), control_state::Highlighted);
    send->setBackgroundImage(Image::named("diange_sent_btn_dis.png"), control_state::Disabled);
    send->setTitle("完成", control_state::Normal);
    send->titleLabel()->setFont(Font::system(16));
    send->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    std::weak_ptr<DemandSongVC> weak = me();
    send->addAction([weak](Control* sender) {
        if (auto vc = weak.lock()) vc->onSent(sender);
    }, control_event::TouchUpInside);
    root->addSubview(send);

    const Color tipColor = Color::rgb255(104, 106, 122);
    root->addSubview(pageLabel({16, 208, 404, 16}, "温馨提示：", 14, tipColor));
    tipContent_ = pageLabel({16, 227, 434, 16}, "推广期间（2012年1月31日前），所有用户每天免费点歌，不限次数。", 14, tipColor);
    tipContent_->setAccessibilityLabel("dcDemandSongVCtipContent");
    root->addSubview(tipContent_);
}

void DemandSongVC::viewDidLoad() {
    auto user = UserManager::shareUserManager().getLoginUser();
    if (user && user->orderLeftCount() > 0)
        tipContent_->setText("您本月还可以点歌" + std::to_string(user->orderLeftCount()) + "次。");
}

TextView* DemandSongVC::messageBox() {
    return isViewLoaded() ? dynamic_cast<TextView*>(view()->viewWithTag(kMessageTag)) : nullptr;
}
Label* DemandSongVC::counterLabel() {
    return isViewLoaded() ? dynamic_cast<Label*>(view()->viewWithTag(kCounterTag)) : nullptr;
}
Button* DemandSongVC::sendButton() {
    return isViewLoaded() ? dynamic_cast<Button*>(view()->viewWithTag(kSendTag)) : nullptr;
}

void DemandSongVC::close() {
    if (auto p = parent()) p->demandSongDidCancel();
}

void DemandSongVC::back() {
    if (auto p = parent()) p->demandSongPopup();
}

void DemandSongVC::onSent(Control*) {
    if (musicInfo_) {
        std::optional<std::string> message;
        if (auto* box = messageBox(); box && !showPlaceHolder_) message = box->text();
        OrderSongManager::sharedInstance().orderSong(
            musicInfo_->musicId().value_or(std::string()),
            sentBuddy_ ? sentBuddy_->kivoNum().value_or(std::string()) : std::string(), message);
    }
    close();
}

bool DemandSongVC::textViewShouldBeginEditing(TextView* textView) {
    if (showPlaceHolder_) {
        textView->setText("");
        textView->setTextColor(Color::black());
        showPlaceHolder_ = false;
    }
    return true;
}

void DemandSongVC::textViewDidEndEditing(TextView* textView) {
    if (textView->text().empty()) {
        textView->setTextColor(kLightGrey);
        textView->setText(kPlaceholder);
        showPlaceHolder_ = true;
    } else {
        textView->setTextColor(Color::black());
        showPlaceHolder_ = false;
    }
}

void DemandSongVC::textViewDidChange(TextView* textView) {
    const size_t n = utf16Length(textView->text());
    Label* counter = counterLabel();
    Button* send = sendButton();
    if (!counter || !send) return;
    const bool within = n <= kMaxLength;
    if (within) {
        counter->setText("还能输入" + std::to_string(kMaxLength - n) + "字");
        counter->setTextColor(Color::black());
    } else {
        counter->setText("超出" + std::to_string(n - kMaxLength) + "字");
        counter->setTextColor(Color::rgb255(255, 0, 0));
    }
    if (send->isEnabled() != within) send->setEnabled(within);
}
