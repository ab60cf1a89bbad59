#pragma once
// A web page in a view: HTML and CSS laid out by litehtml and drawn with Cairo and Pango (the
// system font) in a scroll view, the web view's first subview. The page, its style sheets and
// its pictures load through the kit's HTTP client (http and https only, each answer size-capped);
// a tapped link loads in place. A load ends with did-finish once its style sheets and pictures
// have arrived or failed. A page's document is bounded before it is parsed (see HtmlBounds.h),
// so no page can make parsing or layout recurse without end or take exponential time, and its
// pictures are read at most at the screen's size within one budget. There is no script engine: scripts in pages are not run, and scripts
// handed to the view are recorded, never run. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ScrollView.h"

namespace kit {

class WebView;

// What a web view tells its delegate; every call is optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView& /*webView*/) {}
    // The page is laid out and shown; its style sheets and pictures arrived or failed.
    virtual void webViewDidFinishLoad(WebView& /*webView*/) {}
    // The page itself did not come (network, time-out, too large); what was shown stays.
    virtual void webViewDidFailLoad(WebView& /*webView*/, const std::string& /*reason*/) {}
};

class WebView : public View {
public:
    // The most a page, a style sheet and a picture may bring; a larger answer counts as failed.
    static constexpr size_t kMaxPageBytes = size_t(2) << 20;
    static constexpr size_t kMaxStyleSheetBytes = size_t(512) << 10;
    static constexpr size_t kMaxPictureBytes = size_t(4) << 20;
    // A picture is read no larger than this on either side (the screen's longer side: nothing
    // shows it larger), and a page's pictures together take at most this many pixels; the
    // pictures past the budget show their placeholder.
    static constexpr int kMaxPictureSide = 1024;
    static constexpr size_t kMaxPagePicturePixels = size_t(8) << 20;
    // The pixels a page's pictures may declare in all: reading a picture costs time in proportion
    // to its source's pixels (a quarter of a second for 16 Mpx on a busy machine), and the page
    // waits for its pictures, so it shows within a second; past the budget the rest show their
    // placeholder. A 4096 x 4096 picture fits; an 8192 x 8192 one does not.
    static constexpr int64_t kMaxPageSourcePixels = int64_t(16) << 20;
    // Style sheets a page may bring in all (imports included).
    static constexpr size_t kMaxStyleSheets = 16;
    // How long any one request may take (kit::Clock seconds).
    static constexpr double kRequestTimeout = 30;

    explicit WebView(const Rect& frame = {});
    ~WebView() override;

    // Not retained.
    void setDelegate(std::weak_ptr<WebViewDelegate> d);
    std::shared_ptr<WebViewDelegate> delegate() const;

    // Loads an http or https address in place of the page shown (a load under way stops).
    // Anything else loads nothing and tells nothing.
    void loadRequest(const std::string& address);
    void stopLoading();
    bool isLoading() const;
    // The address last given to load, or of the link last followed; "" before any.
    const std::string& requestedAddress() const;

    ScrollView* scrollView() const;
    // Lays pages out to the view's width and draws a page wider than that scaled down to fit.
    bool scalesPageToFit() const;
    void setScalesPageToFit(bool s);
    // The factor the page is drawn with (below 1 only for a wider page scaled to fit).
    double pageScale() const;

    // Recorded, never run: answers "", as a script with no result would.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const;

    // What the page shows, for tests and tours: its title, its text, its size in view points,
    // and its links with where they lie now (web view coordinates).
    std::string pageTitle() const;
    std::string pageText() const;
    Size pageSize() const;
    struct Link {
        std::string address;
        Rect frame;
    };
    std::vector<Link> links() const;

    void layoutSubviews() override;

private:
    class PageView;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
