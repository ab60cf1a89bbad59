/*
 * Shows adverts as an endless carousel and carries out what the middle one offers: a video, a web
 * link, or a dialog with a list of songs or videos. Three image views are reused for a list of any
 * length; a move rebinds them to neighbouring adverts and slides the strip back to its rest
 * offset, so the middle view is again the one in sight. The middle index is kept both in the
 * middle view's tag, which the moves read, and in currentCount_, which taps and the play button
 * read. Heartbeat notifications drive the automatic move. Quick play, song pages and video pages
 * each have their own request object, by which the answers are told apart.
 */
#include "online/HomeImagePage.h"

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdMVList.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "account/UserManager.h"
#include "kit/core/Application.h"
#include "kit/net/PercentEncoding.h"
#include "kit/ui/GestureRecognizer.h"
#include "online/MVListVC.h"
#include "online/NetSongListViewController.h"
#include "player/LvPlayEngine.h"
#include "protocol/AppData.h"
#include "protocol/CActionMV.h"
#include "protocol/MsgResponseData.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace {

constexpr const char* kADListNotification = "HP_k_HP_AD_ListNotification";
constexpr const char* kPlayNotFolderNotification = "Play_Not_FolderNotification";
// Serves twice: as the message the song requests are sent under and as the command id that marks
// their answer as successful.
constexpr int32_t kADListMessage = 48;
// An advert's songs play as a list of this type.
constexpr int32_t kADListType = 12;
// List keys of what an action-0 advert opens.
constexpr int32_t kSongListGt = 1, kShortSongListGt = 13, kMVListGt = 19;
// What an address may keep unescaped when a link advert hands it to the system (the platform
// escaped only what may not stand in an address at all).
constexpr const char* kAddressCharacters = "!*'();:@&=+$,/?#[]";

// The strip fills the root, which splits into mask, middle view and mask: 210 + 560 + 210 = 980 in
// landscape and 84 + 560 + 84 = 728 in portrait.
const Place kRootPlace{{22, 9, 980, 201}, {20, 12, 728, 201}};
const Place kStripPlace{{0, 0, 980, 201}, {0, 0, 728, 201}};
// Indexed by orientation, landscape first. The width is the end of the right view plus one margin:
// 1330 + 560 + 210 = 2100, and 1204 + 560 + 84 = 1848.
const Size kStripContent[] = {{2100, 201}, {1848, 201}};
// x of the left, middle and right views.
const double kViewX[2][3] = {{210, 770, 1330}, {84, 644, 1204}};
// The views stand exactly one width apart in both orientations (770 - 210 = 644 - 84 = 560), which
// is why a single rest offset serves both.
constexpr double kViewWidth = 560, kViewHeight = 201;
const Place kLeftMaskPlace{{0, 0, 210, 201}, {0, 0, 84, 201}};
const Place kRightMaskPlace{{770, 0, 210, 201}, {644, 0, 84, 201}};
const Place kTapAreaPlace{{210, 0, 560, 201}, {84, 0, 560, 201}};
const Place kLeftArrowPlace{{146, 75, 50, 50}, {21, 75, 50, 50}};
const Place kRightArrowPlace{{783, 75, 50, 50}, {657, 75, 50, 50}};
const Place kPlayButtonPlace{{224, 153, 112, 40}, {98, 153, 112, 40}};

// Adverts that open a list are told apart by iGT: 1 and 13 lead to songs, 19 to videos. Any other
// value matches neither test, and a tap on such an advert does nothing.
bool opensSongList(const ADTask& ad) {
    return ad.action() == ADTask::kActionOpenList && (ad.iGT() == kSongListGt || ad.iGT() == kShortSongListGt);
}

bool opensMVList(const ADTask& ad) { return ad.action() == ADTask::kActionOpenList && ad.iGT() == kMVListGt; }

// The item is tested too, so a caller may pass mvItem() on without checking it again.
bool playsMV(const ADTask& ad) {
    return ad.action() == ADTask::kActionPlayMV && ad.type() == ADTask::kTypeMV && ad.mvItem();
}

std::shared_ptr<Button> pictureButton(const Rect& frame, const std::string& picture, const std::string& label) {
    auto b = View::make<Button>(ButtonType::Custom, frame);
    b->setImage(pictureByPath(picture), control_state::Normal);
    // The pressed picture is found by name: "net_homepage_left_btn" needs a
    // "net_homepage_left_btn_hl" beside it.
    b->setImage(pictureByPath(picture + "_hl"), control_state::Highlighted);
    b->setAccessibilityLabel(label);
    return b;
}

ViewPtr mask(const Rect& frame, int tag) {
    auto v = View::make(frame);
    v->setBackgroundColor(Color::black());
    v->setAlpha(0.6);
    v->setTag(tag);
    return v;
}

}  // namespace

std::shared_ptr<HomeImagePage> HomeImagePage::create() {
    auto page = std::shared_ptr<HomeImagePage>(new HomeImagePage());
    // Filled before the page is handed out, so the carousel has something to show before any
    // advert arrives.
    page->initDefaultADImage();
    return page;
}

HomeImagePage::~HomeImagePage() {
    // The adverts are shared objects that may outlive the page, so they are cancelled and detached
    // rather than just released.
    clearADList();
    observations_.clear();
}

void HomeImagePage::initDefaultADImage() {
    // Two placeholders are enough for all three views: the left one takes index n - 1 = 1, the
    // middle one 0 and the right one 1.
    for (int i = 0; i < 2; ++i) {
        auto placeholder = ADTask::create();
        placeholder->setImage(pictureByPath(kDefaultPicture));
        adCacheList_.push_back(placeholder);
    }
}

// ---- Building and layout ----

void HomeImagePage::loadView() {
    auto root = View::make(Rect{22, 52, 980, 201});
    root->setBackgroundColor(Color::clear());
    setView(root);
    if (adCacheList_.empty()) initDefaultADImage();

    imageScrollView_ = View::make<ScrollView>(kStripPlace.land);
    imageScrollView_->setContentSize(kStripContent[0]);
    imageScrollView_->setContentOffset({kRestOffset, 0});
    imageScrollView_->setPagingEnabled(false);
    // The strip takes no touches, so the user cannot drag it off its rest offset; gestures are
    // caught by the tap area laid over it.
    imageScrollView_->setUserInteractionEnabled(false);
    imageScrollView_->setBackgroundColor(Color::clear());
    imageScrollView_->setDelegate(std::weak_ptr<ScrollViewDelegate>(me()));
    root->addSubview(imageScrollView_);
    auto makeView = [&](int slot) {
        auto v = View::make<ADImageView>(Rect{kViewX[0][slot], 0, kViewWidth, kViewHeight});
        imageScrollView_->addSubview(v);
        return v;
    };
    leftImageView_ = makeView(0);
    middleImageView_ = makeView(1);
    rightImageView_ = makeView(2);
    middleImageView_->setTag(0);
    const int n = int(adCacheList_.size());
    // The list is treated as a ring, so the last advert stands to the left of the first.
    changeView(leftImageView_, n - 1);
    changeView(middleImageView_, 0);
    changeView(rightImageView_, 1);

    std::weak_ptr<HomeImagePage> weak = me();
    // The masks, the arrows and the tap area are kept in no member; reLayout finds them again by
    // their tags, which must therefore stay distinct within this root.
    root->addSubview(mask(kLeftMaskPlace.land, kLeftMaskTag));
    auto left = pictureButton(kLeftArrowPlace.land, "net_homepage_left_btn", "dcHomeImagePagleftButton");
    left->setTag(kLeftArrowTag);
    left->addTarget(me(), &HomeImagePage::onLeftBtn, control_event::TouchUpInside);
    root->addSubview(left);
    root->addSubview(mask(kRightMaskPlace.land, kRightMaskTag));
    auto right = pictureButton(kRightArrowPlace.land, "net_homepage_right_btn", "dcHomeImagePagerightButton");
    right->setTag(kRightArrowTag);
    right->addTarget(me(), &HomeImagePage::onRightBtn, control_event::TouchUpInside);
    root->addSubview(right);

    auto tapArea = View::make(kTapAreaPlace.land);
    tapArea->setBackgroundColor(Color::clear());
    tapArea->setTag(kTapAreaTag);
    // The page owns its view, the view its recognizers and these their blocks, so a strong pointer
    // in a block would keep the page alive for good.
    tapArea->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto me = weak.lock()) me->onSingleTap();
    }));
    // The strip follows the finger: a swipe to the right brings in the advert on the left, as the
    // left arrow does.
    tapArea->addGestureRecognizer(std::make_shared<SwipeGestureRecognizer>(SwipeGestureRecognizer::Right, [weak](GestureRecognizer&) {
        if (auto me = weak.lock()) me->onLeftBtn();
    }));
    tapArea->addGestureRecognizer(std::make_shared<SwipeGestureRecognizer>(SwipeGestureRecognizer::Left, [weak](GestureRecognizer&) {
        if (auto me = weak.lock()) me->onRightBtn();
    }));
    root->addSubview(tapArea);

    _middleButton = pictureButton(kPlayButtonPlace.land, "net_homepage_fastplay_btn", "dcHomeImagePagemiddleButton");
    _middleButton->addTarget(me(), &HomeImagePage::onFastPlayBtn, control_event::TouchUpInside);
    _middleButton->setHidden(true);
    // Added after the tap area because it lies inside it (x 224 to 336 within 210 to 770 in
    // landscape); underneath, its touches would go to the tap area.
    root->addSubview(_middleButton);
    _orientation = 0;
}

void HomeImagePage::viewDidLoad() {
    std::weak_ptr<HomeImagePage> weak = me();
    auto& center = NotificationCenter::defaultCenter();
    // The blocks hold the page weakly, and the observations are kept in observations_ so that
    // viewDidUnload and the destructor can end them.
    observations_.push_back(center.addObserver(kADListNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->responseADList(n);
    }));
    observations_.push_back(center.addObserver(kMVHomePageNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->responseMVList(n);
    }));
    observations_.push_back(center.addObserver(kHeartBeatChangedNotification, [weak](const Notification&) {
        if (auto me = weak.lock()) me->onUpdateCurrentTime();
    }));
}

void HomeImagePage::viewDidUnload() {
    // Listening ends before the views go, so no answer or heartbeat arrives for a page without
    // views.
    observations_.clear();
    imageScrollView_.reset();
    leftImageView_.reset();
    middleImageView_.reset();
    rightImageView_.reset();
    _middleButton.reset();
}

void HomeImagePage::viewWillAppear(bool animated) {
    reLayout(interfaceOrientation(), 0);
    // An open dialog gets the appearance through this page. One dialog at most exists at a time,
    // and one whose view is not loaded is left out.
    if (isOpenNetList_) {
        if (netListViewController_ && netListViewController_->isViewLoaded()) netListViewController_->viewWillAppear(animated);
        if (mvListVC_ && mvListVC_->isViewLoaded()) mvListVC_->viewWillAppear(animated);
    }
}

void HomeImagePage::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o, duration);
    if (isOpenNetList_) {
        if (netListViewController_ && netListViewController_->isViewLoaded())
            netListViewController_->willRotateToInterfaceOrientation(o, duration);
        if (mvListVC_ && mvListVC_->isViewLoaded()) mvListVC_->willRotateToInterfaceOrientation(o, duration);
    }
}

void HomeImagePage::reLayout(int o, double) {
    // The strip, its three views and the play button are created and dropped together, so testing
    // the strip covers them all.
    if (isViewLoaded() && imageScrollView_ && orientationClassChanges(_orientation, o)) {
        const bool portrait = orientation::isPortrait(o);
        const int p = portrait ? 1 : 0;
        view()->setFrame(kRootPlace.of(portrait));
        imageScrollView_->setFrame(kStripPlace.of(portrait));
        imageScrollView_->setContentSize(kStripContent[p]);
        // Brings the strip back to rest, which also cuts short a slide under way when the device
        // turns.
        imageScrollView_->setContentOffset({kRestOffset, 0});
        leftImageView_->setFrame({kViewX[p][0], 0, kViewWidth, kViewHeight});
        middleImageView_->setFrame({kViewX[p][1], 0, kViewWidth, kViewHeight});
        rightImageView_->setFrame({kViewX[p][2], 0, kViewWidth, kViewHeight});
        const ViewPtr root = view();
        if (View* v = root->viewWithTag(kLeftMaskTag)) v->setFrame(kLeftMaskPlace.of(portrait));
        if (View* v = root->viewWithTag(kRightMaskTag)) v->setFrame(kRightMaskPlace.of(portrait));
        if (View* v = root->viewWithTag(kTapAreaTag)) v->setFrame(kTapAreaPlace.of(portrait));
        if (View* v = root->viewWithTag(kLeftArrowTag)) v->setFrame(kLeftArrowPlace.of(portrait));
        if (View* v = root->viewWithTag(kRightArrowTag)) v->setFrame(kRightArrowPlace.of(portrait));
        _middleButton->setFrame(kPlayButtonPlace.of(portrait));
    }
    // Stored on every call, so the next turn is compared with the latest orientation even when
    // nothing was moved.
    _orientation = o;
}

// ---- The adverts ----

void HomeImagePage::setADTaskList(const std::vector<ADTaskPtr>& adverts) {
    // The old adverts are detached first; otherwise a late picture of one of them could still
    // reach a view that now shows a new advert.
    clearADList();
    for (const auto& ad : adverts)
        if (ad) adCacheList_.push_back(ad);
    // Both copies of the middle index go back to 0 before the views and the button are set from
    // the new list.
    currentCount_ = 0;
    if (middleImageView_) middleImageView_->setTag(0);
    const int n = int(adCacheList_.size());
    // changeView ignores an index outside the list. With an empty list all three calls do nothing
    // and the old pictures stay; with one advert the right view is left as it was.
    changeView(leftImageView_, n - 1);
    changeView(middleImageView_, 0);
    changeView(rightImageView_, 1);
    updateMiddleButton();
    // changeView has asked only for the adverts in the three views; this reaches the rest of the
    // list, so that a later move can find its picture loaded.
    requestNoADTaskList();
}

void HomeImagePage::clearADList() {
    for (const auto& ad : adCacheList_) {
        // The listener goes before the request is cancelled, so the cancelling cannot call back
        // into a view.
        ad->setDelegate({});
        ad->cancelRequest();
    }
    adCacheList_.clear();
}

// Unlike clearADList this keeps the adverts. An advert gets a listener again, and its missing
// picture is asked for again, when changeView next binds it.
void HomeImagePage::stopADListRequest() {
    for (const auto& ad : adCacheList_) {
        ad->cancelRequest();
        ad->setDelegate({});
    }
}

// The placeholders are given a picture but no image address, so a list made of them alone answers
// false.
bool HomeImagePage::hasReallyADTask() const {
    for (const auto& ad : adCacheList_)
        if (!ad->imageURL().empty()) return true;
    return false;
}

void HomeImagePage::requestNoADTaskList() {
    for (const auto& ad : adCacheList_)
        if (ad->isUseDefaultImage()) ad->requestAD();
}

void HomeImagePage::refreshAdList() {
    bindViews(int(adCacheList_.size()) - 1, 0, 1);
    settleOn(0);
}

void HomeImagePage::changeView(const std::shared_ptr<ADImageView>& view, int index) {
    // This check is what lets callers pass neighbour indices without testing them, and call before
    // the views are loaded or after they are dropped.
    if (!view || index < 0 || index >= int(adCacheList_.size())) return;
    const ADTaskPtr& ad = adCacheList_[size_t(index)];
    // The view becomes the advert's listener before a picture is asked for, so it cannot miss one
    // that comes at once.
    ad->setDelegate(std::weak_ptr<ADTaskDelegate>(view));
    view->setImage(ad->getImage());
    if (ad->isUseDefaultImage() && !ad->isRequestingImage()) ad->requestAD();
}

void HomeImagePage::bindViews(int left, int middle, int right) {
    // Every listener is cleared first, not just the three in use: an advert that leaves the views
    // would otherwise deliver its late picture to a view showing another one.
    for (const auto& ad : adCacheList_) ad->setDelegate({});
    changeView(leftImageView_, left);
    changeView(middleImageView_, middle);
    changeView(rightImageView_, right);
}

void HomeImagePage::settleOn(int index) {
    // The true asks for an animated move. The caller has just placed the strip off its rest
    // position, so this slide is what the user sees as the carousel turning.
    if (imageScrollView_) imageScrollView_->setContentOffset({kRestOffset, 0}, true);
    if (middleImageView_) middleImageView_->setTag(index);
    currentCount_ = index;
    updateMiddleButton();
    // Each move, by hand or by heartbeat, restarts the wait for the automatic one.
    _moveCountDown = 0;
}

ADTaskPtr HomeImagePage::middleAdvert() const {
    // With an empty list currentCount_ is 0, which is not below the size, so the answer is
    // nullptr; callers have to check for it.
    if (currentCount_ < 0 || currentCount_ >= int(adCacheList_.size())) return nullptr;
    return adCacheList_[size_t(currentCount_)];
}

void HomeImagePage::updateMiddleButton() {
    if (!_middleButton) return;
    const ADTaskPtr ad = middleAdvert();
    // The button stays only where quick play may have something to start: it is hidden without an
    // advert, for one with a link and for one that opens a list of videos.
    _middleButton->setHidden(!ad || !ad->linkURL().empty() || opensMVList(*ad));
}

// ---- Moving ----

void HomeImagePage::onRightBtn() {
    const int n = int(adCacheList_.size());
    if (n == 0 || !middleImageView_) {
        _moveCountDown = 0;
        return;
    }
    const int s = middleImageView_->tag();
    // The strip jumps to the left view while the advert in sight is bound to that view, so the
    // picture seems to stay; settleOn then slides to the middle. With 3 adverts and s = 2, next
    // wraps to 0 and the views get 2, 0 and 1.
    imageScrollView_->setContentOffset({0, 0});
    const int next = s >= n - 1 ? 0 : s + 1;
    bindViews(s, next, next >= n - 1 ? 0 : next + 1);
    settleOn(next);
}

void HomeImagePage::onLeftBtn() {
    const int n = int(adCacheList_.size());
    if (n == 0 || !middleImageView_) {
        _moveCountDown = 0;
        return;
    }
    const int s = middleImageView_->tag();
    // The mirror of onRightBtn: the jump goes to the right view, which takes the advert in sight.
    // With 3 adverts and s = 0, previous wraps to 2 and the views get 1, 2 and 0.
    imageScrollView_->setContentOffset({2 * kRestOffset, 0});
    const int previous = s <= 0 ? n - 1 : s - 1;
    bindViews(previous <= 0 ? n - 1 : previous - 1, previous, s);
    settleOn(previous);
}

void HomeImagePage::onUpdateCurrentTime() {
    // Counts before comparing, so the move comes on beat number kAdvanceBeats itself. onRightBtn
    // sets the count back to 0 on every path, also when there is nothing to move.
    if (++_moveCountDown >= kAdvanceBeats) onRightBtn();
}

// ---- Taps ----

void HomeImagePage::onSingleTap() {
    const ADTaskPtr ad = middleAdvert();
    // An advert that is not ready yet ignores the tap.
    if (!ad || !ad->bReady()) return;
    switch (ad->action()) {
        case ADTask::kActionPlayMV:
            // Type 10 and adverts without a video of their own do nothing.
            if (playsMV(*ad))
                if (auto app = LirvoPadAppDelegate::shareInstance()) app->presentMVVCWithMVItem(ad->mvItem());
            return;
        case ADTask::kActionOpenLink:
            // Only web addresses leave the application; the system opener refuses any other.
            if (!ad->linkURL().empty()) Application::shared().openURL(percentEncoded(ad->linkURL(), kAddressCharacters));
            return;
        case ADTask::kActionOpenList:
            if (opensSongList(*ad)) openSongListDialog(ad);
            else if (opensMVList(*ad)) openMVListDialog(ad);
            return;
        default: return;
    }
}

void HomeImagePage::openSongListDialog(const ADTaskPtr& advert) {
    // isOpenNetList_ is shared by both kinds of dialog and falls only when the exit animation
    // ends, so a tap made while a dialog is still closing opens nothing.
    if (isOpenNetList_) return;
    netListViewController_ = NetSongListViewController::create();
    netListViewController_->setSongListDataDelegate(std::weak_ptr<NetSongListViewDataSource>(me()));
    // Has to come before the request, which reads its keys from openedAdvert_, set in showDialog.
    showDialog(netListViewController_, advert, kSongListTip);
    requestADPicList();
}

void HomeImagePage::openMVListDialog(const ADTaskPtr& advert) {
    if (isOpenNetList_) return;
    mvListVC_ = MVListVC::create();
    mvListVC_->setMvListDataDelegate(std::weak_ptr<MVListViewDataSource>(me()));
    // As with the songs, showDialog sets openedAdvert_, without which requestMVList would follow a
    // null pointer.
    showDialog(mvListVC_, advert, kMVListTip);
    requestMVList();
}

void HomeImagePage::showDialog(const std::shared_ptr<SongListDialog>& dialog, const ADTaskPtr& advert, const char* tip) {
    isOpenNetList_ = true;
    // The dialog's advert is remembered apart from currentCount_, because the carousel goes on
    // moving behind the dialog and later pages must still belong to the advert that was tapped.
    openedAdvert_ = advert;
    dialog->setRotate3dAnimationDelegate(std::weak_ptr<Rotate3dAnimationDelegate>(me()));
    if (auto screen = parent_.lock()) screen->showSongList(dialog);
    dialog->setActivity(true, tip);
    dialog->setListIcon(Image::named("default_topic.png"));
    dialog->setSongListName(advert->iInfo());
}

void HomeImagePage::onFastPlayBtn() {
    if (!adCacheList_.empty()) {
        auto engine = LvPlayEngine::sharePlayEngine();
        engine->stop();
        if (const ADTaskPtr ad = middleAdvert()) {
            if (opensSongList(*ad)) {
                // Quick play of songs takes two steps: the list is emptied under the advert's
                // title here, and responseADList fills it and starts playing once the first page
                // arrives.
                engine->setPlayList(std::vector<LvMediaInfoPtr>{}, kADListType, ad->iInfo(), std::nullopt);
                // Kept for the answer, since another advert may be in the middle by the time it
                // comes.
                fastPlayAdvert_ = ad;
                FacadeListRequest record;
                record.startIndex = 0;
                // The end index is inclusive: a page of kPageSize songs starting at 0 ends at
                // kPageSize - 1.
                record.endIndex = kPageSize - 1;
                record.gt = ad->iGT();
                record.gl = ad->iGL();
                record.cid = ad->iCid();
                quickPlay_.send(kADListMessage, FacadeRequest(record));
                doFastPlay_ = true;
            } else if (playsMV(*ad)) {
                if (auto app = LirvoPadAppDelegate::shareInstance()) app->presentMVVCWithMVItem(ad->mvItem());
            }
        }
    }
    // Posted whatever happened above, also when the list is empty or the advert has nothing to
    // play.
    NotificationCenter::defaultCenter().post(kPlayNotFolderNotification, me());
}

// ---- The dialogs' pages ----

void HomeImagePage::requestNextPage() {
    // Does nothing once the dialog is gone; this check also keeps requestADPicList from following
    // a null advert.
    if (netListViewController_ && openedAdvert_) requestADPicList();
}

void HomeImagePage::requestMVListNextPage() {
    if (mvListVC_ && openedAdvert_) requestMVList();
}

void HomeImagePage::requestADPicList() {
    FacadeListRequest record;
    // Pages count from 0 and both ends are inclusive: with a page size of 20, page 2 would ask for
    // 40 to 59. requestPage_ moves on only after a successful answer, so asking again after a
    // failure repeats the same page.
    record.startIndex = requestPage_ * kPageSize;
    record.endIndex = record.startIndex + kPageSize - 1;
    record.gt = openedAdvert_->iGT();
    record.gl = openedAdvert_->iGL();
    record.cid = openedAdvert_->iCid();
    songPages_.send(kADListMessage, FacadeRequest(record));
}

void HomeImagePage::requestMVList() {
    FacadeMVRequest record;
    record.account = UserManager::shareUserManager().getKivoNum();
    record.requestType = CActionMV::kList;
    record.gl = openedAdvert_->iGL();
    record.cid = openedAdvert_->iCid();
    record.gt = openedAdvert_->iGT();
    // Shares requestPage_ with the song list, which works because only one dialog can be open and
    // closing it sets the page back to 0.
    record.startIndex = requestPage_ * kPageSize;
    record.endIndex = record.startIndex + kPageSize - 1;
    mvPages_.send(CActionMV::kMessage, FacadeRequest(record));
}

const char* HomeImagePage::failureText(int32_t code) {
    switch (code) {
        case kResultEmpty: return kNoListText;
        case kResultTimeout: return kTimeoutText;
        // Any code other than an empty result or a timeout counts as a network error.
        default: return kNetErrorText;
    }
}

void HomeImagePage::responseADList(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer) return;
    const int32_t code = answer->actionCmdId();
    // Quick play and the song dialog send the same message, so the request object, not the code,
    // decides whose answer this is. Answers that belong to neither are ignored further down.
    if (quickPlay_.isFor(*answer)) {
        // Closed before the code is looked at, so a failed answer ends the request as well.
        quickPlay_.done();
        doFastPlay_ = false;
        // A failed quick play shows nothing: the player stays stopped with the empty list.
        if (code != kADListMessage || !fastPlayAdvert_) return;
        auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(answer->dataAs<CCmdNormalList>());
        auto engine = LvPlayEngine::sharePlayEngine();
        // An answer that yields no songs becomes an empty list. The title and the directory id
        // come from the advert that was pressed, not from the one now in the middle.
        engine->setPlayList(songs.value_or(std::vector<LvMediaInfoPtr>{}), kADListType, fastPlayAdvert_->iInfo(),
                            fastPlayAdvert_->iDir());
        engine->play();
        return;
    }
    if (!songPages_.isFor(*answer)) return;
    songPages_.done();
    // The dialog may have closed while the page was on its way.
    if (!netListViewController_ || !openedAdvert_) return;
    if (code != kADListMessage) {
        netListViewController_->requestFailure(failureText(code));
        return;
    }
    const auto* holder = answer->dataAs<CCmdNormalList>();
    // The directory id and the total are handed over before the songs, so the dialog already has
    // both when it takes in the rows; an answer without a list counts as a total of 0.
    netListViewController_->setDirID(openedAdvert_->iDir());
    netListViewController_->setSongSum(holder ? holder->total() : 0);
    netListViewController_->appendSongListArray(LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(holder));
    // Only now does the next request move on; the failure path above returns without touching the
    // page number.
    ++requestPage_;
}

void HomeImagePage::responseMVList(const Notification& n) {
    auto answer = n.objectAs<MsgResponseData>();
    if (!answer || !mvPages_.isFor(*answer)) return;
    const auto list = answer->objectAs<CCmdMVList>();
    if (!list) return;
    mvPages_.done();
    if (!mvListVC_ || !openedAdvert_) return;
    int32_t code = answer->actionCmdId();
    if (code == CActionMV::kMessage) {
        // Other video requests use the same message, so an answer of another type is not taken for
        // a page of the list.
        if (list->requestType() != CActionMV::kList) return;
        if (!list->mvItemArray().empty()) {
            mvListVC_->setDirID(openedAdvert_->iDir());
            mvListVC_->setMVSum(list->sum());
            mvListVC_->appendMVListArray(list->mvItemArray());
            ++requestPage_;
            return;
        }
        // A successful answer without videos is treated as a failure of its own kind: the dialog
        // gets kNoListText and requestPage_ stays where it is.
        code = kResultEmpty;
    }
    mvListVC_->requestFailure(failureText(code));
}

// ---- The dialogs' animation ----

void HomeImagePage::onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>&) {
    // A page still on its way belongs to no dialog any more.
    songPages_.drop();
    mvPages_.drop();
    // Lets the next tap open a dialog again.
    isOpenNetList_ = false;
    // The next dialog, of either kind, has to start from its first page.
    requestPage_ = 0;
    openedAdvert_.reset();
    netListViewController_.reset();
    mvListVC_.reset();
}
