/*
 * Shows a radio dial: a strip of channel labels that slides under a fixed cursor, and turns the
 * chosen channel into a song list for the play engine. A drag or tap sets the highlighted label,
 * rollToRect slides the strip until that label rests in the middle, and rollComplete then recycles
 * labels from one end to the other so the dial has no end. A delayed selectCompleted asks for the
 * channel's first page, and the reply comes back as a notification and reaches the engine through
 * takeSongs. _labelArray and _dataIndexArray run in parallel, one channel index per label, and
 * must be changed together. The channel's label text doubles as the engine's list title, which is
 * how a reply is matched to the list still held.
 */
#include "playerui/CycleViewController.h"

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "kit/core/Timer.h"
#include "kit/ui/ImageView.h"
#include "player/LvPlayEngine.h"
#include "protocol/FacadeRequest.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "shell/OrientationLayout.h"
#include "shell/ToastView.h"

namespace {
// Names the delayed selection both where rollComplete schedules it and where touchesBegan cancels
// it, so the two uses must stay the same string.
constexpr const char* kSelectCompletedSelector = "selectCompleted";
constexpr const char* kUnknownListTitle = "未知列表";
// Added to a channel's name for display and cut off again in setDataArray to find the channel from
// a list title, so "98.1" is shown as "98.1MHZ".
constexpr const char* kChannelSuffix = "MHZ";
constexpr int32_t kPausedState = 9;
}  // namespace

CycleViewController::CycleViewController()
    : _normalFont(kit::Font::system(16)),
      _hlFont(kit::Font::system(24)),
      _normalColor(kit::Color::white(1.0, 0.6)),
      _hlColor(kit::Color::white(1.0, 1.0)) {}

CycleViewController::~CycleViewController() {
    unregisterNotification();
    // Takes the raw pointer because no shared owner is left at this point.
    kit::cancelPerforms(this);
}

std::shared_ptr<CycleViewController> CycleViewController::self() {
    return std::static_pointer_cast<CycleViewController>(selfPtr());
}

// ---- Building and layout ----

void CycleViewController::loadView() {
    auto v = kit::View::make(kit::Rect{92, 0, 840, 73});
    v->setBackgroundColor(kit::Color::clear());
    v->setClipsToBounds(true);
    setView(v);

    auto bg = std::make_shared<kit::ImageView>(kit::Rect{81, 0, 655, 71});
    bg->setTag(kBackgroundTag);
    bg->setImage(pictureByPath("full_radio_bg"));
    v->addSubview(bg);

    // Lies wider than the dial and starts left of it, so spare labels wait on both sides; v clips
    // what sticks out.
    _originCycleRect = {-480, 0, 1800, kLabelHeight};
    _cycleView = kit::View::make(_originCycleRect);
    _cycleView->setBackgroundColor(kit::Color::clear());
    v->addSubview(_cycleView);

    auto cursor = std::make_shared<kit::ImageView>(kit::Rect{410, 38, 100, 1});
    cursor->setTag(kCursorTag);
    cursor->setImage(pictureByPath("full_radio_cursor"));
    v->addSubview(cursor);
    // Kept in the dial's coordinates, the same ones frameInDial gives for labels, so touchesMoved
    // can compare the two directly.
    _cursorPoint = cursor->center();

    // Fifteen labels with the active one at 7 leave seven on each side. Both values, and
    // _cycleView, must be set before the labels are built below.
    _labelCount = 15;
    _defaultActiveIndex = 7;
    resetMainViewWithDataArray();
    _orientation = 0;
}

void CycleViewController::viewDidLoad() {
    registerNotification();
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    std::weak_ptr<CycleViewController> weak = self();
    tap->addTarget([weak](kit::GestureRecognizer& g) {
        if (auto me = weak.lock()) me->handleSingleTap(g);
    });
    view()->addGestureRecognizer(tap);
}

void CycleViewController::viewWillAppear(bool) { reLayout(interfaceOrientation(), 0); }

void CycleViewController::viewDidUnload() { unregisterNotification(); }

void CycleViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

// Only the strip, background and cursor get new frames; the labels are placed relative to the
// strip and move with it. Putting the strip at its origin also undoes any drag offset.
void CycleViewController::reLayout(int o, double) {
    if (orientationClassChanges(_orientation, o)) {
        const bool portrait = kit::orientation::isPortrait(o);
        auto v = view();
        v->setFrame(portrait ? kit::Rect{84, 0, 600, 71} : kit::Rect{92, 0, 840, 71});
        if (auto* bg = v->viewWithTag(kBackgroundTag)) bg->setFrame({0, 0, portrait ? 600.0 : 840.0, 71});
        _originCycleRect = portrait ? kit::Rect{-600, 0, 1800, kLabelHeight} : kit::Rect{-480, 0, 1800, kLabelHeight};
        _cycleView->setFrame(_originCycleRect);
        if (auto* cursor = v->viewWithTag(kCursorTag)) {
            cursor->setFrame(portrait ? kit::Rect{245, 36, 110, 4} : kit::Rect{365, 36, 110, 4});
            // Must follow the frame change: the centre x is 245 + 55 = 300 in portrait and 365 +
            // 55 = 420 in landscape, and a stale point would highlight the wrong label.
            _cursorPoint = cursor->center();
        }
    }
    _orientation = o;
}

// ---- The channel list and the labels ----

void CycleViewController::setDataArray(const std::shared_ptr<std::vector<LvMediaInfoPtr>>& array,
                                       const std::optional<std::string>& activeString, int32_t) {
    if (array == _dataArray) return;
    // The vector is copied while the channel objects stay shared, so a caller that later inserts
    // or removes entries does not shift the indices kept here.
    _dataArray = array ? std::make_shared<std::vector<LvMediaInfoPtr>>(*array) : nullptr;
    // Counts the first page as already taken: the next request starts at kPageSize, and takeSongs
    // appends its songs instead of replacing the list.
    _requestPage = 1;
    const std::string suffix = kChannelSuffix;
    if (!_dataArray || !activeString || activeString->size() < suffix.size() ||
        activeString->compare(activeString->size() - suffix.size(), suffix.size(), suffix) != 0)
        return;
    // For "98.1MHZ" this leaves "98.1", which is compared with the plain channel names. Without a
    // match _activeIndex keeps its earlier value. The labels are not touched here;
    // resetMainViewWithDataArray builds them from the result.
    const std::string name = activeString->substr(0, activeString->size() - suffix.size());
    for (size_t i = 0; i < _dataArray->size(); ++i) {
        const auto& channel = (*_dataArray)[i];
        if (channel && channel->songName() == name) {
            _activeIndex = static_cast<int32_t>(i);
            return;
        }
    }
}

int32_t CycleViewController::makeIndexValidinDataArray(int32_t index) const {
    const auto count = _dataArray ? static_cast<int32_t>(_dataArray->size()) : 0;
    if (count == 0) return index;
    // The remainder, not repeated additions: the same index however far out it lies.
    int32_t r = index % count;
    // The C++ remainder takes the sign of the dividend: with 10 channels, index -3 gives -3 and
    // becomes 7, while 12 gives 2.
    return r < 0 ? r + count : r;
}

// Rebuilds every label around _activeIndex. It does nothing without a channel list, a valid index
// or the strip, so existing labels survive a call that comes too early.
void CycleViewController::resetMainViewWithDataArray() {
    if (!_dataArray || _activeIndex < 0 || _activeIndex >= static_cast<int32_t>(_dataArray->size()) || !_cycleView)
        return;
    for (auto& label : _labelArray) label->removeFromSuperview();
    _labelArray.clear();
    _dataIndexArray.clear();
    for (int32_t i = 0; i < _labelCount; ++i) {
        auto label = std::make_shared<kit::Label>(kit::Rect{kLabelWidth * i, 0, kLabelWidth, kLabelHeight});
        label->setBackgroundColor(kit::Color::clear());
        label->setTextColor(_normalColor);
        label->setFont(_normalFont);
        label->setShadowColor(kit::Color::rgb255(28, 80, 107));
        label->setShadowOffset({0, 1});
        label->setTextAlignment(kit::TextAlignment::Center);
        _cycleView->addSubview(label);
        _labelArray.push_back(label);
        // Label 7 gets the active channel and its neighbours wrap around. With 4 channels and
        // active index 1, label 0 works out as 1 + 0 - 7 = -6, which becomes channel 2; a list
        // shorter than the strip simply repeats.
        const int32_t d = makeIndexValidinDataArray(_activeIndex + i - _defaultActiveIndex);
        _dataIndexArray.push_back(d);
        setLabel(label.get(), (*_dataArray)[d]);
    }
    setActiveLabelIndex(_defaultActiveIndex);
    setHlLabelIndex(_defaultActiveIndex);
    _labelArray[_defaultActiveIndex]->setTextColor(_hlColor);
    _labelArray[_defaultActiveIndex]->setFont(_hlFont);
}

void CycleViewController::setLabel(kit::Label* label, const LvMediaInfoPtr& info) {
    // A null channel leaves the label's text as it was.
    if (label && info) label->setText(info->songName() + kChannelSuffix);
}

void CycleViewController::setAllLabels(const kit::Color& color, const kit::Font* font) {
    for (auto& label : _labelArray) {
        label->setTextColor(color);
        if (font) label->setFont(*font);
    }
}

// Lights up all labels while the strip is held. The fonts are left alone because touchesMoved uses
// size to mark the label under the cursor.
void CycleViewController::cycleViewClicked() { setAllLabels(_hlColor, nullptr); }

void CycleViewController::cycleViewClickReleased() {
    setAllLabels(_normalColor, &_normalFont);
    if (_defaultActiveIndex < static_cast<int32_t>(_labelArray.size())) {
        _labelArray[_defaultActiveIndex]->setTextColor(_hlColor);
        _labelArray[_defaultActiveIndex]->setFont(_hlFont);
    }
}

std::shared_ptr<kit::Label> CycleViewController::activeLabel() const {
    if (_activeLabelIndex < 0 || _activeLabelIndex >= static_cast<int32_t>(_labelArray.size())) return nullptr;
    return _labelArray[_activeLabelIndex];
}

int32_t CycleViewController::activeIndexOfDataArray() const {
    if (_dataArray && _activeLabelIndex >= 0 && _activeLabelIndex < static_cast<int32_t>(_dataIndexArray.size()))
        return _dataIndexArray[_activeLabelIndex];
    // Used until labels exist. Rolling changes _dataIndexArray but not _activeIndex, so after a
    // roll only the label's entry names the channel on show.
    return _activeIndex;
}

kit::Rect CycleViewController::frameInDial(const kit::Label& label) {
    return _cycleView->convertRectTo(label.frame(), view().get());
}

kit::Rect CycleViewController::restFrameForHighlight() const {
    // The strip position that puts the highlighted label where the active one rests. With
    // highlight 9 and active 7 the strip lies two label widths left of its origin; with both at 7
    // it is the origin itself, so a short drag snaps back.
    return _originCycleRect.offsetBy(-kLabelWidth * (_hlLabelIndex - _activeLabelIndex), 0);
}

// ---- Rolling ----

void CycleViewController::rollToRect(const kit::Rect& rect, bool thenRollComplete) {
    kit::View::beginAnimations();
    kit::View::setAnimationDuration(kRollDuration);
    kit::View::setAnimationDelegate(self());
    // A roll begun while another runs takes the strip over: only the latest roll's end counts,
    // so a tap's roll is not ended early by the roll its own cancelled touch started.
    const uint64_t serial = ++_rollSerial;
    if (thenRollComplete) {
        std::weak_ptr<CycleViewController> weak = self();
        kit::View::setAnimationDidStopSelector([weak, serial](const std::string&, bool, const std::any&) {
            auto me = weak.lock();
            if (me && me->_rollSerial == serial) me->rollComplete();
        });
    }
    _cycleView->setFrame(rect);
    kit::View::commitAnimations();
    _isScrolling = true;
}

void CycleViewController::rollComplete() {
    _isScrolling = false;
    // A roll interrupted by a new touch must not recycle labels under the finger, so only the
    // colours and fonts are restored.
    if (_cancelPrevious || _labelArray.empty() || _dataIndexArray.empty()) {
        cycleViewClickReleased();
        _cancelPrevious = false;
        return;
    }
    const int32_t k = _hlLabelIndex - _activeLabelIndex;
    if (k > 0) {
        // Read before the loop, since each pass appends a new last entry.
        const int32_t last = _dataIndexArray.back();
        for (int32_t j = 0; j < k; ++j) {
            // The label that slid furthest out on the left is reused on the right. If the strip
            // ended on channel 14 of 20 and k is 2, the two moved labels show channels 15 and 16,
            // and old label 9 is now label 7.
            auto label = _labelArray.front();
            _labelArray.erase(_labelArray.begin());
            _dataIndexArray.erase(_dataIndexArray.begin());
            const int32_t d = makeIndexValidinDataArray(last + 1 + j);
            _labelArray.push_back(label);
            _dataIndexArray.push_back(d);
            if (_dataArray && d >= 0 && d < static_cast<int32_t>(_dataArray->size()))
                setLabel(label.get(), (*_dataArray)[d]);
        }
    } else if (k < 0) {
        // The mirror case: labels from the right end go to the front with the channels before the
        // first one, so first 0 with 20 channels is preceded by 19.
        const int32_t first = _dataIndexArray.front();
        for (int32_t j = 0; j < -k; ++j) {
            auto label = _labelArray.back();
            _labelArray.pop_back();
            _dataIndexArray.pop_back();
            const int32_t d = makeIndexValidinDataArray(first - 1 - j);
            _labelArray.insert(_labelArray.begin(), label);
            _dataIndexArray.insert(_dataIndexArray.begin(), d);
            if (_dataArray && d >= 0 && d < static_cast<int32_t>(_dataArray->size()))
                setLabel(label.get(), (*_dataArray)[d]);
        }
    }
    if (k != 0) {
        setActiveLabelIndex(_defaultActiveIndex);
        setHlLabelIndex(_defaultActiveIndex);
        // Recycling k labels and moving the strip back by k label widths cancel out, so the
        // visible channels stay where the roll left them. The label frames below must be
        // renumbered in the same step, or the strip would appear to jump.
        _cycleView->setFrame(_originCycleRect);
        for (size_t i = 0; i < _labelArray.size(); ++i)
            _labelArray[i]->setFrame({kLabelWidth * static_cast<double>(i), 0, kLabelWidth, kLabelHeight});
        std::weak_ptr<CycleViewController> weak = self();
        // The delay lets the user go on turning the dial: a new touch on the active label cancels
        // the selection before any request is sent. A roll that ends where it began schedules
        // nothing.
        kit::performAfter(self(), kSelectCompletedSelector, kSelectDelay, [weak] {
            if (auto me = weak.lock()) me->selectCompleted();
        });
    }
    cycleViewClickReleased();
}

// ---- Touches ----

void CycleViewController::touchesBegan(const kit::TouchSet& touches, const kit::Event&) {
    if (touches.empty()) return;
    _startTapPoint = touches.front()->locationInView(view().get());
    // Only a touch that starts on the active label drags the strip; one on another label is left
    // to the tap recognizer.
    auto active = activeLabel();
    if (!active || !frameInDial(*active).contains(_startTapPoint)) {
        _scrollEnable = false;
        return;
    }
    if (_isScrolling) {
        _isScrolling = false;
        // Tells the running roll's end, should it still arrive, to leave the labels in place.
        // touchesEnded clears the flag so that the roll it starts can recycle them.
        _cancelPrevious = true;
    } else {
        _cancelPrevious = false;
    }
    _scrollEnable = true;
    kit::cancelPerforms(this, kSelectCompletedSelector);
    cycleViewClicked();
}

void CycleViewController::touchesMoved(const kit::TouchSet& touches, const kit::Event&) {
    if (!_scrollEnable || touches.empty()) return;
    const auto* dial = view().get();
    const double dx = touches.front()->locationInView(dial).x - touches.front()->previousLocationInView(dial).x;
    // Moves by the step since the previous event, so the offset builds up from wherever the strip
    // was caught, even in the middle of a roll.
    _cycleView->setFrame(_cycleView->frame().offsetBy(dx, 0));
    for (size_t i = 0; i < _labelArray.size(); ++i) {
        auto& label = _labelArray[i];
        if (frameInDial(*label).contains(_cursorPoint)) {
            label->setFont(_hlFont);
            // If the strip is dragged so far that no label lies under the cursor, the last
            // highlighted index stays and the release rolls to that label.
            setHlLabelIndex(static_cast<int32_t>(i));
        } else {
            label->setFont(_normalFont);
        }
    }
}

void CycleViewController::touchesEnded(const kit::TouchSet&, const kit::Event&) {
    if (_scrollEnable) {
        _cancelPrevious = false;
        rollToRect(restFrameForHighlight(), true);
    }
    _scrollEnable = false;
}

void CycleViewController::touchesCancelled(const kit::TouchSet&, const kit::Event&) {
    // Aims at the current highlight, so a cancel that follows a tap rolls to the tapped label too.
    rollToRect(restFrameForHighlight(), true);
}

void CycleViewController::handleSingleTap(kit::GestureRecognizer& recognizer) {
    const kit::Point p = recognizer.locationInView(view().get());
    int32_t tapped = -1;
    for (size_t i = 0; i < _labelArray.size(); ++i)
        if (frameInDial(*_labelArray[i]).contains(p)) {
            tapped = static_cast<int32_t>(i);
            break;
        }
    if (tapped < 0) return;
    setHlLabelIndex(tapped);
    // The active label needs no roll, and rollComplete would choose nothing without a move, so the
    // channel is selected at once and its list starts over from page 0.
    if (tapped == _activeLabelIndex)
        selectCompleted();
    else
        rollToRect(restFrameForHighlight(), true);
}

// ---- Choosing and asking ----

void CycleViewController::selectCompleted() {
    _requestPage = 0;
    // When no request can be made, the engine keeps its current list.
    if (!RequestFM(activeIndexOfDataArray())) return;
    auto label = activeLabel();
    const std::string title = label ? label->text() : kUnknownListTitle;
    auto engine = LvPlayEngine::sharePlayEngine();
    // The empty list carries the new title before the songs arrive; takeSongs compares against it,
    // so without this step the reply would be dropped.
    engine->setPlayList({}, kRadioListType, title, std::nullopt);
    engine->play();
    kit::NotificationCenter::defaultCenter().post(kRadioChannelChangedNotification, std::any(title));
}

bool CycleViewController::RequestFM(int32_t index) {
    if (!_dataArray || index < 0 || index >= static_cast<int32_t>(_dataArray->size())) return false;
    const auto& channel = (*_dataArray)[index];
    if (!channel) return false;
    FacadeListRequest list;
    list.startIndex = _requestPage * kPageSize;
    // The end is inclusive: with a page size of 10, page 2 would ask for 20 to 29. The page number
    // moves on only in takeSongs, so a failed request is repeated for the same range.
    list.endIndex = _requestPage * kPageSize + kPageSize - 1;
    list.gt = channel->iGT();
    list.gl = channel->iGL();
    list.cid = channel->iCid();
    // A requester of its own per request: the answer to an earlier one finds its requester gone.
    _requester = std::make_shared<int32_t>(index);
    FacadeRequest record = list;
    LvFacade::sendMessage(kSongsMessage, _requester, &record);
    return true;
}

void CycleViewController::responseChannelSongListRequest(const kit::Notification& n) {
    auto envelope = n.objectAs<MsgResponseData>();
    // The notification reaches every observer, so replies to other requesters, and to this dial's
    // replaced requests, are passed over without a message.
    if (!envelope || !envelope->isForDelegate(_requester) || !envelope->pData()) return;
    switch (envelope->actionCmdId()) {
        case kResultTimeout:
            ToastView::popToastWithText("连接超时，请稍候重试。");
            return;
        case kResultNoSession:
        case kResultNetError:
            ToastView::popToastWithText("网络连接异常，请检查网络后重试。");
            return;
        case kSongsMessage: {
            const auto* holder = envelope->dataAs<CCmdNormalList>();
            auto songs = LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(holder);
            // An empty page (past a channel's end) counts as no list: nothing to play or append.
            if (!songs || songs->empty()) {
                ToastView::popToastWithText("载入歌曲列表失败，请重新载入。");
                return;
            }
            takeSongs(*songs, holder->dir());
            return;
        }
        default:
            ToastView::popToastWithText("载入歌曲列表失败，请重新载入。");
            return;
    }
}

void CycleViewController::takeSongs(const std::vector<LvMediaInfoPtr>& songs, const std::optional<std::string>& dir) {
    auto label = activeLabel();
    const std::string title = label ? label->text() : kUnknownListTitle;
    auto engine = LvPlayEngine::sharePlayEngine();
    // Songs for a list the engine no longer holds are dropped, and the page stays where it was:
    // only a page that was taken moves the next request on.
    if (engine->playListType() != kRadioListType || engine->getListTitle() != title) return;
    ++_requestPage;
    // The first page after a selection replaces the empty list and starts playback; later pages
    // are added behind the songs already there.
    if (_requestPage == 1) {
        engine->setPlayList(songs, kRadioListType, title, dir);
        engine->setPlayMode(2);
        engine->play();
    } else {
        engine->addSongArrayToPlayList(songs);
        engine->setPlayMode(2);
        // Starts an engine that has stopped, for instance because it ran out of songs, but does
        // not override a pause.
        if (engine->getPlaybackState() != kPausedState && !engine->isPlaying()) engine->play();
    }
}

// Asks for the next page of the channel on show whatever list the engine holds; takeSongs drops
// the answer if that is not this channel's list.
void CycleViewController::onFMPlayLastSong(const kit::Notification&) { RequestFM(activeIndexOfDataArray()); }

void CycleViewController::registerNotification() {
    // Clearing first keeps a second viewDidLoad from handling each notification twice, which would
    // append the same page again.
    unregisterNotification();
    auto& center = kit::NotificationCenter::defaultCenter();
    // The callbacks hold the controller weakly, so being registered does not keep it alive.
    std::weak_ptr<CycleViewController> weak = self();
    _observations.push_back(center.addObserver(kChannelSongNotification, [weak](const kit::Notification& n) {
        if (auto me = weak.lock()) me->responseChannelSongListRequest(n);
    }));
    _observations.push_back(center.addObserver(kPlayListPlayEnd, [weak](const kit::Notification& n) {
        if (auto me = weak.lock()) me->onFMPlayLastSong(n);
    }));
}

void CycleViewController::unregisterNotification() { _observations.clear(); }
