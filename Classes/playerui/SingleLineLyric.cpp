/*
 * Shows a song's lyric as a strip in which three row labels trade places, with a fourth label for
 * the searching and no-lyric texts. A one-shot timer fires when the current line is due to end;
 * checkLyric then looks at the engine, moves the rows and plans the next look. When nothing can
 * move, the strip dozes without a timer until a new state, a seek or a player change wakes it.
 * iCurEntry_ is the line now due and iPreEntry_ the one last shown; a difference between them
 * starts a slide. Strips come from create(), since the constructor starts neither timer nor
 * observers.
 */
#include "playerui/SingleLineLyric.h"

#include <algorithm>

#include "kit/core/Clock.h"
#include "kit/ui/Window.h"
#include "player/LvBasicAudioPlayer.h"
#include "player/LvPlayEngine.h"

namespace {
const char* const kBecomeActive = "MyBecomeActiveNotification";
const char* const kResignActive = "MyResignActiveNotification";
// Where a leaving row goes: above the strip's visible area.
constexpr double kLeavingY = -30;
// A row climbs from 40 to 20 to 0 and leaves at -30, then goes back to 40 while hidden.
constexpr double kNextY = 20, kWaitingY = 40;
}  // namespace

LyricSingleLabel::LyricSingleLabel() : kit::Label(kit::Rect{0, 0, 1024, 60}) {}

std::shared_ptr<SingleLineLyric> SingleLineLyric::create(const kit::Rect& frame) {
    auto strip = std::make_shared<SingleLineLyric>(frame);
    // These steps hand out shared or weak pointers to the strip, so they need an object that
    // already has an owner and can't move into the constructor.
    strip->setDelegate(strip);
    strip->startTimer();
    strip->observeActivity();
    return strip;
}

SingleLineLyric::SingleLineLyric(const kit::Rect& frame)
    : kit::ScrollView(frame),
      iFont1_(kit::Font::system(16)),
      iFont2_(kit::Font::system(13)),
      iNormalTextColor_(kit::Color::rgb255(111, 108, 103)),
      iCurrentTextColor_(kit::Color::rgb255(75, 75, 72)) {
    setBackgroundColor(kit::Color::clear());
    double w;
    if (kit::kScreenWidth < 1000) {
        orientation_ = kit::orientation::PortraitUpsideDown;
        w = kPortraitWidth;
    } else {
        orientation_ = kit::orientation::LandscapeLeft;
        w = frame.size.width;
    }
    // Reads orientation_ through rowWidth(), so it has to come after the choice above.
    setStateLabel();
    iCurrentLyric_ = makeRow({0, 0, w, kRowHeight}, iFont1_, iCurrentTextColor_);
    iCurrentLyric_->setIIndex(LyricSingleLabel::kCurrent);
    iCurrentLyric2_ = makeRow({0, kNextY, w, kRowHeight}, iFont2_, iNormalTextColor_);
    iCurrentLyric2_->setIIndex(LyricSingleLabel::kNext);
    iCurrentLyric3_ = makeRow({0, kWaitingY, w, kRowHeight}, iFont2_, iNormalTextColor_);
    iCurrentLyric3_->setIIndex(LyricSingleLabel::kWaiting);
    iCurrentLyric3_->setHidden(true);
}

SingleLineLyric::~SingleLineLyric() = default;

void SingleLineLyric::observeActivity() {
    // The observers hold the strip weakly: they don't keep it alive, and a notification that comes
    // too late finds nothing to call.
    std::weak_ptr<View> weak = self();
    auto& center = kit::NotificationCenter::defaultCenter();
    becomeActiveObservation_ = center.addObserver(kBecomeActive, [weak](const kit::Notification& n) {
        if (auto s = std::static_pointer_cast<SingleLineLyric>(weak.lock())) s->myBecomeActive(&n);
    });
    resignActiveObservation_ = center.addObserver(kResignActive, [weak](const kit::Notification& n) {
        if (auto s = std::static_pointer_cast<SingleLineLyric>(weak.lock())) s->myResignActive(&n);
    });
    // A paused strip has no timer running, so without this nothing would notice that the song goes
    // on.
    playerStateObservation_ = center.addObserver(kASStatusChangedNotification, [weak](const kit::Notification&) {
        if (auto s = std::static_pointer_cast<SingleLineLyric>(weak.lock())) s->wake();
    });
}

double SingleLineLyric::rowWidth() const {
    return kit::orientation::isPortrait(orientation_) ? kPortraitWidth : kLandscapeWidth;
}

std::shared_ptr<LyricSingleLabel> SingleLineLyric::makeRow(const kit::Rect& frame, const kit::Font& font,
                                                           const kit::Color& color) {
    auto row = std::make_shared<LyricSingleLabel>();
    row->setFrame(frame);
    row->setBackgroundColor(kit::Color::clear());
    row->setTextAlignment(kit::TextAlignment::Center);
    row->setLineBreakMode(kit::LineBreakMode::Clip);
    row->setNumberOfLines(0);
    row->setFont(font);
    row->setTextColor(color);
    row->setShadowColor(kit::Color::white());
    row->setShadowOffset({0, 1});
    addSubview(row);
    return row;
}

void SingleLineLyric::setStateLabel() {
    iStateLabel_ = makeRow({0, 10, rowWidth(), kRowHeight}, iFont1_, iCurrentTextColor_);
    iStateLabel_->setText(kSearchingText);
    iStateLabel_->setHidden(true);
}

void SingleLineLyric::reLayout(int orientation) {
    using namespace kit::orientation;
    const bool turned = (isPortrait(orientation_) && isLandscape(orientation)) ||
                        (isLandscape(orientation_) && isPortrait(orientation));
    // Only a change between portrait and landscape matters, as the row width depends on nothing
    // else; a turn from one landscape to the other returns here. An orientation_ that isn't valid
    // yet accepts whatever comes.
    if (isValid(orientation_) && !turned) return;
    orientation_ = orientation;
    const double w = isLandscape(orientation) ? kLandscapeWidth : kPortraitWidth;
    for (const auto& label : {iStateLabel_, iCurrentLyric_, iCurrentLyric2_, iCurrentLyric3_}) {
        kit::Rect f = label->frame();
        f.size.width = w;
        label->setFrame(f);
        label->setNeedsDisplay();
    }
}

void SingleLineLyric::setSingleLyricState(int32_t state) {
    // The look asked for here comes a tick later, so it already sees the new state.
    wake();
    singleLyricState_ = state;
    switch (state) {
        case kNothing:
            cleanLyric();
            iStateLabel_->setHidden(true);
            break;
        case kSearching:
            // Has to come before the label is set up, since cleanLyric hides it.
            cleanLyric();
            iStateLabel_->setText(kSearchingText);
            iStateLabel_->setHidden(false);
            break;
        case kLinesShown: iStateLabel_->setHidden(true); break;
        case kNoLyric:
            cleanLyric();
            iStateLabel_->setText(kNoLyricText);
            iStateLabel_->setHidden(false);
            break;
        default: break;
    }
}

// `line` must exist in iLyrics_: callers check the count or has() first.
void SingleLineLyric::place(LyricSingleLabel& row, size_t line, double y, double width, int32_t role) {
    // The row waiting below the strip shows nothing: hidden, its changes cost no frame.
    const bool waiting = role == LyricSingleLabel::kWaiting;
    if (waiting) row.setHidden(true);
    row.setText(iLyrics_[line].text);
    row.setFrame({0, y, width, kRowHeight});
    row.setIIndex(role);
    if (!waiting) row.setHidden(false);
}

void SingleLineLyric::setLyricArray(const std::vector<LyricEntry>* lines, int32_t offset) {
    iLyrics_.assign(lines, offset);
    iPreEntry_ = 0;
    iCurEntry_ = 0;
    const double w = rowWidth();
    if (iLyrics_.size() >= 1) place(*iCurrentLyric_, 0, 0, w, LyricSingleLabel::kCurrent);
    if (iLyrics_.size() >= 2) place(*iCurrentLyric2_, 1, kNextY, w, LyricSingleLabel::kNext);
    if (iLyrics_.size() >= 3) place(*iCurrentLyric3_, 2, kWaitingY, w, LyricSingleLabel::kWaiting);
    for (const auto& row : rows()) addSubview(row);
    // Lines that arrive after the application came back in another state must still move.
    if (active_) startTimer();
    showLyric();
}

void SingleLineLyric::adjustCurrentLyric() {
    currentLine();
    resetLyricLabel();
    showLyric();
    // Called after a seek: the line due next is another one.
    wake();
}

void SingleLineLyric::removeSubviews() {
    // A copy, since each removal changes the view's own list. The labels live on through their
    // members.
    std::vector<kit::ViewPtr> all = subviews();
    for (const auto& v : all) v->removeFromSuperview();
}

void SingleLineLyric::cleanLyric() {
    removeSubviews();
    iLyrics_.clear();
    iPreEntry_ = -1;
    iCurEntry_ = 0;
    iStateLabel_->setHidden(true);
    // removeSubviews took the state label off too, so it is put back; the rows stay off until
    // setLyricArray adds them.
    addSubview(iStateLabel_);
}

// iTimer_ has to be emptied before the next look is planned: lookIn() keeps a pending timer that
// is due earlier than the new one, and the fired timer would pass for that, so no further look
// would come. `spent` keeps the timer object until the method ends.
void SingleLineLyric::checkLyric(kit::Timer&) {
    // The look is a one-shot: it is spent once it fires.
    const auto spent = std::move(iTimer_);
    lookAtEngine();
    // Runs second because the look may have changed the state and the current line, which decide
    // the next delay.
    scheduleNextLook();
}

void SingleLineLyric::scheduleNextLook() {
    // Only a playing song moves the picture on its own, and only when it reaches the next line;
    // anything else that changes it (lines, a state, the player's state, a seek) wakes the strip.
    const bool moving =
        !LyricLines::engineIdle() && LvPlayEngine::sharePlayEngine()->getPlaybackState() != kStatePaused;
    const int64_t endsMs = iLyrics_.currentLineEnds(iCurEntry_);
    if (!moving || singleLyricState_ != kLinesShown || endsMs == LyricLines::kEndOfSong) {
        doze();
        return;
    }
    // A line that ends at 15000 ms with the song at 12500 ms leaves 2500 ms, so the next look is
    // in 2.5 seconds. A line already past its end gives a negative number and falls back to kTick.
    const int64_t dueMs = endsMs - LyricLines::enginePositionMs();
    // Not sooner than a tick: a stalled position (buffering) must not spin the loop.
    lookIn(std::max(kTick, double(dueMs) / 1000.0));
}

void SingleLineLyric::lookAtEngine() {
    if (LyricLines::engineIdle() && singleLyricState_ == kNothing) {
        iStateLabel_->setHidden(true);
        return;
    }
    switch (singleLyricState_) {
        case kNothing: iStateLabel_->setHidden(true); break;
        case kSearching:
        case kNoLyric: iStateLabel_->setHidden(false); break;
        case kLinesShown:
            iStateLabel_->setHidden(true);
            showLyric();
            break;
        default: break;
    }
    // Having lines is enough to reach kLinesShown: setLyricArray doesn't set the state, the next
    // look does.
    if (!iLyrics_.empty()) {
        singleLyricState_ = kLinesShown;
        iStateLabel_->setHidden(true);
    }
}

void SingleLineLyric::currentLine() {
    if (iLyrics_.empty() || !iLyrics_.has(iCurEntry_)) return;
    iCurEntry_ = iLyrics_.currentLine(iCurEntry_, LyricLines::enginePositionMs());
}

void SingleLineLyric::showLyric() {
    if (LyricLines::engineIdle()) {
        iStateLabel_->setHidden(true);
        return;
    }
    currentLine();
    if (iCurEntry_ == 0) resetLyricLabel();
    if (iCurEntry_ == iPreEntry_) return;
    if (iSweepTimer_) {
        iSweepTimer_->invalidate();
        iSweepTimer_.reset();
    }
    // One place per change, however far the line moved: the leaving row is the current one and
    // the other two follow it in the rotation.
    const auto cycle = rows();
    // Rows are found by role, not by member, because the roles rotate. If row 1 is current, it
    // leaves, row (1 + 1) % 3 = 2 comes in and row (1 + 2) % 3 = 0 becomes the next.
    for (size_t i = 0; i < cycle.size(); ++i) {
        if (cycle[i]->iIndex() != LyricSingleLabel::kCurrent) continue;
        slideOut(cycle[i], cycle[(i + 1) % 3], cycle[(i + 2) % 3]);
        break;
    }
    iPreEntry_ = iCurEntry_;
}

void SingleLineLyric::styleCurrent(LyricSingleLabel& row) {
    row.setFont(iFont1_);
    row.setTextColor(iCurrentTextColor_);
}

void SingleLineLyric::styleOther(LyricSingleLabel& row) {
    row.setFont(iFont2_);
    row.setTextColor(iNormalTextColor_);
}

void SingleLineLyric::slideOut(const std::shared_ptr<LyricSingleLabel>& leaving,
                               const std::shared_ptr<LyricSingleLabel>& incoming,
                               const std::shared_ptr<LyricSingleLabel>& next) {
    const double w = frame().size.width;
    std::weak_ptr<View> weak = self();
    next->setHidden(false);
    // The first block takes the locals by reference, so it must run before slideOut returns. The
    // completion belongs to the end of the slide and therefore holds just a weak pointer.
    animate(
        kSlideDuration,
        [&] {
            leaving->setFrame({0, kLeavingY, w, kRowHeight});
            leaving->setIIndex(LyricSingleLabel::kLeaving);
            incoming->setFrame({0, 0, w, kRowHeight});
            incoming->setIIndex(LyricSingleLabel::kCurrent);
            styleCurrent(*incoming);
            next->setFrame({0, kNextY, w, kRowHeight});
            next->setIIndex(LyricSingleLabel::kNext);
        },
        [weak](bool) {
            if (auto s = std::static_pointer_cast<SingleLineLyric>(weak.lock())) s->afterSlideOut();
        });
}

// Restyling waits for the end of the slide, when the row that left is out of sight.
void SingleLineLyric::afterSlideOut() {
    for (const auto& row : rows()) setLyricLabelText(*row);
}

void SingleLineLyric::setLyricLabelText(LyricSingleLabel& row) {
    if (row.iIndex() == LyricSingleLabel::kLeaving) {
        // Hidden first, so the jump from above the strip to below it isn't seen.
        row.setHidden(true);
        row.setFrame({0, kWaitingY, frame().size.width, kRowHeight});
        row.setIIndex(LyricSingleLabel::kWaiting);
        styleOther(row);
        const int64_t ahead = int64_t(iCurEntry_) + 2;
        row.setText(iLyrics_.has(ahead) ? iLyrics_[size_t(ahead)].text : std::string());
    } else if (row.iIndex() == LyricSingleLabel::kNext) {
        styleOther(row);
    }
}

void SingleLineLyric::resetLyricLabel() {
    const int64_t c = iCurEntry_;
    const double w = rowWidth();
    struct Slot {
        LyricSingleLabel& row;
        int64_t line;
        double y;
        int32_t role;
        bool current;
    };
    for (const Slot& s : {Slot{*iCurrentLyric_, c, 0, LyricSingleLabel::kCurrent, true},
                          Slot{*iCurrentLyric2_, c + 1, kNextY, LyricSingleLabel::kNext, false},
                          Slot{*iCurrentLyric3_, c + 2, kWaitingY, LyricSingleLabel::kWaiting, false}}) {
        if (!iLyrics_.has(s.line)) {
            s.row.setText("");
            continue;
        }
        place(s.row, size_t(s.line), s.y, w, s.role);
        if (s.current) styleCurrent(s.row);
        else styleOther(s.row);
    }
}

void SingleLineLyric::startTimer() { lookIn(kTick); }

void SingleLineLyric::lookIn(double delay) {
    dozing_ = false;
    // The earlier look wins: with one due in 0.2 seconds, a request for 2 seconds changes nothing,
    // since checkLyric plans again after that look. The other way round, the pending timer is
    // replaced.
    if (iTimer_ && iTimer_->fireTime() <= kit::Clock::now() + delay) return;
    if (iTimer_) iTimer_->invalidate();
    iTimer_ = kit::Timer::schedule(delay, false, std::static_pointer_cast<SingleLineLyric>(self()),
                                   &SingleLineLyric::checkLyric);
}

void SingleLineLyric::stopTimer() {
    dozing_ = false;
    if (!iTimer_) return;
    iTimer_->invalidate();
    iTimer_.reset();
}

void SingleLineLyric::doze() {
    // In this order, because stopTimer clears dozing_. The flag tells a strip that waits to be
    // woken from one that was stopped.
    stopTimer();
    dozing_ = true;
}

void SingleLineLyric::wake() {
    if (isTicking()) lookIn(kTick);
}

void SingleLineLyric::myBecomeActive(const kit::Notification*) {
    active_ = true;
    if (singleLyricState_ == kLinesShown) startTimer();
}

void SingleLineLyric::myResignActive(const kit::Notification*) {
    // Also keeps setLyricArray from starting a timer while the application is inactive.
    active_ = false;
    stopTimer();
}

void SingleLineLyric::fadeIn() {
    animate(0.3, [this] { setAlpha(1.0); });
}

void SingleLineLyric::fadeOut() {
    animate(0.3, [this] { setAlpha(0.0); });
}

void SingleLineLyric::scrollToCurrentLyric(bool animated) {
    setContentOffset({0, 50.0 * iCurEntry_}, animated);
}
