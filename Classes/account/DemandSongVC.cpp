/*
 * Builds the message page in code and turns its state into one order. The box, counter and send
 * button are found again by tag, and one flag tells whether the box shows the placeholder or the
 * user's own text. Each edit recounts the text and switches the send button; sending passes the
 * order on and then leaves through the same parent call as the close button.
 */
#include "account/DemandSongVC.h"

#include "account/OrderSongManager.h"
#include "account/UserManager.h"
#include "kit/core/Utf16.h"
#include "shell/SheetPage.h"

using namespace kit;

namespace {
const Color kPlaceholderColor = Color::rgb255(102, 118, 135);
using sheet::pageLabel;
}  // namespace

std::shared_ptr<DemandSongVC> DemandSongVC::create() {
    std::shared_ptr<DemandSongVC> vc(new DemandSongVC());
    vc->navigationItem().rightItem =
        sheet::barButton({0, 0, 76, 32}, "dlg_close", "关闭", "dcDemandSongVCcloseButton", sheet::weakly(vc, &DemandSongVC::close));
    return vc;
}

std::shared_ptr<DemandSongVC> DemandSongVC::create(const KivoBuddyPtr& buddy, const LvMediaInfoPtr& media) {
    auto vc = create();
    vc->navigationItem().leftItem =
        sheet::barButton({0, 0, 65, 32}, "dlg_back", "  好友", "dcDemandSongVCbackButton", sheet::weakly(vc, &DemandSongVC::back));
    vc->sentBuddy_ = buddy;
    vc->musicInfo_ = media;
    if (media) vc->setTitle(media->songName());
    // Needs the finished shared pointer, so it is done here and not in the constructor.
    OrderSongManager::sharedInstance().registerService(std::weak_ptr<OrderSongDelegate>(vc));
    return vc;
}

// Unregisters by raw address, since no shared pointer to the page can be had once its destructor
// runs.
DemandSongVC::~DemandSongVC() { OrderSongManager::sharedInstance().unregisterService(this); }

void DemandSongVC::loadView() {
    auto root = View::make(Rect{0, 0, 540, 576});
    setView(root);
    root->addSubview(sheet::pageGround());

    const std::string name = sentBuddy_ ? sentBuddy_->kivoName().value_or(std::string()) : std::string();
    auto to = pageLabel({16, 12, 496, 18}, "to:" + name, 16, sheet::textColor());
    to->setShadowColor(Color::white());
    to->setShadowOffset({0, 1});
    root->addSubview(to);

    root->addSubview(sheet::boxGround());

    auto box = sheet::messageBox({10, 40, 520, 129}, kMessageTag, "dcDemandSongVCmessageBox", kPlaceholder, kPlaceholderColor,
                                 std::weak_ptr<TextViewDelegate>(me()));
    box->setScrollEnabled(false);
    // Must match the text just put in the box: while it is true, onSent treats the content as no
    // message.
    showPlaceHolder_ = true;
    root->addSubview(box);

    auto counter = pageLabel({16, 185, 108, 18}, "还能输入100字", 16, Color::rgb255(56, 92, 121));
    counter->setTag(kCounterTag);
    counter->setAccessibilityLabel("dcDemandSongVCcounter");
    root->addSubview(counter);

    // The page owns the button through its view, so a strong capture would keep the page alive in
    // a cycle.
    std::weak_ptr<DemandSongVC> weak = me();
    auto send = sheet::sendButton(kSendTag, [weak] {
        if (auto vc = weak.lock()) vc->onSent(vc->sendButton());
    });
    root->addSubview(send);

    const Color tipColor = Color::rgb255(104, 106, 122);
    root->addSubview(pageLabel({16, 208, 404, 16}, "温馨提示：", 14, tipColor));
    tipContent_ = pageLabel({16, 227, 434, 16}, "推广期间（2012年1月31日前），所有用户每天免费点歌，不限次数。", 14, tipColor);
    tipContent_->setAccessibilityLabel("dcDemandSongVCtipContent");
    root->addSubview(tipContent_);
}

void DemandSongVC::viewDidLoad() {
    auto user = UserManager::shareUserManager().getLoginUser();
    // With no logged-in user or a count of zero or less, the text set in loadView stays. A count
    // of 5 gives "您本月还可以点歌5次。".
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

// Without a song nothing is ordered, yet the page still closes. A missing buddy or id goes out as
// an empty string, while an untouched box leaves the message unset, so the placeholder is not sent
// as the user's words.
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
    sheet::placeholderOff(*textView, showPlaceHolder_);
    return true;
}

void DemandSongVC::textViewDidEndEditing(TextView* textView) { sheet::placeholderBack(*textView, showPlaceHolder_, kPlaceholder); }

void DemandSongVC::textViewDidChange(TextView* textView) {
    // Counts UTF-16 units, not bytes or visible characters: a Chinese character such as 曲 is 1,
    // most emoji are 2 or more.
    const size_t n = utf16Length(textView->text());
    Label* counter = counterLabel();
    Button* send = sendButton();
    if (!counter || !send) return;
    // Choosing the branch first keeps both unsigned subtractions from wrapping. At 100 units the
    // counter shows 0 left and sending stays possible; at 103 it shows "超出3字" in red and the
    // button is disabled.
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
