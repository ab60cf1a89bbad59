/*
 * Runs the first-run guide: a paging scroll view of picture controllers, a page indicator kept in
 * step with it, and the ways to close it. Pages are made lazily, the current one and its
 * neighbours at a time, from an image name list and a slot list that share the page number as
 * index. Swipes arrive in scrollViewDidScroll and indicator taps in changePage, and
 * pageControlUsed_ keeps the two from working against each other. An exit button goes through
 * tellDelegate and skipAction to closeOperationGuide, where a pull past the last page also ends,
 * so isStoping_ lets only the first of them reach the owner.
 */
#include "shell/OperationGuideViewController.h"

#include <cmath>

#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {
ImagePtr resource(const std::string& name) { return Image::withContentsOfFile(Image::pathForResource(name, "png")); }

// One bit per orientation value: with 3 and 4 for the two landscapes the mask is 8 + 16 = 24.
constexpr unsigned kLandscapeOnly = (1u << orientation::LandscapeRight) | (1u << orientation::LandscapeLeft);
}  // namespace

// ---- one picture ----

GuideImageViewController::GuideImageViewController(std::string guideImageName)
    : _guideImageName(std::move(guideImageName)) {}

void GuideImageViewController::setDelegate(std::weak_ptr<void> delegate, Operation operation) {
    delegate_ = std::move(delegate);
    operation_ = std::move(operation);
}

void GuideImageViewController::viewDidLoad() {
    auto picture = resource(_guideImageName);
    view()->addSubview(std::make_shared<ImageView>(picture));

    // Added after the picture, so the button lies above it. Both states get the same image, so a
    // press does not change its look.
    _exitButton = Button::create(ButtonType::Custom);
    _exitButton->setFrame({kExitButtonX, 0, kExitButtonWidth, kExitButtonHeight});
    auto exit = resource("guide_exit");
    _exitButton->setBackgroundImage(exit, control_state::Normal);
    _exitButton->setBackgroundImage(exit, control_state::Highlighted);
    _exitButton->setAccessibilityLabel("dcGuideImageViewController_exitButton");
    _exitButton->addTarget(std::static_pointer_cast<GuideImageViewController>(selfPtr()),
                           &GuideImageViewController::guideExitBtnPressed, control_event::TouchUpInside);
    view()->addSubview(_exitButton);
}

// Reports a press only while the target lives; the lock also holds the target until the operation
// returns. Without an operation the press is ignored.
void GuideImageViewController::tellDelegate() {
    if (!operation_) return;
    if (auto target = delegate_.lock()) operation_(this);
}

void GuideImageViewController::guideExitBtnPressed(Control*) { tellDelegate(); }
void GuideImageViewController::guideBtnPressed(Control*) { tellDelegate(); }

void GuideImageViewController::setFinishFlag() {
    if (!_guideButton) return;
    _guideButton->setBackgroundImage(resource("guide_begin"), control_state::Normal);
    _guideButton->setBackgroundImage(resource("guide_begin_hl"), control_state::Highlighted);
}

bool GuideImageViewController::shouldAutorotateToInterfaceOrientation(int o) const { return orientation::isLandscape(o); }
unsigned GuideImageViewController::supportedInterfaceOrientations() const { return kLandscapeOnly; }

// ---- the guide ----

void OperationGuideViewController::viewDidLoad() {
    view()->setBackgroundColor(Color::clear());
    // A view loaded again may ask for closing again.
    isStoping_ = false;
    arrayGuideImageName_ = {"guide1", "guide2", "guide3"};
    viewControllers_.assign(kPageCount, nullptr);

    auto me = std::static_pointer_cast<OperationGuideViewController>(selfPtr());
    scrollView_ = std::make_shared<ScrollView>(Rect{0, 0, 1024, 768});
    scrollView_->setPagingEnabled(true);
    const Rect b = scrollView_->bounds();
    // Three pages of 1024 points give a content width of 3072, so the last page starts at x =
    // 2048.
    scrollView_->setContentSize({b.width() * kPageCount, b.height()});
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    scrollView_->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(me));
    scrollView_->setBackgroundColor(Color::clear());

    pageControl_ = std::make_shared<PageControl>(Rect{362, 700, 0, 36});
    pageControl_->addTarget(me, &OperationGuideViewController::onChangePage, control_event::ValueChanged);
    pageControl_->setNumberOfPages(kPageCount);
    pageControl_->setCurrentPage(0);

    view()->addSubview(scrollView_);
    view()->addSubview(pageControl_);
    // Page 2 is left out here; it is made once page 1 is scrolled to or chosen.
    loadScrollViewWithPage(0);
    loadScrollViewWithPage(1);
}

void OperationGuideViewController::viewDidUnload() {
    viewControllers_.clear();
    arrayGuideImageName_.clear();
    scrollView_.reset();
    pageControl_.reset();
}

// Works in two independent steps, making the controller and then placing its view, so calling it
// again for a loaded page changes nothing. The scroll callbacks rely on this, as they ask for the
// same three pages over and over. After viewDidUnload the empty scroll view pointer turns each
// call into a no-op.
void OperationGuideViewController::loadScrollViewWithPage(int page) {
    if (page < 0 || page >= kPageCount || !scrollView_ || page >= int(viewControllers_.size())) return;
    auto& slot = viewControllers_[page];
    if (!slot) {
        slot = GuideImageViewController::initWithGuideImage(arrayGuideImageName_[page]);
        // The guide owns the page and the page owns this lambda, so a strong capture would form a
        // cycle that keeps both alive.
        std::weak_ptr<OperationGuideViewController> weak =
            std::static_pointer_cast<OperationGuideViewController>(selfPtr());
        slot->setDelegate(weak, [weak](GuideImageViewController* p) {
            if (auto me = weak.lock()) me->skipAction(p);
        });
    }
    auto v = slot->view();
    if (!v->superview()) {
        const Rect b = scrollView_->bounds();
        // Pages stand side by side: page 1 gets x = 1024, page 2 gets x = 2048.
        v->setFrame({b.width() * page, 0, b.width(), b.height()});
        scrollView_->addSubview(v);
        if (page == kPageCount - 1) slot->setFinishFlag();
    }
}

void OperationGuideViewController::onChangePage(Control*) {
    changePage(pageControl_->currentPage());
}

// Needs a loaded view, since the scroll view is used without a check. The neighbours are loaded
// before the move so that no blank page slides in.
void OperationGuideViewController::changePage(int page) {
    loadScrollViewWithPage(page - 1);
    loadScrollViewWithPage(page);
    loadScrollViewWithPage(page + 1);
    const Rect b = scrollView_->bounds();
    scrollView_->setContentOffset({b.width() * page, 0}, true);
    // Until the move ends, its scrolling must not move the indicator back.
    pageControlUsed_ = true;
}

void OperationGuideViewController::scrollViewDidScroll(ScrollView& scroll) {
    // During a move begun by the indicator, scrolling neither loads pages nor closes the guide.
    if (pageControlUsed_) return;
    const double width = scroll.bounds().width();
    const double x = scroll.contentOffset().x;
    // Rounds to the nearest page, changing at the half: with a width of 1024, x = 500 gives
    // floor(-0.01) + 1 = 0 and x = 600 gives floor(0.09) + 1 = 1.
    const int page = static_cast<int>(std::floor((x - width / 2) / width)) + 1;
    const int last = kPageCount - 1;
    // The last page starts at 2048, so the guide closes beyond 2098. The indicator must already
    // stand on the last page, so an event that first brings it there only updates it.
    if (x > width * last + kCloseOverscroll && page == last && pageControl_->currentPage() == last) {
        closeOperationGuide();
        return;
    }
    pageControl_->setCurrentPage(page);
    loadScrollViewWithPage(page - 1);
    loadScrollViewWithPage(page);
    loadScrollViewWithPage(page + 1);
    // Reached from x = 2560 on, where the rounded page is 3 and the test above no longer matches.
    if (page >= kPageCount) closeOperationGuide();
}

void OperationGuideViewController::scrollViewDidEndDecelerating(ScrollView&) { pageControlUsed_ = false; }

void OperationGuideViewController::closeOperationGuide() {
    if (isStoping_) return;
    // Set before the owner is told, because more scroll events past the limit can follow and must
    // not ask again.
    isStoping_ = true;
    if (auto owner = _operationGuideDelegate.lock()) owner->closeOperationGuideView();
}

void OperationGuideViewController::skipAction(GuideImageViewController*) { closeOperationGuide(); }

void OperationGuideViewController::stopAnimation() {
    if (auto owner = _operationGuideDelegate.lock()) owner->closeOperationGuideView();
}

bool OperationGuideViewController::shouldAutorotateToInterfaceOrientation(int o) const {
    return orientation::isLandscape(o);
}
unsigned OperationGuideViewController::supportedInterfaceOrientations() const { return kLandscapeOnly; }
