/*
 * Assembles the full-screen player from separately made controllers and passes appearance,
 * rotation and user lyric searches on to them. The constructor decides which parts exist, loadView
 * stacks their views under two buttons of its own, and reLayout sizes only the container's own
 * views before the parts are told of the same orientation. A lyric search can start from the
 * button or from a notification; both open one dialog, whose answer comes back through the
 * delegate calls and ends in the upper part's lyric request.
 */
#include "playerui/FullViewController.h"

#include "kit/ui/ImageView.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "playerui/CycleViewController.h"
#include "playerui/FullMainViewController.h"
#include "playerui/FullPanelViewController.h"
#include "playerui/LyricViewNew.h"
#include "protocol/AppData.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/OrientationLayout.h"

namespace {

using kit::Rect;
namespace cs = kit::control_state;

const Rect kLandscapeView{0, 0, 1024, 748}, kPortraitView{0, 0, 768, 1004};
const Rect kBackLandscape{28, 0, 40, 40}, kBackPortrait{13, 0, 40, 40};
// Each button keeps the same margin as the back button on the other side: 1024 - 956 - 40 = 28 in
// landscape and 768 - 715 - 40 = 13 in portrait.
const Rect kSearchLandscape{956, 0, 40, 40}, kSearchPortrait{715, 0, 40, 40};
// The dialogs' song-and-singer variant.
constexpr int kLyricSearchVariant = 4;

}  // namespace

FullViewController::FullViewController()
    : mainViewController_(std::make_shared<FullMainViewController>()),
      panelViewController_(std::make_shared<FullPanelViewController>()) {
    auto engine = LvPlayEngine::sharePlayEngine();
    // The dial is decided once, here. For other lists the pointer stays null, which is why each
    // later use tests it; a list that changes while the screen is open neither adds nor removes
    // the dial.
    if (engine->playListType() == CycleViewController::kRadioListType) {
        cycleViewController_ = std::make_shared<CycleViewController>();
        cycleViewController_->setDataArray(AppData::getInstance().FMRadioArray(), engine->getListTitle(), 0);
    }
}

FullViewController::~FullViewController() = default;

void FullViewController::loadView() {
    auto v = makeClearView(kLandscapeView);
    setView(v);
    auto bg = std::make_shared<kit::ImageView>(kLandscapeView);
    // No member holds the background, so reLayout finds it again by this tag.
    bg->setTag(kBackgroundTag);
    v->addSubview(bg);
    // The order of adding is the stacking order: background, upper part, control bar, dial, and
    // last the two buttons, so that no hosted view lies over them.
    v->addSubview(mainViewController_->view());
    v->addSubview(panelViewController_->view());
    if (cycleViewController_) v->addSubview(cycleViewController_->view());

    auto self = std::static_pointer_cast<FullViewController>(selfPtr());
    auto back = kit::Button::create();
    back->setFrame(kBackLandscape);
    back->setIsAccessibilityElement(true);
    back->setAccessibilityLabel("dcFullViewControllerbackButton");
    back->setImage(pictureByPath("full_back"), cs::Normal);
    back->setImage(pictureByPath("full_back_hl"), cs::Highlighted);
    back->addTarget(self, &FullViewController::onBack, kit::control_event::TouchUpInside);
    v->addSubview(back);
    // The view tree owns the button from here on; this weak reference turns empty when the tree
    // lets it go, so users must lock it and test the result.
    backButton_ = back;

    searchLyricBtn_ = kit::Button::create();
    searchLyricBtn_->setFrame(kSearchLandscape);
    searchLyricBtn_->setIsAccessibilityElement(true);
    searchLyricBtn_->setAccessibilityLabel("dcFullViewControllersearchLyricBtn");
    searchLyricBtn_->setBackgroundColor(kit::Color::clear());
    searchLyricBtn_->setBackgroundImage(kit::Image::named("lrc_search_button.png"), cs::Normal);
    searchLyricBtn_->setBackgroundImage(kit::Image::named("lrc_search_button_press.png"), cs::Highlighted);
    searchLyricBtn_->addTarget(self, &FullViewController::searchLyric, kit::control_event::TouchUpInside);
    searchLyricBtn_->setUserInteractionEnabled(true);
    searchLyricBtn_->setHidden(false);
    v->addSubview(searchLyricBtn_);
    // Makes the next reLayout lay out even in landscape, whose frames are already set above: the
    // background gets its picture only there.
    orientation_ = 0;
}

void FullViewController::viewDidLoad() {
    // The observation is a member, so a strong capture would keep the controller alive through its
    // own subscription.
    std::weak_ptr<FullViewController> weak = std::static_pointer_cast<FullViewController>(selfPtr());
    searchObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
        LyricViewNew::kSearchLyricByUser, [weak](const kit::Notification&) {
            if (auto self = weak.lock()) self->searchLyricByUser();
        });
}

void FullViewController::viewDidUnload() {
    // Replacing the observation ends the old subscription; viewDidLoad makes a new one if the view
    // is loaded again.
    searchObservation_ = {};
    backButton_.reset();
    searchLyricBtn_.reset();
}

void FullViewController::viewWillAppear(bool animated) {
    reLayout(interfaceOrientation(), 0);
    mainViewController_->viewWillAppear(animated);
    panelViewController_->viewWillAppear(animated);
    if (cycleViewController_) cycleViewController_->viewWillAppear(animated);
}

void FullViewController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    mainViewController_->willRotateToInterfaceOrientation(o, duration);
    panelViewController_->willRotateToInterfaceOrientation(o, duration);
    if (cycleViewController_) cycleViewController_->willRotateToInterfaceOrientation(o, duration);
}

void FullViewController::reLayout(int o, double) {
    // A call before the view is loaded leaves orientation_ untouched, so the layout is still due
    // when the view exists.
    if (!isViewLoaded()) return;
    if (orientationClassChanges(orientation_, o)) {
        const bool p = kit::orientation::isPortrait(o);
        view()->setFrame(p ? kPortraitView : kLandscapeView);
        if (auto* bg = dynamic_cast<kit::ImageView*>(view()->viewWithTag(kBackgroundTag))) {
            bg->setFrame(p ? kPortraitView : kLandscapeView);
            bg->setImage(pictureByPath(p ? "full_bg_sp" : "full_bg"));
        }
        if (auto back = backButton_.lock()) back->setFrame(p ? kBackPortrait : kBackLandscape);
        if (searchLyricBtn_) searchLyricBtn_->setFrame(p ? kSearchPortrait : kSearchLandscape);
    }
    orientation_ = o;
}

void FullViewController::onBack(kit::Button*) {
    // The screen does not take itself down; it asks the application delegate to switch to the main
    // screen, and does nothing if there is no delegate instance.
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->switchToViewController(MainViewController::kViewTag);
}

void FullViewController::requestLyricByUser(const std::string& song, const std::string& singer) {
    mainViewController_->requestLyricByUser(song, singer);
}

// Both dialog classes come here through their common base, with ok set only for the left button.
// Dialogs of another variant are just closed, and a null dialog is answered with true as well.
bool FullViewController::answerLyricSearch(VariantDialog* dialog, bool ok) {
    if (!dialog) return true;
    // The two fields are read before close(), while the dialog is certain to be still up.
    if (ok && dialog->type() == kLyricSearchVariant) requestLyricByUser(dialog->inputContent(), dialog->secondFieldText());
    dialog->close();
    return true;
}

void FullViewController::searchLyricByUser() {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized || AppData::getInstance().IsForbiddenIP()) return;
    // With no playing item the dialog still opens, with both fields empty for the user to fill in.
    auto song = engine->getPlayItem();
    auto dialog = LvGlobalDlg::initInputFieldWithDelegate(
        std::weak_ptr<LvGlobalDlgDelegate>(std::static_pointer_cast<FullViewController>(selfPtr())),
        song ? song->songName() : "", song ? song->singerName() : "");
    // The presentation styles must be set before presenting, which is when they take effect; the
    // resize is called afterwards, on a dialog already presented.
    dialog->setModalPresentationStyle(kit::ModalPresentationStyle::FormSheet);
    setModalPresentationStyle(kit::ModalPresentationStyle::CurrentContext);
    presentViewController(dialog, true);
    dialog->resizeAfterAll();
}
