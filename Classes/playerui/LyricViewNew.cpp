/*
 * Drives a scrolling lyric from a repeating timer: a tick asks the line store which line belongs
 * to the play engine's position, restyles the labels when that index changes and moves the content
 * so the current label stays at one height. A state number decides whether a tick shows lines, a
 * message or nothing. Labels, stored lines and the current and previous indexes run in parallel,
 * so they are filled, cleared and reset together. Build the view through the factory, and pass
 * through the searching state before laying out another song, because that step removes the old
 * labels and resets the indexes.
 */
#include "playerui/LyricViewNew.h"

#include <algorithm>
#include <cstdlib>

#include "kit/core/Utf16.h"
#include "kit/ui/Image.h"
#include "kit/ui/Window.h"

namespace {
// The observers match on these strings, so whoever posts them must use exactly the same spelling.
const char* const kBecomeActive = "MyBecomeActiveNotification";
const char* const kResignActive = "MyResignActiveNotification";
// The blank label after the last line lets the last lines scroll up to the current height.
constexpr double kBlankHeight = 140;
// The content is as high as the lines plus room above and below them.
constexpr double kContentWidth = 100, kContentRoom = 400;
constexpr double kFadeDuration = 0.3;

// Takes an unsigned char so that UTF-8 bytes from 0x80 up compare above the letters, whatever the
// signedness of plain char.
bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

LyricLabel::LyricLabel() : kit::Label(kit::Rect{0, 0, 668, 40}) {}

// These steps hand out the view's shared pointer, which does not exist while the constructor runs,
// so they have to follow make_shared.
std::shared_ptr<LyricViewNew> LyricViewNew::create(const kit::Rect& frame) {
    auto view = std::make_shared<LyricViewNew>(frame);
    view->setDelegate(view);
    view->startTimer();
    view->setStateLabel();
    view->observeActivity();
    return view;
}

// Leaves the state label and search button null. setLyricState and cleanLyric dereference both, so
// a view built directly needs setStateLabel() before either is called.
LyricViewNew::LyricViewNew(const kit::Rect& frame)
    : kit::ScrollView(frame),
      iFont1_(kit::Font::system(17)),
      iFont2_(kit::Font::system(26)),
      iNormalTextColor_(kit::Color::rgb255(47, 45, 45)),
      iCurrentTextColor_(kit::Color::white()) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

LyricViewNew::~LyricViewNew() = default;

void LyricViewNew::observeActivity() {
    // The handlers capture a weak pointer, so being registered does not keep the view alive; once
    // it is gone the lock gives null and the call is skipped.
    std::weak_ptr<View> weak = self();
    auto& center = kit::NotificationCenter::defaultCenter();
    becomeActiveObservation_ = center.addObserver(kBecomeActive, [weak](const kit::Notification& n) {
        if (auto v = std::static_pointer_cast<LyricViewNew>(weak.lock())) v->myBecomeActive(&n);
    });
    resignActiveObservation_ = center.addObserver(kResignActive, [weak](const kit::Notification& n) {
        if (auto v = std::static_pointer_cast<LyricViewNew>(weak.lock())) v->myResignActive(&n);
    });
}

// Builds the message and button once, both hidden. They are members because cleanLyric takes all
// subviews out and then adds these two back.
void LyricViewNew::setStateLabel() {
    const double w = width();
    iStateLabel_ = std::make_shared<LyricLabel>();
    iStateLabel_->setFrame({0, 220, w - 50, 40});
    iStateLabel_->setBackgroundColor(kit::Color::clear());
    iStateLabel_->setTextAlignment(kit::TextAlignment::Left);
    iStateLabel_->setLineBreakMode(kit::LineBreakMode::Clip);
    iStateLabel_->setNumberOfLines(0);
    iStateLabel_->setFont(kit::Font::system(22));
    iStateLabel_->setTextColor(kit::Color::white());
    iStateLabel_->setShadowColor(kit::Color::rgb255(39, 112, 172));
    iStateLabel_->setShadowOffset({0, 1});
    iStateLabel_->setText(kSearchingText);
    iStateLabel_->setHidden(true);
    addSubview(iStateLabel_);

    iSearchLyricBtnClear_ = kit::Button::create(kit::ButtonType::Custom);
    iSearchLyricBtnClear_->setFrame({(w - 240) * 0.5 - 35, 270, 164, 45});
    iSearchLyricBtnClear_->setBackgroundColor(kit::Color::clear());
    auto picture = kit::Image::named("lrc_search_text.png");
    iSearchLyricBtnClear_->setImage(picture, kit::control_state::Normal);
    iSearchLyricBtnClear_->setImage(picture, kit::control_state::Highlighted);
    iSearchLyricBtnClear_->setAccessibilityLabel("dcLyricViewNewiSearchLyricBtnClear");
    iSearchLyricBtnClear_->addTarget(std::static_pointer_cast<LyricViewNew>(self()), &LyricViewNew::searchLyric,
                                     kit::control_event::TouchUpInside);
    iSearchLyricBtnClear_->setHidden(true);
    addSubview(iSearchLyricBtnClear_);
    setContentOffset({0, 0});
}

void LyricViewNew::reLayout(int orientation) {
    using namespace kit::orientation;
    // Turning within the same class, such as from one landscape side to the other, changes nothing
    // here.
    if (!changesClass(orientation_, orientation)) return;
    orientation_ = orientation;
    const double w = width();
    // Only the width changes. Lines already split, or left whole, for the old width stay that way
    // until setLyricArray runs again.
    for (const auto& label : iLableArray_) {
        kit::Rect f = label->frame();
        f.size.width = w;
        label->setFrame(f);
        label->setNeedsDisplay();
    }
    if (isLandscape(orientation)) {
        iStateLabel_->setFrame({0, 210, w - 100, 80});
        iSearchLyricBtnClear_->setFrame({(w - 240) * 0.5 - 20, 260, 164, 45});
    } else if (isPortrait(orientation)) {
        iStateLabel_->setFrame({0, 300, w - 40, 80});
        iSearchLyricBtnClear_->setFrame({(w - 240) * 0.5, 350, 164, 45});
    }
}

void LyricViewNew::showStateText(const char* text, bool searchButton) {
    iStateLabel_->setText(text);
    iStateLabel_->setHidden(false);
    iSearchLyricBtnClear_->setHidden(!searchButton);
}

void LyricViewNew::setLyricState(int32_t state) {
    switch (state) {
        case kSearching:
            lyricState_ = state;
            // Has to come before showStateText, since cleanLyric hides the label that
            // showStateText reveals. It also empties iLyrics_, which lets a later kNoLyric get
            // past its check.
            cleanLyric();
            setContentSize({kContentWidth, width()});
            setContentOffset({0, 0});
            showStateText(kSearchingText, false);
            break;
        case kCandidates:
        case kLyricShown:
            lyricState_ = state;
            iStateLabel_->setHidden(true);
            iSearchLyricBtnClear_->setHidden(true);
            break;
        case kNoLyric:
            // A late or stray answer of no lyric never wipes a lyric on screen.
            if (!iLyrics_.empty()) break;
            lyricState_ = state;
            showStateText(kNoLyricText, true);
            setContentSize({kContentWidth, width()});
            setContentOffset({0, 0});
            break;
        default: lyricState_ = state; break;
    }
}

std::pair<std::string, std::string> LyricViewNew::splitLine(const std::string& text) {
    // The characters with where each starts in bytes and in UTF-16 units; an invalid byte is a
    // character of one unit, a four-byte character takes two units.
    struct Char {
        size_t byte, unit;
    };
    std::vector<Char> chars;
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        // Counting at least one byte keeps the loop moving forward when the byte at i starts no
        // valid character.
        const size_t bytes = std::max<size_t>(1, kit::utf8CharBytes(text, i));
        chars.push_back({i, units});
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    // The character standing on unit units / 2 (the one it falls inside, for a pair).
    size_t k = 0;
    while (k + 1 < chars.size() && chars[k + 1].unit <= units / 2) ++k;
    // Testing the first byte is enough: in UTF-8 the bytes of a multi-byte character are 0x80 or
    // higher, so none passes as an ASCII letter.
    auto letter = [&](size_t c) { return c < chars.size() && isAsciiLetter(static_cast<unsigned char>(text[chars[c].byte])); };
    // Past the last character this gives the text's length, where substr is still valid and
    // returns an empty string. That covers empty text and a tail of nothing but spaces.
    auto byteAt = [&](size_t c) { return c < chars.size() ? chars[c].byte : text.size(); };
    // Walks back to the character before the word. "abcd efghij" has 11 units, so k starts at 5 on
    // the "e", steps back to the space at 4, and the halves become "abcd" and "efghij". A
    // character there that is not a space goes with the second half. The walk ends at 0 at the
    // latest, leaving the first half empty.
    if (letter(k))
        while (k > 0 && letter(k)) --k;
    std::string first = text.substr(0, byteAt(k));
    while (k < chars.size() && text[chars[k].byte] == ' ') ++k;
    return {std::move(first), text.substr(byteAt(k))};
}

void LyricViewNew::setLyricArray(const std::vector<LyricEntry>* lines, int32_t offset) {
    // Measured below in the large font, because each line is drawn in it once it becomes current.
    // A view 668 points wide takes lines up to 608 points whole.
    const double fits = width() - kSplitMargin;
    std::vector<LyricEntry> copies;
    auto copy = [&copies](const LyricEntry& from, int32_t index, const std::string& text) {
        LyricEntry e;
        e.SetText(text.c_str());
        e.time = from.time;
        e.index = index;
        copies.push_back(std::move(e));
    };
    if (lines) {
        for (size_t i = 0; i < lines->size(); ++i) {
            const LyricEntry& line = (*lines)[i];
            const int32_t index = static_cast<int32_t>(i);
            if (kit::text::sizeOf(line.text, iFont2_).width <= fits) {
                copy(line, index, line.text);
                continue;
            }
            // Split once; the halves are not measured again.
            auto [first, second] = splitLine(line.text);
            // Both halves keep the time and the index of their source line. The index becomes the
            // label's tag, by which sameLine finds the two halves again.
            copy(line, index, first);
            copy(line, index, second);
        }
    }
    // A null list arrives here as no copies and so empties the store. New labels start in the
    // normal look, and showLyric styles the current one only if iPreEntry_ differs from
    // iCurEntry_; cleanLyric and retCurrentEntry set iPreEntry_ to -1 for that.
    iLyrics_.take(std::move(copies), offset);
    layoutLyric();
    // Jumps without animation, so the new lines do not slide in from the old offset.
    scrollUpLine(false);
    showLyric();
}

// Puts label j at y 245 + 40 j, in step with iLyrics_[j]; ten lines give a content height of 800.
void LyricViewNew::layoutLyric() {
    // Labels of an earlier layout stay in the view until the clean that comes with searching.
    iLableArray_.clear();
    const double w = width();
    const size_t n = iLyrics_.size();
    for (size_t j = 0; j < n; ++j) {
        auto label = std::make_shared<LyricLabel>();
        label->setFont(iFont1_);
        label->setText(iLyrics_[j].text);
        label->setBackgroundColor(kit::Color::clear());
        label->setTextAlignment(kit::TextAlignment::Left);
        label->setLineBreakMode(kit::LineBreakMode::WordWrap);
        label->setTextColor(iNormalTextColor_);
        label->setTag(iLyrics_[j].index);
        label->setFrame({0, kFirstLineY + kLineHeight * double(j), w, kLineHeight});
        iLableArray_.push_back(label);
        addSubview(label);
    }
    // This goes in last, so iLableArray_ holds one entry more than iLyrics_, and hasLabel is true
    // for that index too.
    auto blank = std::make_shared<LyricLabel>();
    blank->setBackgroundColor(kit::Color::clear());
    blank->setFrame({0, kFirstLineY + kLineHeight * double(n + 1), w, kBlankHeight});
    iLableArray_.push_back(blank);
    addSubview(blank);
    setContentSize({kContentWidth, kLineHeight * double(n) + kContentRoom});
}

// The index goes back to 0 first because currentLine gives up on an index the lines do not have.
// The -1 means no line is styled yet, so the next showLyric styles one.
void LyricViewNew::retCurrentEntry() {
    iPreEntry_ = -1;
    iCurEntry_ = 0;
    currentLine();
}

void LyricViewNew::removeSubviews() {
    // Works on a copy, since each removal changes the view's own list of subviews.
    std::vector<kit::ViewPtr> all = subviews();
    for (const auto& v : all) v->removeFromSuperview();
}

void LyricViewNew::cleanLyric() {
    removeSubviews();
    iStateLabel_->setHidden(true);
    iStateLabel_->setText(kSearchingText);
    addSubview(iStateLabel_);
    iSearchLyricBtnClear_->setHidden(true);
    addSubview(iSearchLyricBtnClear_);
    iLableArray_.clear();
    iLyrics_.clear();
    iPreEntry_ = -1;
    iCurEntry_ = 0;
    currentLine();
    // Arms the single jump back to the top that checkLyric makes for the next lyric.
    iAdjust_ = true;
}

void LyricViewNew::checkLyric(kit::Timer&) {
    // An idle engine hides the message only when no state has been set; the other states go on to
    // the switch below.
    if (LyricLines::engineIdle() && lyricState_ == kNothing) {
        iStateLabel_->setHidden(true);
        iSearchLyricBtnClear_->setHidden(true);
        return;
    }
    switch (lyricState_) {
        case kNoLyric:
            showStateText(kNoLyricText, true);
            setContentSize({kContentWidth, width()});
            setContentOffset({0, 0});
            break;
        case kLyricShown:
            // Runs before showLyric, while iCurEntry_ is still the previous tick's line. The flag
            // is cleared only when the jump is made, so it happens at most once per cleanLyric.
            if (iAdjust_ && iCurEntry_ == 0 && contentOffset().y > kAdjustDistance) {
                setContentOffset({0, 0});
                iAdjust_ = false;
            }
            showLyric();
            // Each call raises the count, so at 0.1 s a tick the resets stop after about one
            // second of showing lines.
            if (iCheckFontCnt_ < kFontResets) setLyricNormalFont();
            break;
        case kSearching: showStateText(kSearchingText, false); break;
        default: break;
    }
}

void LyricViewNew::currentLine() {
    if (iLyrics_.empty() || !iLyrics_.has(iCurEntry_)) return;
    iCurEntry_ = iLyrics_.currentLine(iCurEntry_, LyricLines::enginePositionMs());
}

// A tag holds the index of the source line, so two neighbouring labels with equal tags are the
// halves of one split line.
bool LyricViewNew::sameLine(int64_t i, int64_t j) const {
    return hasLabel(i) && hasLabel(j) && iLableArray_[size_t(i)]->tag() == iLableArray_[size_t(j)]->tag();
}

void LyricViewNew::styleNormal(LyricLabel& label) {
    label.setTextColor(iNormalTextColor_);
    label.setFont(iFont1_);
}

void LyricViewNew::styleCurrent(LyricLabel& label) {
    label.setFont(iFont2_);
    label.setTextColor(iCurrentTextColor_);
}

// Moves the highlight from iPreEntry_ to iCurEntry_. The old line is set back before the new one
// is styled, and that order matters within a split line: going from half 4 to half 5 first makes 4
// normal, then the partner check makes it current again alongside 5.
void LyricViewNew::showLyric() {
    if (LyricLines::engineIdle()) {
        iStateLabel_->setHidden(true);
        iSearchLyricBtnClear_->setHidden(true);
        return;
    }
    currentLine();
    const int64_t c = iCurEntry_, p = iPreEntry_;
    // A jump (a seek) leaves no other line looking current.
    if (p >= 0 && std::abs(c - p) > 1) {
        for (size_t i = 0; i < iLableArray_.size(); ++i)
            if (int64_t(i) != c) styleNormal(*iLableArray_[i]);
        scrollUpLine(true);
    }
    // While the line stays the same nothing is scrolled, so a tick does not pull the view away
    // from where the user dragged it.
    if (c == p) return;
    if (!iLableArray_.empty()) {
        if (c >= 1 && hasLabel(c) && hasLabel(p)) {
            styleNormal(*iLableArray_[size_t(p)]);
            if (p - 1 >= 1 && sameLine(p - 1, p)) styleNormal(*iLableArray_[size_t(p - 1)]);
        }
        if (hasLabel(c)) styleCurrent(*iLableArray_[size_t(c)]);
        // Both halves of a split line together (a first half at 0 is never a partner).
        if (sameLine(c + 1, c)) styleCurrent(*iLableArray_[size_t(c + 1)]);
        if (c - 1 >= 1 && sameLine(c - 1, c)) styleCurrent(*iLableArray_[size_t(c - 1)]);
        scrollUpLine(true);
    }
    iPreEntry_ = iCurEntry_;
}

void LyricViewNew::scrollUpLine(bool animated) { setContentOffset({0, kLineHeight * iCurEntry_}, animated); }

void LyricViewNew::scrollToCurrentLyric(kit::Timer*) {
    // The timer that led here has done its work; dropping it makes isRecentring() false again.
    cancelRecentring();
    scrollUpLine(true);
}

void LyricViewNew::setLyricNormalFont() {
    for (size_t i = 0; i < iLableArray_.size(); ++i)
        if (int64_t(i) != iCurEntry_) styleNormal(*iLableArray_[i]);
    ++iCheckFontCnt_;
}

// Only announces the wish to search; the view's state stays as it is until setLyricState is
// called.
void LyricViewNew::searchLyric(kit::Button*) { kit::NotificationCenter::defaultCenter().post(kSearchLyricByUser); }

void LyricViewNew::cancelRecentring() {
    if (!iDelayTimer_) return;
    iDelayTimer_->invalidate();
    iDelayTimer_.reset();
}

void LyricViewNew::startRecentring() {
    // Dropping an earlier wait leaves at most one return pending and counts the delay from the
    // latest scroll.
    cancelRecentring();
    auto self = std::static_pointer_cast<LyricViewNew>(this->self());
    // The callback uses a raw pointer, which relies on self being handed to the timer as well to
    // keep the view alive while the return is pending.
    iDelayTimer_ = kit::Timer::schedule(
        kRecentreDelay, false, [raw = self.get()](kit::Timer& t) { raw->scrollToCurrentLyric(&t); }, self);
}

void LyricViewNew::scrollViewDidEndDragging(kit::ScrollView&, bool willDecelerate) {
    // If the content is still gliding, the wait starts from scrollViewDidEndDecelerating instead.
    if (!willDecelerate) startRecentring();
}

void LyricViewNew::scrollViewWillBeginDecelerating(kit::ScrollView&) { cancelRecentring(); }

void LyricViewNew::scrollViewDidEndDecelerating(kit::ScrollView&) { startRecentring(); }

void LyricViewNew::startTimer() {
    // Both create and myBecomeActive come through here; without this check a second timer would
    // replace the first, and stopTimer could no longer reach the old one.
    if (iTimer_) return;
    iTimer_ = kit::Timer::schedule(kTick, true, std::static_pointer_cast<LyricViewNew>(self()), &LyricViewNew::checkLyric);
}

// Ends both timers, since either one holds the view. Calling it again does no harm, but a later
// become-active notification starts the tick again if the view still exists.
void LyricViewNew::stopTimer() {
    if (iTimer_) {
        iTimer_->invalidate();
        iTimer_.reset();
    }
    cancelRecentring();
}

void LyricViewNew::myBecomeActive(const kit::Notification*) { startTimer(); }

void LyricViewNew::myResignActive(const kit::Notification*) { stopTimer(); }

// Changes opacity alone; the ticks and the scrolling go on at any alpha.
void LyricViewNew::fadeIn() {
    animate(kFadeDuration, [this] { setAlpha(1.0); });
}

void LyricViewNew::fadeOut() {
    animate(kFadeDuration, [this] { setAlpha(0.0); });
}
