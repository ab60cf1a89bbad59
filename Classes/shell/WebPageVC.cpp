/*
 * Shows one web address in a web view of fixed frame with a close button. create builds the views
 * up front, each appearance loads _pageUrl, and each finished load runs the viewport script. A
 * limit notice is shown once, guarded by a flag kept in SetupHelper.
 */
#include "shell/WebPageVC.h"

#include "LvSetup/SetupHelper.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Image.h"
#include "kit/ui/Window.h"

using kit::Image;

std::shared_ptr<WebPageVC> WebPageVC::create() {
    std::shared_ptr<WebPageVC> page(new WebPageVC());
    // Asking for the view builds it now, so _webView exists before the caller uses the page. It
    // must follow the shared_ptr, because loadView needs selfPtr().
    page->view();
    return page;
}

void WebPageVC::loadView() {
    auto base = kit::View::make();
    setView(base);
    _webView = kit::View::make<kit::WebView>(kit::Rect{kWebX, kWebY, kWebWidth, kWebHeight});
    _webView->setDelegate(std::dynamic_pointer_cast<WebPageVC>(selfPtr()));
    _webView->setScalesPageToFit(true);
    _webView->setCornerRadius(kCornerRadius);
    _webView->setClipsToBounds(true);
    _webView->scrollView()->setBounces(false);
    base->addSubview(_webView);

    closeButton_ = kit::Button::create();
    closeButton_->setFrame({kCloseX, kCloseY, kCloseSize, kCloseSize});
    // One picture serves both states, so the button looks the same while touched.
    auto picture = Image::withContentsOfFile(Image::pathForResource("icon_close", "png"));
    closeButton_->setBackgroundImage(picture, kit::control_state::Normal);
    closeButton_->setBackgroundImage(picture, kit::control_state::Highlighted);
    closeButton_->setAccessibilityLabel("webPageClose");
    closeButton_->addTarget(std::dynamic_pointer_cast<WebPageVC>(selfPtr()), &WebPageVC::close,
                            kit::control_event::TouchUpInside);
    base->addSubview(closeButton_);
}

void WebPageVC::close() {
    // Inside a navigation controller the whole controller is dismissed, otherwise just this page.
    if (auto nav = navigationController())
        nav->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

void WebPageVC::viewWillAppear(bool) {
    reLayout(kit::Display::shared().statusBarOrientation(), 0);
    // Runs at every appearance, so _pageUrl must be set beforehand and a returning page loads
    // again.
    _webView->loadRequest(_pageUrl);
}

void WebPageVC::viewDidAppear(bool) {
    if (SetupHelper::getNotFirstTimeDownloadDisable()) return;
    const auto limit = SetupHelper::getLimitMessage();
    std::make_shared<kit::AlertView>(kAlertTitle, limit ? *limit : std::string(kDefaultLimitText),
                                     std::weak_ptr<kit::AlertViewDelegate>{},
                                     std::vector<std::string>{kAlertButton})
        ->show();
    // Later appearances now stop at the first line.
    SetupHelper::setNotFirstTimeDownloadDisable(true);
}

void WebPageVC::webViewDidFinishLoad(kit::WebView& webView) {
    webView.stringByEvaluatingJavaScriptFromString(kViewportScript);
}

// Only records the orientation; the frames are constants and the duration is unused.
void WebPageVC::reLayout(int orientation, double) { _orientation = orientation; }

void WebPageVC::willRotateToInterfaceOrientation(int orientation, double duration) { reLayout(orientation, duration); }
