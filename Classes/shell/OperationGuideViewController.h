#pragma once
// The first-run guide: three full-screen pictures side by side in a paging view with a page
// indicator, presented by the application delegate over the main screen on the first run of a
// release (and from settings' usage-guide row). Each picture is a GuideImageViewController made
// when its page or a neighbour is shown, and carries an exit button. Swiping more than 50 points
// past the last picture or tapping an exit button asks the owner, once, to close the guide.
// Landscape only. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"
#include "shell/OperationGuideDelegate.h"

class GuideImageViewController : public kit::ViewController {
public:
    using Operation = std::function<void(GuideImageViewController*)>;
    static constexpr double kExitButtonX = 954, kExitButtonWidth = 70, kExitButtonHeight = 60;

    explicit GuideImageViewController(std::string guideImageName);
    static std::shared_ptr<GuideImageViewController> initWithGuideImage(const std::string& name) {
        return std::make_shared<GuideImageViewController>(name);
    }

    // The target (not retained) and what it is told when a button is pressed.
    void setDelegate(std::weak_ptr<void> delegate, Operation operation);
    void viewDidLoad() override;
    void guideExitBtnPressed(kit::Control* sender);
    void guideBtnPressed(kit::Control* sender);
    // Gives the "begin" button its pictures; no page makes that button, so nothing shows.
    void setFinishFlag();
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    const std::string& guideImageName() const { return _guideImageName; }
    kit::Button* exitButton() const { return _exitButton.get(); }

private:
    void tellDelegate();
    std::string _guideImageName;
    std::shared_ptr<kit::Button> _guideButton;
    std::shared_ptr<kit::Button> _exitButton;
    std::weak_ptr<void> delegate_;
    Operation operation_;
};

class OperationGuideViewController : public kit::ViewController, public kit::ScrollViewDelegate {
public:
    static constexpr int kPageCount = 3;
    // How far past the start of the last page a swipe goes before the guide closes.
    static constexpr double kCloseOverscroll = 50;

    void viewDidLoad() override;
    void viewDidUnload() override;
    // Makes the page's controller when missing and places its view; pages outside 0 … 2 are ignored.
    void loadScrollViewWithPage(int page);
    void onChangePage(kit::Control* sender);
    // Loads the page and its neighbours and scrolls to it, animated.
    void changePage(int page);
    void scrollViewDidScroll(kit::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;
    // Asks the owner to close the guide, the first time only.
    void closeOperationGuide();
    void skipAction(GuideImageViewController* page);
    // Tells the owner without the once-only guard.
    void stopAnimation();
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    std::shared_ptr<OperationGuideDelegate> operationGuideDelegate() const { return _operationGuideDelegate.lock(); }
    void setOperationGuideDelegate(std::weak_ptr<OperationGuideDelegate> d) { _operationGuideDelegate = std::move(d); }
    // One slot per page; empty until the page's controller is made.
    const std::vector<std::shared_ptr<GuideImageViewController>>& viewControllers() const { return viewControllers_; }
    const std::vector<std::string>& arrayGuideImageName() const { return arrayGuideImageName_; }
    kit::ScrollView* scrollView() const { return scrollView_.get(); }
    kit::PageControl* pageControl() const { return pageControl_.get(); }
    bool pageControlUsed() const { return pageControlUsed_; }
    bool isStoping() const { return isStoping_; }

private:
    std::shared_ptr<kit::ScrollView> scrollView_;
    std::shared_ptr<kit::PageControl> pageControl_;
    std::vector<std::shared_ptr<GuideImageViewController>> viewControllers_;
    std::vector<std::string> arrayGuideImageName_;
    bool pageControlUsed_ = false;
    bool isStoping_ = false;
    std::weak_ptr<OperationGuideDelegate> _operationGuideDelegate;
};
