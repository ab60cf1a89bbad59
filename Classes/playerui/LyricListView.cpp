/*
 * Shows a sliding panel of lyric candidates, one per row with its own use button, and reports the
 * user's choice to a delegate. Each candidate added fills a row and appends its cache id to a
 * list; a pressed use button turns its tag into an index into that list, and the delegate can then
 * ask for the selected id. The panel closes itself only when no delegate takes charge. iIsShowing_
 * is shared by both slides and decides whether the end of a slide-out may hide the view.
 */
#include "playerui/LyricListView.h"

#include "kit/ui/Image.h"
#include "kit/ui/Window.h"

namespace {
const kit::Color kTitleColor() { return kit::Color::rgb255(70, 87, 102); }
// Where the panel comes to rest, and where it leaves for.
constexpr kit::Point kLandscapeShown{485, 30}, kPortraitShown{325, 150};
// The panel rises at a slant: from 395 to 485 in landscape and from 235 to 325 in portrait, 90
// points to the right in both.
constexpr double kLandscapeStartX = 395, kPortraitStartX = 235;
// One leaving place serves both orientations. It also sets the size, and since slideIn replaces
// only the origin, a panel that has left once comes back as 433 by 423.
const kit::Rect kHiddenFrame{295, LyricListView::kBelowScreenY, 433, 423};
constexpr double kRowPitch = 100;
}  // namespace

std::shared_ptr<LyricListView> LyricListView::initLyricListWithFrame(const kit::Rect& frame,
                                                                     std::weak_ptr<LyricListViewDelegate> delegate,
                                                                     const void*) {
    auto view = std::make_shared<LyricListView>(frame);
    view->iType_ = 1;
    view->iIsShowing_ = false;
    view->delegate_ = std::move(delegate);
    // Building is kept out of the constructor because the buttons need a shared pointer to this
    // view as their target, and none exists until make_shared has returned.
    view->build();
    return view;
}

LyricListView::LyricListView(const kit::Rect& frame) : kit::View(frame) {}

void LyricListView::build() {
    bgImage_ = std::make_shared<kit::ImageView>(kit::Rect{0, 0, 434, 427});
    bgImage_->setImage(kit::Image::withContentsOfFile(kit::Image::pathForResource("lrc_select_bg", "png")));
    addSubview(bgImage_);

    auto title = std::make_shared<kit::Label>(kit::Rect{117, 12, 200, 24});
    title->setFont(kit::Font::boldSystem(18));
    title->setBackgroundColor(kit::Color::clear());
    title->setTextColor(kit::Color::white());
    title->setShadowColor(kit::Color::rgb255(28, 80, 107));
    title->setShadowOffset({0, 1});
    title->setTextAlignment(kit::TextAlignment::Center);
    title->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    title->setText("请选择要使用的歌词");
    addSubview(title);

    rightBtn_ = kit::Button::create(kit::ButtonType::Custom);
    rightBtn_->setFrame({145, 355, 145, 44});
    rightBtn_->setBackgroundImage(kit::Image::named("dlg_btn.png"), kit::control_state::Normal);
    rightBtn_->setBackgroundImage(kit::Image::named("dlg_btn_hl.png"), kit::control_state::Highlighted);
    for (unsigned state : {kit::control_state::Normal, kit::control_state::Highlighted}) {
        rightBtn_->setTitle("取消", state);
        rightBtn_->setTitleColor(kTitleColor(), state);
        rightBtn_->setTitleShadowColor(kit::Color::white(), state);
    }
    rightBtn_->titleLabel()->setShadowOffset({0, 1});
    rightBtn_->titleLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    rightBtn_->titleLabel()->setFont(kit::Font::system(16));
    rightBtn_->setAccessibilityLabel("dcLyricListViewrightBtn");
    rightBtn_->addTarget(std::static_pointer_cast<LyricListView>(self()), &LyricListView::rightBtnPressed,
                         kit::control_event::TouchUpInside);
    addSubview(rightBtn_);

    // Each row owns three consecutive tags: song label, singer label, use button. Row 1 has
    // kFirstRowTag + 3, + 4 and + 5; the accessors and selectBtnPressed rely on this numbering.
    for (int k = 0; k < kRows; ++k) layoutLables(kFirstRowTag + 3 * k);
    _lyricCacheIdArray.clear();
}

void LyricListView::layoutLables(int baseTag) {
    // Turns the tag back into the row number, which shifts the row down by whole pitches. For row
    // 1, (3) / 3 = 1 puts the song at 70 + 100 = 170, the singer at 202 and the button at 178.
    const double k = (baseTag - kFirstRowTag) / 3;
    auto label = [&](double y, int tag) {
        auto l = std::make_shared<kit::Label>(kit::Rect{56, y + kRowPitch * k, 271, 24});
        l->setTag(tag);
        l->setTextColor(kit::Color::rgb255(58, 75, 91));
        l->setBackgroundColor(kit::Color::clear());
        l->setFont(kit::Font::system(18));
        l->setTextAlignment(kit::TextAlignment::Left);
        l->setNumberOfLines(0);
        addSubview(l);
    };
    label(70, baseTag);
    label(102, baseTag + 1);

    auto use = std::make_shared<kit::Button>(kit::ButtonType::Custom, kit::Rect{330, 78 + kRowPitch * k, 56, 38});
    use->setTag(baseTag + 2);
    use->setBackgroundImage(kit::Image::named("lrc_use.png"), kit::control_state::Normal);
    use->setBackgroundImage(kit::Image::named("lrc_use_press.png"), kit::control_state::Highlighted);
    for (unsigned state : {kit::control_state::Normal, kit::control_state::Highlighted}) {
        use->setTitle("使用", state);
        use->setTitleColor(kTitleColor(), state);
        use->setTitleShadowColor(kit::Color::white().withAlpha(0.2), state);
    }
    use->titleLabel()->setShadowOffset({0, 1});
    use->titleLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    use->titleLabel()->setFont(kit::Font::system(18));
    // Stays hidden until setLyricLabel fills the row, so an empty row offers nothing to choose.
    use->setHidden(true);
    use->addTarget(std::static_pointer_cast<LyricListView>(self()), &LyricListView::selectBtnPressed,
                   kit::control_event::TouchUpInside);
    addSubview(use);
}

kit::Label* LyricListView::songLabel(int row) const {
    // The lookup is not const, hence the cast. The result is null when no label carries the tag,
    // and callers test for that.
    return dynamic_cast<kit::Label*>(const_cast<LyricListView*>(this)->viewWithTag(kFirstRowTag + 3 * row));
}

kit::Label* LyricListView::singerLabel(int row) const {
    return dynamic_cast<kit::Label*>(const_cast<LyricListView*>(this)->viewWithTag(kFirstRowTag + 3 * row + 1));
}

kit::Button* LyricListView::useButton(int row) const {
    return dynamic_cast<kit::Button*>(const_cast<LyricListView*>(this)->viewWithTag(kFirstRowTag + 3 * row + 2));
}

void LyricListView::setLyricLabel(const std::optional<std::string>& song, const std::optional<std::string>& singer,
                                  const std::optional<std::string>& cacheId, int row) {
    // Ids are kept in the order of the calls, not by row, so after a clear the rows must be filled
    // as 0, 1, 2 and so on; otherwise a button would select another row's lyric. A missing id is
    // stored too, to keep the later ones in step. A row outside the panel still adds its id but
    // shows nothing.
    _lyricCacheIdArray.push_back(cacheId);
    if (row < 0 || row >= kRows) return;
    if (auto* l = songLabel(row)) l->setText("歌曲 : " + song.value_or(kUnknownSong));
    if (auto* l = singerLabel(row)) l->setText("歌手 : " + singer.value_or(kUnknownSinger));
    if (auto* b = useButton(row)) b->setHidden(false);
}

// Empties the rows without moving the panel. iIndex_ keeps the last choice, but with the list
// empty selectedLyrciCachedID answers nothing for it.
void LyricListView::clearLyricLabel() {
    _lyricCacheIdArray.clear();
    iIsShowing_ = false;
    for (int row = 0; row < kRows; ++row) {
        if (auto* l = songLabel(row)) l->setText("");
        if (auto* l = singerLabel(row)) l->setText("");
        if (auto* b = useButton(row)) b->setHidden(true);
    }
}

std::optional<std::string> LyricListView::selectedLyrciCachedID() const {
    // An empty answer means either that no listed candidate is selected or that the selected one
    // came without a cache id; the caller cannot tell which.
    if (iIndex_ < 0 || size_t(iIndex_) >= _lyricCacheIdArray.size()) return std::nullopt;
    return _lyricCacheIdArray[size_t(iIndex_)];
}

void LyricListView::selectBtnPressed(kit::Button* button) {
    if (!button) return;
    // The button's tag is the third of its row, and integer division drops the remainder: row 1
    // gives (3 + 2) / 3 = 1. The index is set before the delegate is called so that the delegate
    // can read the selection.
    iIndex_ = (button->tag() - kFirstRowTag) / 3;
    auto d = delegate_.lock();
    // True from the delegate means it has taken over, and the panel stays until someone slides it
    // out. False, or a delegate that is gone, closes it here.
    if (!d || !d->useBtnPressedInLyricListView(*this)) slideOut();
}

void LyricListView::rightBtnPressed(kit::Button*) {
    auto d = delegate_.lock();
    if (!d || !d->cancelBtnPressedInLyricListView(*this)) slideOut();
}

void LyricListView::slideIn() {
    iIsShowing_ = true;
    const bool portrait = kit::orientation::isPortrait(orientation_);
    kit::Rect f = frame();
    f.origin = {portrait ? kPortraitStartX : kLandscapeStartX, kBelowScreenY};
    // Set before the animation block opens, so the panel jumps to its start below the screen.
    // Without this it would travel from wherever it was left, such as the hidden frame's x of 295.
    setFrame(f);
    std::weak_ptr<LyricListView> weak = std::static_pointer_cast<LyricListView>(self());
    kit::View::beginAnimations("slideIn");
    kit::View::setAnimationDuration(kSlideDuration);
    kit::View::setAnimationDelegate(weak);
    // The view is shown only as the animation starts, when it already stands at its starting
    // place.
    kit::View::setAnimationWillStartSelector([weak](const std::string&, const std::any&) {
        if (auto v = weak.lock()) v->beforeSlideIn();
    });
    f.origin = portrait ? kPortraitShown : kLandscapeShown;
    // Only this change lies between begin and commit, so it is the movement that gets animated.
    setFrame(f);
    kit::View::commitAnimations();
}

void LyricListView::slideOut() {
    // Lowered before the animation starts, because afterSlideOut reads it when the animation ends.
    // A slideIn in between raises it again.
    iIsShowing_ = false;
    std::weak_ptr<LyricListView> weak = std::static_pointer_cast<LyricListView>(self());
    kit::View::beginAnimations("slideOut");
    kit::View::setAnimationDuration(kSlideDuration);
    kit::View::setAnimationDelegate(weak);
    kit::View::setAnimationDidStopSelector([weak](const std::string&, bool, const std::any&) {
        if (auto v = weak.lock()) v->afterSlideOut();
    });
    setFrame(kHiddenFrame);
    kit::View::commitAnimations();
}

void LyricListView::beforeSlideIn() { setHidden(false); }

// A slide-out that ends after the panel slid in again leaves it shown.
void LyricListView::afterSlideOut() {
    // The animation's own finished flag is ignored; iIsShowing_ alone decides. clearLyricLabel
    // lowers it too, so clearing the rows during a slide-out does not stop the panel from being
    // hidden.
    if (!iIsShowing_) setHidden(true);
}
