#pragma once
// The in-app web page: one web address in a 320 x 470 rounded web view with a close button over
// its top-right corner, shown in a 360 x 510 sheet (the service's membership download page when a
// user may not download). The first page ever shown also tells, once per installation, that the
// download failed, with the server's text about download limits. Every page that finishes
// loading is handed the viewport script, which is recorded (the web view runs no scripts). The
// layout does not change with the orientation. Main thread only.
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"

class WebPageVC : public kit::ViewController, public kit::WebViewDelegate {
public:
    static constexpr double kWebX = 20, kWebY = 20, kWebWidth = 320, kWebHeight = 470, kCornerRadius = 10;
    static constexpr double kCloseX = 321, kCloseY = 5, kCloseSize = 34;
    static constexpr const char* kAlertTitle = "下载失败";
    static constexpr const char* kAlertButton = "我知道了";
    // The alert's text when the server gave none.
    static constexpr const char* kDefaultLimitText =
        "保护知识版权，尊重音乐创作。邀请您升级为Sarnic，畅享音乐下载服务。";
    static constexpr const char* kViewportScript =
        "var meta = document.createElement('meta'); meta.setAttribute( 'name', 'viewport' ); "
        "meta.setAttribute( 'content', 'width = 320, initial-scale = 5.0, user-scalable = yes' ); "
        "document.getElementsByTagName('head')[0].appendChild(meta)";

    // Builds the page with its web view and close button.
    static std::shared_ptr<WebPageVC> create();

    const std::string& pageUrl() const { return _pageUrl; }
    void setPageUrl(const std::string& address) { _pageUrl = address; }

    // Asks the navigation controller holding the page to dismiss itself, animated.
    void close();

    void loadView() override;
    // Loads the page's address (an address that is no web address loads nothing).
    void viewWillAppear(bool animated) override;
    // The download-failed alert, the first time ever.
    void viewDidAppear(bool animated) override;
    void webViewDidFinishLoad(kit::WebView& webView) override;

    // Only remembers the orientation: the sheet keeps its layout.
    void reLayout(int orientation, double duration);
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return kit::orientationMask::All; }
    bool shouldAutorotate() const override { return true; }
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }

    kit::WebView* webView() const { return _webView.get(); }
    kit::Button* closeButton() const { return closeButton_.get(); }
    int orientation() const { return _orientation; }

private:
    WebPageVC() = default;
    int _orientation = 0;
    std::shared_ptr<kit::WebView> _webView;
    std::string _pageUrl;
    std::shared_ptr<kit::Button> closeButton_;
};

// The web page's navigation container; the presenter hides its bar.
class WebPageNC : public kit::NavigationController {};
