/*
 * Shows the playing song on the full-screen player: cover with reflection, names, lyric, lyric
 * chooser, and download and order buttons. Loading the view and a change of the play item both
 * refresh the names and buttons and ask the album and lyric managers for content. The answers come
 * back later through the handleResut overloads and handleLrcState, which compare the answer's
 * music id with the song playing by then and drop a late one. The views can be unloaded while the
 * controller stays registered, so the handlers test their view pointers first.
 */
#include "playerui/FullMainViewController.h"

#include <cmath>

#include "kit/ui/Bitmap.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"
#include "playerui/DownloadOffer.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"

namespace {

using kit::Rect;
namespace cs = kit::control_state;

// In each pair the landscape frame comes first and the portrait frame second. loadView builds with
// the landscape one, and reLayout picks with of(portrait).
const Place kBase{{50, 77, 924, 520}, {0, 77, 768, 750}};
const Place kLyric{{464, 0, 460, 520}, {363, 0, 402, 760}};
const Place kAlbumFrame{{22, 105, 314, 386}, {25, 216, 314, 386}};
const Place kChooser{{485, 30, 433, 423}, {325, 150, 433, 423}};
const Place kButtonPanel{{17, 158, 46, 173}, {20, 269, 46, 173}};
// The names: 228 x 30 at these heights, at x 54 in landscape and 61 in portrait.
constexpr double kNameY[3] = {290, 320, 350};
// These positions are inside the album frame, whose children the labels are, so moving the album
// frame carries the names along.
constexpr double kNameXLandscape = 54, kNameXPortrait = 61;
constexpr double kNameWidth = 228, kNameHeight = 30;

std::shared_ptr<kit::Label> makeNameLabel(double y) {
    auto l = std::make_shared<kit::Label>(Rect{kNameXLandscape, y, kNameWidth, kNameHeight});
    l->setBackgroundColor(kit::Color::clear());
    l->setTextColor(kit::Color::white(1.0, 1.0));
    l->setTextAlignment(kit::TextAlignment::Left);
    l->setFont(kit::Font::system(18));
    return l;
}

// The picture name is a stem for three files: "full_download" loads full_download.png,
// full_download_hl.png and full_download_disable.png for the normal, highlighted and disabled
// states. The ivar text goes only into the accessibility label.
kit::ButtonPtr makePanelButton(const std::string& ivar, const Rect& frame, const std::string& picture) {
    auto b = kit::Button::create();
    b->setFrame(frame);
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel("dcFullMainViewController" + ivar);
    b->setBackgroundColor(kit::Color::clear());
    b->setBackgroundImage(kit::Image::named(picture + ".png"), cs::Normal);
    b->setBackgroundImage(kit::Image::named(picture + "_hl.png"), cs::Highlighted);
    b->setBackgroundImage(kit::Image::named(picture + "_disable.png"), cs::Disabled);
    return b;
}

}  // namespace

// The managers are left only if viewDidLoad joined them. A raw pointer is passed because no shared
// pointer to this object can be obtained once its destructor runs, and the cast picks the same
// base that was registered.
FullMainViewController::~FullMainViewController() {
    removeNotification();
    if (registeredWithManagers_) {
        AlbumManager::shareAlbumManager()->unregisterService(static_cast<AlbumDelegate*>(this));
        LrcManager::sharedInstance()->unregisterService(static_cast<LrcDelegate*>(this));
    }
    dropLyricView();
}

// The timer is stopped by hand because the parent view was given the lyric view too, so dropping
// this pointer alone need not destroy it. A second call finds the pointer empty and does nothing,
// which lets both viewDidUnload and the destructor call it.
void FullMainViewController::dropLyricView() {
    if (!iLyricView_) return;
    iLyricView_->stopTimer();
    iLyricView_.reset();
}

// ---- building and layout ----

void FullMainViewController::loadView() {
    auto v = makeClearView(kBase.land);
    v->setAutoresizesSubviews(true);
    setView(v);

    iLyricView_ = LyricViewNew::create(kLyric.land);
    iLyricView_->setBackgroundColor(kit::Color::clear());
    v->addSubview(iLyricView_);

    iAlbumFrame_ = std::make_shared<kit::ImageView>(Rect{29, 105, 314, 386});
    iAlbumFrame_->setImage(kit::Image::named("ipad_music_bg_zhuanji_fullview.png"));
    v->addSubview(iAlbumFrame_);
    iAlbumImage_ = std::make_shared<kit::ImageView>(Rect{49, 19, 240, 240});
    iAlbumImage_->setBackgroundColor(kit::Color::clear());
    iAlbumFrame_->addSubview(iAlbumImage_);
    // The mark lies over the cover's lower right corner: 184 + 105 = 289 is also the cover's right
    // edge, 49 + 240. It stays hidden until a play item change brings a song with hqType1 above 0.
    hqImageView_ = std::make_shared<kit::ImageView>(Rect{184, 155, 105, 105});
    hqImageView_->setImage(pictureByPath("full_music_hq"));
    hqImageView_->setHidden(true);
    iAlbumFrame_->addSubview(hqImageView_);
    // Starts 16 points below the cover, whose bottom is at 19 + 240 = 259. The top-left content
    // mode keeps the reflection bitmap at its own size against the upper edge instead of
    // stretching it over the whole view.
    iRefelectionImage_ = std::make_shared<kit::ImageView>(Rect{49, 275, 240, 240});
    iRefelectionImage_->setBackgroundColor(kit::Color::clear());
    iRefelectionImage_->setContentMode(kit::ContentMode::TopLeft);
    iAlbumFrame_->addSubview(iRefelectionImage_);

    iSongName_ = makeNameLabel(kNameY[0]);
    iSingerName_ = makeNameLabel(kNameY[1]);
    iAlbumName_ = makeNameLabel(kNameY[2]);
    for (auto& l : {iSongName_, iSingerName_, iAlbumName_}) iAlbumFrame_->addSubview(l);

    // Built out of sight: y 1024 is below the view's 520 points, and the list stays hidden until
    // lyric candidates arrive. The controller is its delegate and receives the use and cancel
    // presses.
    iListView_ = LyricListView::initLyricListWithFrame({295, 1024, 433, 423},
                                                       std::static_pointer_cast<LyricListViewDelegate>(me()));
    iListView_->setHidden(true);
    v->addSubview(iListView_);

    // No member keeps the panel, so reLayout finds it again by its tag. Interaction is switched on
    // because the two buttons are its children and need the touches.
    auto panel = std::make_shared<kit::ImageView>(kButtonPanel.land);
    panel->setTag(kButtonPanelTag);
    panel->setUserInteractionEnabled(true);
    panel->setImage(pictureByPath("full_function_bg"));
    v->addSubview(panel);
    downloadBtn_ = makePanelButton("_downloadBtn", {0, 25, 46, 46}, "full_download");
    downloadBtn_->addTarget(me(), &FullMainViewController::onDownloadPressed, kit::control_event::TouchUpInside);
    orderSongBtn_ = makePanelButton("_orderSongBtn", {0, 103, 46, 46}, "full_diange");
    orderSongBtn_->addTarget(me(), &FullMainViewController::onOrderSongPressed, kit::control_event::TouchUpInside);
    panel->addSubview(downloadBtn_);
    panel->addSubview(orderSongBtn_);
    // The views above are new and carry their starting frames, so an orientation remembered from
    // an earlier load would no longer describe them.
    orientation_ = 0;
}

// Can run again after an unload. The flag keeps the manager registration to one, since
// viewDidUnload does not undo it. Registration comes before the requests so that their answers
// find this controller listening.
void FullMainViewController::viewDidLoad() {
    registNotification();
    if (!registeredWithManagers_) {
        registeredWithManagers_ = true;
        AlbumManager::shareAlbumManager()->registerService(std::static_pointer_cast<AlbumDelegate>(me()));
        LrcManager::sharedInstance()->registerService(std::static_pointer_cast<LrcDelegate>(me()));
    }
    updateBtnsState();
    requestLyric();
    requestAlbum();
    setMusicInfoLabel();
}

// Observers and manager registrations outlive the views, so notifications and answers can still
// arrive after this. The null tests in the handlers depend on each pointer being cleared here.
void FullMainViewController::viewDidUnload() {
    dropLyricView();
    downloadBtn_.reset();
    orderSongBtn_.reset();
    iAlbumFrame_.reset();
    iAlbumImage_.reset();
    hqImageView_.reset();
    iRefelectionImage_.reset();
    iSongName_.reset();
    iSingerName_.reset();
    iAlbumName_.reset();
    iListView_.reset();
}

void FullMainViewController::viewWillAppear(bool) { reLayout(interfaceOrientation(), 0); }

void FullMainViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

// The album frame stands for all the views, which are built and dropped together, so the others
// are used without tests of their own. The duration is not used, and the frames are set directly.
void FullMainViewController::reLayout(int o, double) {
    if (!iAlbumFrame_) return;
    // Frames are touched only when the orientation class changes. Going from landscape to
    // portrait, for example, moves the album frame from (22, 105) to (25, 216) and the names from
    // x 54 to x 61.
    if (orientationClassChanges(orientation_, o)) {
        const bool p = kit::orientation::isPortrait(o);
        view()->setFrame(kBase.of(p));
        iLyricView_->setFrame(kLyric.of(p));
        iAlbumFrame_->setFrame(kAlbumFrame.of(p));
        const double x = p ? kNameXPortrait : kNameXLandscape;
        iSongName_->setFrame({x, kNameY[0], kNameWidth, kNameHeight});
        iSingerName_->setFrame({x, kNameY[1], kNameWidth, kNameHeight});
        iAlbumName_->setFrame({x, kNameY[2], kNameWidth, kNameHeight});
        iListView_->setFrame(kChooser.of(p));
        if (auto* panel = view()->viewWithTag(kButtonPanelTag)) panel->setFrame(kButtonPanel.of(p));
        // Both views are told the orientation after their new frames are set, so a layout that
        // reads their bounds sees the new size.
        iListView_->setOrientation(o);
        iLyricView_->reLayout(o);
    }
    orientation_ = o;
}

// Earlier observations are dropped first, since a second set would run every handler twice per
// notification. The handlers hold the controller weakly: it owns the observations, so a strong
// pointer inside them would form a cycle and keep it alive.
void FullMainViewController::registNotification() {
    removeNotification();
    auto& nc = kit::NotificationCenter::defaultCenter();
    std::weak_ptr<FullMainViewController> weak = me();
    auto on = [&](const char* name, void (FullMainViewController::*handler)()) {
        observations_.push_back(nc.addObserver(name, [weak, handler](const kit::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        }));
    };
    on(kPlayItemChanged, &FullMainViewController::handle_SP_PlaybackStateChanged);
    // Adding and removing a download share one handler, because it reads the current state afresh
    // and takes nothing from the notification.
    on("dlTaskAdd", &FullMainViewController::handleDownloadItem);
    on("dlTaskRomve", &FullMainViewController::handleDownloadItem);
}

// The stored observations are the subscriptions themselves, so clearing the list is what ends
// them.
void FullMainViewController::removeNotification() { observations_.clear(); }

// ---- the song ----

void FullMainViewController::handle_SP_PlaybackStateChanged() {
    // Without a play item only the names change, to blank; the cover, lyric, mark and buttons stay
    // as they were. With one, the requests put the lyric view into its searching state and hide
    // the old cover until the answers come.
    if (auto song = LvPlayEngine::sharePlayEngine()->getPlayItem()) {
        if (hqImageView_) hqImageView_->setHidden(!(song->hqType1() > 0));
        requestLyric();
        requestAlbum();
        updateBtnsState();
    }
    setMusicInfoLabel();
}

void FullMainViewController::setMusicInfoLabel() {
    if (!iSongName_) return;
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    iSongName_->setText(song ? song->songName() : "");
    iSingerName_->setText(song ? song->singerName() : "");
    iAlbumName_->setText(song ? song->albumName() : "");
}

// With no song the buttons keep their last state. The download button stands for both, as they are
// built and dropped together. Ordering needs only the rights, while a download must pass the
// stricter offersDownload.
void FullMainViewController::updateBtnsState() {
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    if (!song || !downloadBtn_) return;
    downloadBtn_->setEnabled(offersDownload(*song));
    orderSongBtn_->setEnabled(song->hasCopyRight());
}

// Brings the button up to date when the download list changes, for instance disabling it once the
// manager reports that the playing song can no longer be downloaded. A song whose music type is
// not 0 leaves the button untouched.
void FullMainViewController::handleDownloadItem() {
    if (!downloadBtn_) return;
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    if (!song || song->musicType() != 0) return;
    downloadBtn_->setAlpha(1.0);
    // The rights count here too: a download-list change never offers a song without them.
    downloadBtn_->setEnabled(offersDownload(*song));
}

// The song is read at the moment of the press, not remembered from the last button update, so the
// download is for whatever is playing now.
void FullMainViewController::onDownloadPressed(kit::Button*) {
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    auto app = LirvoPadAppDelegate::shareInstance();
    if (song && app) app->downloadSong(song);
}

void FullMainViewController::onOrderSongPressed(kit::Button*) {
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    auto app = LirvoPadAppDelegate::shareInstance();
    if (song && app) app->showDemandNC(song);
}

// ---- the cover ----

void FullMainViewController::requestAlbum() {
    // Hides the old cover and reflection before asking, so that they do not stand beside the new
    // song's names while the answer is on its way. In the initialized state nothing is asked and
    // nothing is hidden.
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return;
    if (iAlbumImage_) iAlbumImage_->setHidden(true);
    if (iRefelectionImage_) iRefelectionImage_->setHidden(true);
    AlbumManager::shareAlbumManager()->requestAlbum(engine->getPlayItem());
}

// Paints the cover stretched to the given size, then the mark on top at its own size; the other
// order would bury the mark. If the mark's picture cannot be loaded, the result is the cover
// alone.
kit::ImagePtr FullMainViewController::composeWithMark(const kit::Image& cover, kit::Size size) {
    kit::BitmapContext bitmap(int(size.width), int(size.height));
    bitmap.drawImage(cover, {0, 0, double(bitmap.width()), double(bitmap.height())});
    if (auto mark = kit::Image::named("full_music_hq.png")) bitmap.drawImage(*mark, {{kComposedMarkX, 0}, mark->size()});
    return bitmap.makeImage();
}

// Makes a mirrored, fading strip h pixels high from the picture the view shows. A height of zero
// or less gives null, and a view without a picture gives an empty bitmap.
kit::ImagePtr FullMainViewController::reflectedImage(kit::ImageView& view, int h) {
    if (h <= 0) return nullptr;
    const int width = int(view.bounds().width());
    // The gradient varies only with height, so a mask one pixel wide is enough; clipToMask spreads
    // it over the full width. The clip is set before the flip below so that the fade is not turned
    // over with the picture.
    kit::GrayBitmap mask(1, h);
    mask.fillLinearGradient({0, 0}, {0, double(h)}, 0.0, 1.0);
    kit::BitmapContext bitmap(width, h);
    bitmap.clipToMask({0, 0, double(width), double(h)}, mask);
    // Together these two steps turn y into h - y. With h = 60, a point at y 10 lands at 50, while
    // one at y 100 lands at -40, outside the bitmap, so only the h rows nearest the mirror line
    // remain.
    bitmap.translate(0, h);
    bitmap.scale(1, -1);
    if (auto picture = view.image()) bitmap.drawImage(*picture, view.bounds());
    return bitmap.makeImage();
}

void FullMainViewController::handleResut(int32_t, const std::optional<std::string>& musicId,
                                         const std::shared_ptr<kit::ImageData>& album) {
    if (!iAlbumImage_) return;
    if (!musicId || !album || album->empty()) {
        iAlbumImage_->setAlpha(0);
        iRefelectionImage_->setHidden(true);
        return;
    }
    auto engine = LvPlayEngine::sharePlayEngine();
    const bool idle = engine->getPlaybackState() == kStateInitialized;
    auto song = engine->getPlayItem();
    // Drops a cover that belongs to a song no longer playing. If the engine is idle or the playing
    // song has no id, there is nothing to compare and the answer goes on.
    if (!idle && song && song->musicId() && *song->musicId() != *musicId) return;
    // Stays null while the engine is idle, which empties the cover view even though picture data
    // has arrived.
    kit::ImagePtr shown;
    if (!idle) {
        auto answer = kit::Image::withData(*album);
        shown = song && song->hqType1() > 0 ? composeWithMark(*answer, iAlbumImage_->frame().size) : answer;
    }
    iAlbumImage_->setImage(shown);
    // Both properties need restoring: requestAlbum hides the view, while an answer without a
    // picture sets its alpha to 0. Undoing only one could leave the new cover invisible.
    iAlbumImage_->setHidden(false);
    iAlbumImage_->setAlpha(1.0);
    // Must follow setImage, because reflectedImage reads the picture back from the cover view;
    // earlier, it would mirror the previous cover. The height is rounded down to whole pixels.
    iRefelectionImage_->setImage(
        reflectedImage(*iAlbumImage_, int(std::floor(iAlbumImage_->bounds().height() * kReflectionFraction))));
    iRefelectionImage_->setHidden(false);
    iRefelectionImage_->setAlpha(kReflectionAlpha);
}

// ---- the lyric ----

void FullMainViewController::setLyricViewState() {
    if (iLyricView_) iLyricView_->setLyricState(LyricViewNew::kSearching);
}

void FullMainViewController::requestLyric() {
    // The searching state is set before the request goes out, since an answer delivered within the
    // call would otherwise be overwritten by it. The song is remembered so that a later choice in
    // the chooser can be checked against the one playing.
    setLyricViewState();
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    iCurrentItem_ = song;
    LrcManager::sharedInstance()->requestLrc(song);
}

// Asks for one particular lyric, the candidate picked in the chooser, instead of letting the
// manager search by the song alone.
void FullMainViewController::requestLyricByCacheID(const std::string& cacheId) {
    setLyricViewState();
    auto song = LvPlayEngine::sharePlayEngine()->getPlayItem();
    iCurrentItem_ = song;
    LrcManager::sharedInstance()->requestLrc(song, std::optional<std::string>(cacheId));
}

// Searches with words given by the caller in place of the song's own names. In the initialized
// state it returns before touching anything, so the lyric view does not get stuck in searching.
void FullMainViewController::requestLyricByUser(const std::string& songWords, const std::string& singerWords) {
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return;
    setLyricViewState();
    auto song = engine->getPlayItem();
    iCurrentItem_ = song;
    LrcManager::sharedInstance()->requestLrc(song, std::optional<std::string>(songWords),
                                             std::optional<std::string>(singerWords));
}

// True means the answer should be dropped. An answer without an id cannot be matched and is
// dropped; with an idle engine, no song or a song without an id it is accepted. If song "12" is
// playing, an answer for "11" gives true and one for "12" gives false.
bool FullMainViewController::forAnotherSong(const std::optional<std::string>& musicId) {
    if (!musicId) return true;
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine->getPlaybackState() == kStateInitialized) return false;
    auto song = engine->getPlayItem();
    return song && song->musicId() && *song->musicId() != *musicId;
}

// Only the state that reports no lyric is acted on; any other leaves the view as it is.
void FullMainViewController::handleLrcState(int32_t state, const std::optional<std::string>& musicId) {
    if (state != LyricTask::kNone || forAnotherSong(musicId) || !iLyricView_) return;
    iLyricView_->setLyricState(LyricViewNew::kNoLyric);
}

void FullMainViewController::handleResut(int32_t, const std::optional<std::string>& musicId,
                                         const LyricLineList* lyric, int32_t offset) {
    if (forAnotherSong(musicId) || !iLyricView_) return;
    // A null list and an empty one both count as no lyric. The list is still handed to the view
    // below, so the same steps run in either case.
    const bool none = !lyric || lyric->empty();
    iLyricView_->setLyricState(none ? LyricViewNew::kNoLyric : LyricViewNew::kLyricShown);
    iLyricView_->setLyricArray(lyric, offset);
    iLyricView_->retCurrentEntry();
    iLyricView_->setAlpha(1.0);
}

void FullMainViewController::handleResut(int32_t, const std::optional<std::string>& musicId,
                                         const LyricCandidateList* lyricList) {
    if (forAnotherSong(musicId) || !iListView_) return;
    // Rows are cleared first, because a shorter candidate list would otherwise leave old entries
    // in the lower rows. A null list therefore opens an empty chooser.
    iListView_->clearLyricLabel();
    if (lyricList) {
        for (size_t i = 0; i < lyricList->size() && i < size_t(kLyricChoices); ++i) {
            const auto& c = (*lyricList)[i];
            // A missing candidate leaves its row blank without moving the others up: with the
            // second of three missing, rows 0 and 2 are filled.
            if (!c) continue;
            // A candidate without an id keeps an empty one in its row's place.
            iListView_->setLyricLabel(c->songName(), c->singerName(), c->cacheId().value_or(""), int(i));
        }
    }
    iLyricView_->setLyricState(LyricViewNew::kCandidates);
    iListView_->setHidden(false);
    iListView_->slideIn();
}

// Asking again for the song's own lyric also takes the lyric view out of the candidates state,
// where it would otherwise remain after the chooser slides away.
bool FullMainViewController::cancelBtnPressedInLyricListView(LyricListView& view) {
    view.slideOut();
    requestLyric();
    return true;
}

bool FullMainViewController::useBtnPressedInLyricListView(LyricListView& view) {
    view.slideOut();
    view.setHidden(true);
    auto asked = iCurrentItem_.lock();
    // Compares the item objects, not their ids. The weak pointer yields null once the remembered
    // song is gone, and that counts as a changed song even when nothing is playing.
    const bool sameSong = asked && asked == LvPlayEngine::sharePlayEngine()->getPlayItem();
    auto id = view.selectedLyrciCachedID();
    // A changed song, or a row without an id, asks again for the playing song's own lyric.
    if (sameSong && id && !id->empty())
        requestLyricByCacheID(*id);
    else
        requestLyric();
    return true;
}
