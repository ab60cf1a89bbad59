/*
 * Builds the feedback page and sends what the user typed. The text box reports its editing to this
 * controller, which switches the placeholder and enables the send button by length; a press then
 * goes through onSent to the facade and closes the sheet. showPlaceHolder_ tells the placeholder
 * from real words, so it must change together with the box's text.
 */
#include "shell/FeedbackVC.h"

#include "kit/core/Utf16.h"
#include "protocol/CActionFeedback.h"
#include "protocol/LvFacade.h"
#include "shell/SheetPage.h"

using namespace kit;

std::shared_ptr<FeedbackVC> FeedbackVC::create() {
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<FeedbackVC> vc(new FeedbackVC());
    vc->setTitle("我要反馈");
    vc->navigationItem().rightItem =
        sheet::barButton({0, 0, 76, 32}, "dlg_close", "关闭", "dcFeedbackVCcloseButton", sheet::weakly(vc, &FeedbackVC::close));
    vc->navigationItem().leftItem =
        sheet::barButton({0, 0, 65, 32}, "dlg_back", "  返回", "dcFeedbackVCbackButton", sheet::weakly(vc, &FeedbackVC::back));
    return vc;
}

void FeedbackVC::loadView() {
    auto root = View::make(Rect{0, 0, 540, 576});
    setView(root);
    root->addSubview(sheet::pageGround());

    auto heading = sheet::pageLabel({10, 12, 496, 18}, kHeading, 16, sheet::textColor());
    heading->setShadowColor(Color::white());
    heading->setShadowOffset({0, 1});
    root->addSubview(heading);

    root->addSubview(sheet::boxGround());
    auto box = sheet::messageBox({10, 45, 520, 120}, kTextTag, "dcFeedbackVCtextView", kPlaceholder, sheet::lightGrey(),
                                 std::weak_ptr<TextViewDelegate>(me()));
    box->setScrollEnabled(true);
    box->setBounces(false);
    showPlaceHolder_ = true;
    root->addSubview(box);

    // The button belongs to this controller's own view, so a strong pointer in its handler would
    // keep the page alive in a cycle.
    std::weak_ptr<FeedbackVC> weak = me();
    auto send = sheet::sendButton(kSendTag, [weak] {
        if (auto vc = weak.lock()) vc->onSent(vc->sendButton());
    });
    send->setEnabled(false);
    root->addSubview(send);
}

TextView* FeedbackVC::textView() {
    // Asking for the view only once it is loaded keeps a mere lookup from loading it.
    return isViewLoaded() ? dynamic_cast<TextView*>(view()->viewWithTag(kTextTag)) : nullptr;
}

Button* FeedbackVC::sendButton() {
    return isViewLoaded() ? dynamic_cast<Button*>(view()->viewWithTag(kSendTag)) : nullptr;
}

// The parent is held weakly; once it is gone, closing and going back do nothing.
void FeedbackVC::close() {
    if (auto p = parent()) p->settingsDidClose();
}

void FeedbackVC::back() {
    if (auto p = parent()) p->settingsPopup();
}

void FeedbackVC::onSent(Control*) {
    TextView* box = textView();
    // The placeholder is itself longer than 10 characters, so the flag and not the length keeps it
    // from being sent.
    if (!box || showPlaceHolder_) return;
    const FacadeRequest record = FacadeFeedbackRequest{box->text()};
    LvFacade::sendMessage(CActionFeedback::kMessage, selfPtr(), &record);
    close();
}

bool FeedbackVC::textViewShouldBeginEditing(TextView* textView) {
    sheet::placeholderOff(*textView, showPlaceHolder_);
    return true;
}

void FeedbackVC::textViewDidEndEditing(TextView* textView) {
    sheet::placeholderBack(*textView, showPlaceHolder_, kPlaceholder);
}

void FeedbackVC::textViewDidChange(TextView* textView) {
    // Ten Chinese characters are 10 units, but an emoji outside the basic plane counts as two, so
    // five of those are enough. Spaces count as well.
    if (Button* send = sendButton()) send->setEnabled(utf16Length(textView->text()) >= kMinLength);
}
