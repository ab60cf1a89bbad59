/*
 * Builds a dialog with a title, two quality buttons and a cancel button, and starts the download
 * that is picked. The controller turns a song into button texts and enabled states and pushes them
 * into the view; a press travels back from the button through the view to the controller, which
 * the view holds only as a weak delegate. The song may arrive before or after the view is loaded,
 * so both setDownloadingObj and loadView trigger the filling.
 */
#include "library/DownloadChoosingViewController.h"

#include <cstdio>

#include "player/MusicDownloadManager.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace {
const Color kTitleColor = Color::rgb255(2, 87, 122);
}  // namespace

// ---- The view ----

DownloadChoosingView::DownloadChoosingView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    background_ = View::make<ImageView>(Rect{0, 0, 356, 280});
    background_->setImage(Image::named("dialog_bg.png"));
    // Added first, so that the title and the buttons are drawn over it.
    addSubview(background_);
    titleLabel_ = View::make<Label>(Rect{92, 29, 211, 18});
    titleLabel_->setFont(Font::system(18));
    titleLabel_->setTextAlignment(TextAlignment::Left);
    titleLabel_->setTextColor(kTitleColor);
    titleLabel_->setBackgroundColor(Color::clear());
    addSubview(titleLabel_);
    choosingButton1_ = makeButton({37, 79, 276, 43}, true, "dcDownloadChoosingViewchoosingButton1");
    choosingButton2_ = makeButton({37, 144, 276, 43}, true, "dcDownloadChoosingViewchoosingButton2");
    cancelButton_ = makeButton({37, 209, 276, 43}, false, "dcDownloadChoosingViewcancelButton");
    cancelButton_->setTitle("取消", control_state::Normal);
    cancelButton_->setTitleColor(kTitleColor, control_state::Normal);
}

DownloadChoosingView::~DownloadChoosingView() { delegate_.reset(); }

std::shared_ptr<Button> DownloadChoosingView::makeButton(const Rect& frame, bool quality, const char* label) {
    auto b = Button::create();
    b->setFrame(frame);
    b->setBackgroundImage(Image::named("download_type_selected.png"), control_state::Normal);
    b->setBackgroundImage(Image::named("download_type_selected_hl.png"), control_state::Highlighted);
    // The setContentForChoosingButton calls can disable a quality button, so these two need a
    // picture and a title colour for that state.
    if (quality) {
        b->setBackgroundImage(Image::named("download_type_selected_dis.png"), control_state::Disabled);
        b->setTitleColor(Color::black(), control_state::Normal);
        b->setTitleColor(Color::white(0.5), control_state::Disabled);
    }
    b->setIsAccessibilityElement(true);
    b->setAccessibilityLabel(label);
    addSubview(b);
    return b;
}

std::shared_ptr<DownloadChoosingView> DownloadChoosingView::create(const Rect& frame) {
    auto v = View::make<DownloadChoosingView>(frame);
    // The wiring waits for the shared pointer because the constructor has none to take a weak one
    // from. The view owns the buttons and the buttons own their actions, so a strong pointer in an
    // action would form a cycle that keeps the view alive.
    std::weak_ptr<DownloadChoosingView> weak = v;
    auto wire = [&](Button& b, void (DownloadChoosingView::*action)()) {
        b.addAction(
            [weak, action](Control*) {
                if (auto view = weak.lock()) ((*view).*action)();
            },
            control_event::TouchUpInside);
    };
    wire(*v->choosingButton1_, &DownloadChoosingView::onChoosingButton1Pressed);
    wire(*v->choosingButton2_, &DownloadChoosingView::onChoosingButton2Pressed);
    wire(*v->cancelButton_, &DownloadChoosingView::onCancelButtonPressed);
    return v;
}

void DownloadChoosingView::setTitle(const std::string& title) {
    if (titleLabel_) titleLabel_->setText(title);
}

void DownloadChoosingView::setContentForChoosingButton1(const std::string& title, bool enable) {
    if (!choosingButton1_) return;
    choosingButton1_->setTitle(title, control_state::Normal);
    choosingButton1_->setEnabled(enable);
}

void DownloadChoosingView::setContentForChoosingButton2(const std::string& title, bool enable) {
    if (!choosingButton2_) return;
    choosingButton2_->setTitle(title, control_state::Normal);
    choosingButton2_->setEnabled(enable);
}

void DownloadChoosingView::onChoosingButton1Pressed() {
    // The locked pointer keeps the delegate alive during the call, which dismisses the dialog;
    // with no delegate left the press has no effect.
    if (auto d = delegate()) d->choosingButton1Pressed(this);
}

void DownloadChoosingView::onChoosingButton2Pressed() {
    if (auto d = delegate()) d->choosingButton2Pressed(this);
}

void DownloadChoosingView::onCancelButtonPressed() {
    if (auto d = delegate()) d->cancelButtonPressed(this);
}

// ---- The controller ----

void DownloadChoosingViewController::loadView() {
    setView(makeClearView({0, 0, 350, 274}));
    downloadChoosingView_ = DownloadChoosingView::create(Rect{0, 0, 350, 274});
    downloadChoosingView_->setDelegate(
        std::static_pointer_cast<DownloadChoosingViewController>(selfPtr()));
    view()->addSubview(downloadChoosingView_);
    // A song set before the view existed has only been stored, and setting it again would be
    // ignored as the same song, so it is shown here.
    setDownloadChoosingViewInfoWithMediaInfo(downloadingObj_);
    orientation_ = 0;
}

// The song is kept, so a later loadView can fill the new view.
void DownloadChoosingViewController::viewDidUnload() { downloadChoosingView_.reset(); }

void DownloadChoosingViewController::viewWillAppear(bool) { reLayout(interfaceOrientation(), 0); }

void DownloadChoosingViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

// Only remembers the orientation; the dialog has the same frames in all of them.
void DownloadChoosingViewController::reLayout(int o, double) { orientation_ = o; }

void DownloadChoosingViewController::setDownloadingObj(const LvMediaInfoPtr& song) {
    if (!song || song == downloadingObj_) return;
    downloadingObj_ = song;
    setDownloadChoosingViewInfoWithMediaInfo(song);
}

void DownloadChoosingViewController::setDownloadChoosingViewInfoWithMediaInfo(const LvMediaInfoPtr& song) {
    if (!song || !downloadChoosingView_) return;
    auto& downloads = MusicDownloadManager::getInstance();
    const std::string id = song->musicId().value_or(std::string());
    downloadChoosingView_->setTitle(song->songName() + ".mp3");
    std::string standard = "标准品质";
    // An unknown size leaves the bare quality name; 3145728 bytes give "标准品质/3.00M".
    if (auto size = sizeTransfer(song->fileSize())) standard += "/" + *size;
    // Type 0 is the standard quality here, the same number choosingButton1Pressed hands to the
    // download.
    downloadChoosingView_->setContentForChoosingButton1(standard, !downloads.containsTask(id, 0));
    std::string high = "高品质";
    if (auto size = sizeTransfer(song->hqSize1())) high += "/" + *size;
    // hqType1 is both a flag and the download type: at 0 or less the button is disabled and the
    // manager is not asked.
    downloadChoosingView_->setContentForChoosingButton2(high, song->hqType1() > 0 && !downloads.containsTask(id, song->hqType1()));
}

std::optional<std::string> DownloadChoosingViewController::sizeTransfer(int64_t size) {
    if (size <= 0) return std::nullopt;
    char text[32];
    // The limit is 1025 * 1024, so 1048576 bytes still read "1024K" while 1049600 read "1.00M".
    // Both branches first cut to whole kilobytes: 5000000 bytes become 4882 and show as "4.77M".
    if (size < 1049600) std::snprintf(text, sizeof text, "%dK", int(size / 1024));
    else std::snprintf(text, sizeof text, "%.2fM", double(size / 1024) / 1024.0);
    return std::string(text);
}

void DownloadChoosingViewController::choosingButton1Pressed(DownloadChoosingView*) {
    if (auto app = LirvoPadAppDelegate::shareInstance()) app->doDownloadSong(downloadingObj_, 0, std::nullopt, -1);
    dismissModalViewControllerAnimated(true);
}

void DownloadChoosingViewController::choosingButton2Pressed(DownloadChoosingView*) {
    if (auto app = LirvoPadAppDelegate::shareInstance())
        app->doDownloadSong(downloadingObj_, downloadingObj_ ? downloadingObj_->hqType1() : 0, std::nullopt, -1);
    dismissModalViewControllerAnimated(true);
}

void DownloadChoosingViewController::cancelButtonPressed(DownloadChoosingView*) { dismissModalViewControllerAnimated(true); }
