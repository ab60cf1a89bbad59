/*
 * Fetches a page and shows it as a litehtml document drawn inside a scroll view. Parsing the page
 * text makes the document's container ask for style sheets and pictures, and callbacks turn these
 * requests into fetches kept in two maps by address. Sheet and picture answers lead to advance(),
 * which rebuilds the document with the sheets, waits for the pictures, then lays out and tells the
 * delegate. A generation number, raised by stop(), makes answers of earlier loads fall away.
 * Drawing, taps and the page queries use the finished document, with one scale factor between page
 * pixels and view points.
 */
#include "kit/ui/WebView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "kit/core/ImageData.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/HtmlBounds.h"
#include "kit/ui/PictureBudget.h"
#include "kit/ui/Text.h"
#include "kit/ui/WebDocumentContainer.h"

namespace kit {

// Draws the laid-out page in its own coordinates (page pixels times the page scale).
class WebView::PageView : public View {
public:
    explicit PageView(Impl* impl) : impl_(impl) {}
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    Impl* impl_;
};

// The load's state and steps. The view owns it, so `owner` is a plain pointer, and network
// completions reach it through current(), which first checks that the view still lives.
struct WebView::Impl {
    // A style sheet or a picture of the page: fetched once per address and page.
    struct Resource {
        bool done = false;
        std::string text;  // a style sheet's text ("" when it failed)
        ImagePtr picture;  // a picture that arrived and decoded
        std::shared_ptr<HttpTask> task;
    };
    using Done = std::function<void(bool ok, std::string body, std::string answeredAddress, std::string reason)>;

    WebView* owner;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<PageView> page;
    std::weak_ptr<WebViewDelegate> delegate;
    bool scalesToFit = false;
    double scale = 1;
    std::vector<std::string> scripts;
    std::string requested;

    // The load under way: its number (answers of older loads are dropped), the page's task and
    // text, and the resources of the page whose text arrived last.
    uint64_t generation = 0;
    bool loading = false;
    // False from load() until the page text comes, while the maps and the document still belong to
    // the page shown before.
    bool pageArrived = false;
    std::shared_ptr<HttpTask> pageTask;
    std::string html, pageAddress;
    std::map<std::string, Resource> sheets, pictures;
    // What the page's pictures have cost so far.
    PictureBudget pictureBudget{kMaxPictureSide, int64_t(kMaxPagePicturePixels), kMaxPageSourcePixels};
    // A build asked for a style sheet it did not have: build again once the sheets are in.
    bool sheetMissing = false;
    // Set by the container during the mouse calls in tap(), and read there once they have
    // returned.
    std::string linkToFollow;

    litehtml::context context;
    // Declared before the document, which frees its fonts through it.
    std::unique_ptr<web::DocumentContainer> container;
    litehtml::document::ptr document;
    // The document is laid out and drawn (false while a new page waits for its resources).
    bool displayed = false;
    // -1 means not laid out since the last build. Real widths are at least 1, so it matches none
    // of them.
    int laidOutWidth = -1;

    explicit Impl(WebView* view) : owner(view) {
        context.load_master_stylesheet(web::kMasterStyleSheet);
        web::DocumentContainer::Resources r;
        r.styleSheet = [this](const std::string& a) -> const std::string* {
            auto it = sheets.find(a);
            // A failed sheet is done with empty text, so it answers an empty string; nullptr is
            // kept for a sheet still on its way or not yet asked for. The pointer stays good while
            // other sheets are added, since map entries do not move.
            return it != sheets.end() && it->second.done ? &it->second.text : nullptr;
        };
        r.picture = [this](const std::string& a) -> ImagePtr {
            auto it = pictures.find(a);
            return it != pictures.end() ? it->second.picture : nullptr;
        };
        r.needStyleSheet = [this](const std::string& a) { needStyleSheet(a); };
        r.needPicture = [this](const std::string& a) { needPicture(a); };
        // Notes the address and no more: the load starts in tap(), after litehtml's own click
        // handling has ended.
        r.followLink = [this](const std::string& a) { linkToFollow = a; };
        container = std::make_unique<web::DocumentContainer>(std::move(r));
    }

    std::shared_ptr<WebViewDelegate> listener() const { return delegate.lock(); }

    // One GET, its body collected up to `cap` bytes; `done` runs once unless the load is stopped.
    std::shared_ptr<HttpTask> fetch(const std::string& address, size_t cap, bool needsSuccess, Done done) {
        struct State {
            int status = 0;
            std::string body, answered;
            // Weak, because the task's callbacks hold this state, and a strong pointer back would
            // keep both alive in a ring.
            std::weak_ptr<HttpTask> task;
        };
        auto state = std::make_shared<State>();
        state->answered = address;
        HttpRequest request(address);
        request.timeout = kRequestTimeout;
        HttpCallbacks cb;
        cb.onResponse = [state](const HttpResponseHead& head) {
            state->status = head.status;
            // A further response head starts the body afresh, so bytes of an earlier answer do not
            // mix with the last one's.
            state->body.clear();
            if (!head.url.empty()) state->answered = head.url;
        };
        cb.onData = [state, cap, done](std::string_view chunk) {
            // Checked before appending, so the body does not grow past the cap. A body of exactly
            // `cap` bytes passes; one byte more fails the whole fetch.
            if (state->body.size() + chunk.size() > cap) {
                if (auto task = state->task.lock()) task->cancel();
                done(false, {}, state->answered, "too large");
                return;
            }
            state->body.append(chunk);
        };
        cb.onFinish = [state, needsSuccess, done] {
            // The page is fetched with needsSuccess false, so the body of a 404 answer is shown
            // like any page. Sheets and pictures must answer 200 to 299, or an error page would be
            // read as CSS or as an image.
            if (needsSuccess && (state->status < 200 || state->status > 299))
                done(false, {}, state->answered, "status " + std::to_string(state->status));
            else
                done(true, std::move(state->body), state->answered, {});
        };
        cb.onFail = [done, state](const HttpError& e) { done(false, {}, state->answered, e.message); };
        auto task = HttpTask::start(std::move(request), std::move(cb));
        state->task = task;
        return task;
    }

    // Wraps a completion so that it runs only for the present load of a view still alive.
    Done current(Done then) {
        std::weak_ptr<Responder> weak = owner->weak_from_this();
        // Taken when the completion is wrapped, so wrapping must come after stop() has raised the
        // number for the new load.
        const uint64_t g = generation;
        return [weak, g, this, then = std::move(then)](bool ok, std::string body, std::string at, std::string why) {
            auto alive = weak.lock();
            // The order matters: `generation` lives in the Impl, which may be gone when the lock
            // fails. The lock also keeps the view alive while `then` runs, even if a delegate lets
            // go of it there.
            if (!alive || g != generation) return;
            then(ok, std::move(body), std::move(at), std::move(why));
        };
    }

    void load(const std::string& address) {
        // Raises the generation before current() reads it below. The old document and its maps
        // stay, so the old page remains on screen until the new text arrives or for good if the
        // load fails.
        stop();
        requested = address;
        loading = true;
        pageArrived = false;
        pageTask = fetch(address, kMaxPageBytes, false,
                         current([this](bool ok, std::string body, std::string at, std::string why) {
                             pageTask.reset();
                             if (!ok) {
                                 // Cleared before the delegate is told, so isLoading() is already
                                 // false there and a new load started from the call is not undone.
                                 loading = false;
                                 if (auto d = listener()) d->webViewDidFailLoad(*owner, why);
                                 return;
                             }
                             pageArrived = true;
                             html = std::move(body);
                             pageAddress = at;
                             // The maps and the budget are emptied before build(), because parsing
                             // the new page fills them again.
                             sheets.clear();
                             pictures.clear();
                             pictureBudget.reset();
                             displayed = false;
                             build();
                             // A page without sheets or pictures gets no further answer, so this
                             // call is what finishes it.
                             advance();
                         }));
        if (auto d = listener()) d->webViewDidStartLoad(*owner);
    }

    void stop() {
        // Comes first, so that a task which still answers while being cancelled is already out of
        // date. Stopping tells the delegate nothing.
        ++generation;
        loading = false;
        if (pageTask) pageTask->cancel();
        pageTask.reset();
        for (auto* map : {&sheets, &pictures})
            for (auto& [address, r] : *map)
                if (r.task) {
                    r.task->cancel();
                    r.task.reset();
                    // What never came counts as failed, so the page shown does not wait for it.
                    r.done = true;
                }
    }

    void build() {
        // Runs once when the text arrives and again when sheets have come, each time parsing the
        // same text from the start. Resources in the maps are kept, so a rebuild fetches nothing
        // twice.
        document.reset();
        // Cleared before parsing, since parsing may set it again through needStyleSheet().
        sheetMissing = false;
        laidOutWidth = -1;
        container->setPageAddress(pageAddress);
        // The parser and the layout only ever see a document within the bounds.
        const auto bounded = web::boundHtml(html);
        document = litehtml::document::createFromUTF8(bounded.html.c_str(), container.get(), &context);
    }

    void needStyleSheet(const std::string& address) {
        // Set even when the sheet is already being fetched, because the present build had to go on
        // without it.
        sheetMissing = true;
        if (sheets.count(address)) return;
        Resource& r = sheets[address];
        // The new entry is counted too: the sixteenth address is still fetched, while the
        // seventeenth is marked done with empty text and no request.
        if (sheets.size() > kMaxStyleSheets) {
            r.done = true;
            return;
        }
        r.task = fetch(address, kMaxStyleSheetBytes, true,
                       current([this, address](bool ok, std::string body, std::string, std::string) {
                           // The entry is still there, since the maps are emptied only when a
                           // newer page arrives, and then current() drops this answer.
                           Resource& sheet = sheets[address];
                           sheet.task.reset();
                           sheet.done = true;
                           if (ok) sheet.text = std::move(body);
                           advance();
                       }));
    }

    void needPicture(const std::string& address) {
        // One fetch per address, however often the page shows the picture. There is no flag as for
        // sheets, because a picture's arrival needs a layout but no new parse.
        if (pictures.count(address)) return;
        Resource& r = pictures[address];
        r.task = fetch(address, kMaxPictureBytes, true,
                       current([this, address](bool ok, std::string body, std::string, std::string) {
                           Resource& picture = pictures[address];
                           picture.task.reset();
                           picture.done = true;
                           // Pictures are read in order of arrival, so that order, not their place
                           // on the page, decides which ones still find room in the budget.
                           if (ok) picture.picture = decodeWithinBudget(body);
                           advance();
                       }));
    }

    // A picture no larger than the screen shows it, within the page's budget; past it (or when it
    // cannot be read) nullptr, and the page shows its placeholder.
    ImagePtr decodeWithinBudget(const std::string& body) {
        auto data = pictureBudget.read(body);
        return data ? Image::withData(std::move(*data)) : nullptr;
    }

    static bool anyPending(const std::map<std::string, Resource>& map) {
        return std::any_of(map.begin(), map.end(), [](const auto& kv) { return !kv.second.done; });
    }

    // Moves the load on when what it waits for has come: style sheets, a rebuild with them, then
    // the pictures, then the finished page.
    void advance() {
        // May be called at any time: it goes as far as the answers allow, and the next answer
        // calls it again.
        if (!loading || !pageArrived || anyPending(sheets)) return;
        if (sheetMissing) {
            build();
            // The rebuild can ask for further sheets, such as one imported by a sheet that has
            // just come. Their answers lead back here for another build.
            if (anyPending(sheets) || sheetMissing) return;
        }
        if (anyPending(pictures)) return;
        // Both flags change before layout(), which shows an empty page while `displayed` is false.
        // The delegate comes last, when size, text and links can be read.
        loading = false;
        displayed = true;
        layout(true);
        scroll->setContentOffset({0, 0});
        if (auto d = listener()) d->webViewDidFinishLoad(*owner);
    }

    void layout(bool force) {
        const Rect b = scroll->bounds();
        if (!displayed || !document) {
            page->setFrame({0, 0, b.width(), b.height()});
            scroll->setContentSize({0, 0});
            return;
        }
        const int width = std::max(1, int(b.width()));
        // Layout passes that leave the width alone stop here, so a change of height by itself does
        // not lay the page out again.
        if (!force && width == laidOutWidth) return;
        laidOutWidth = width;
        // Set before media_changed(), which weighs the media queries against the container's size.
        container->setClientSize(width, std::max(1, int(b.height())));
        document->media_changed();
        document->render(width);
        const double pageWidth = std::max(1, document->width()), pageHeight = document->height();
        // A page 980 wide in a view 320 wide gets 320 / 980, about 0.33, so a height of 2000
        // becomes about 653 points. Without scalesToFit the scale is 1 and the content, 980 wide,
        // scrolls sideways.
        scale = scalesToFit && pageWidth > b.width() ? b.width() / pageWidth : 1.0;
        const Size content{std::max(b.width(), pageWidth * scale), pageHeight * scale};
        // At least as tall as the view, so that a short page's empty lower part still belongs to
        // the page view.
        page->setFrame({0, 0, content.width, std::max(content.height, b.height())});
        scroll->setContentSize(content);
    }

    void tap(Point at) {
        if (!displayed || !document || loading) return;
        // From view points back to page pixels: at a scale of 0.5, a tap at x = 100 falls on page
        // pixel 200.
        const int x = int(at.x / scale), y = int(at.y / scale);
        litehtml::position::vector redraw;
        linkToFollow.clear();
        // A tap is played as a mouse: move there, press, release, and leave, so that no hover
        // style stays behind. A link answers by setting linkToFollow.
        document->on_mouse_over(x, y, x, y, redraw);
        document->on_lbutton_down(x, y, x, y, redraw);
        document->on_lbutton_up(x, y, x, y, redraw);
        document->on_mouse_leave(redraw);
        if (!linkToFollow.empty()) {
            const std::string address = std::move(linkToFollow);
            linkToFollow.clear();
            load(address);
        }
    }
};

void WebView::PageView::draw(cairo_t* cr, const Rect& rect) {
    if (!impl_->displayed || !impl_->document) return;
    const double s = impl_->scale;
    cairo_save(cr);
    text::applyFontOptions(cr);
    cairo_scale(cr, s, s);
    // Rounded outward in page pixels. The extra 1 makes up for the floored origin: from 10.5, 20
    // wide, at scale 1, the clip runs from 10 to 31 and covers the end at 30.5.
    litehtml::position clip(int(std::floor(rect.x() / s)), int(std::floor(rect.y() / s)),
                            int(std::ceil(rect.width() / s)) + 1, int(std::ceil(rect.height() / s)) + 1);
    impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
    cairo_restore(cr);
}

WebView::WebView(const Rect& frame) : View(frame), impl_(std::make_unique<Impl>(this)) {
    setBackgroundColor(Color::white());
    const Rect b = bounds();
    impl_->scroll = std::make_shared<ScrollView>(Rect{0, 0, b.width(), b.height()});
    impl_->scroll->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    impl_->page = std::make_shared<PageView>(impl_.get());
    impl_->page->setFrame({0, 0, b.width(), b.height()});
    Impl* impl = impl_.get();
    PageView* page = impl_->page.get();
    // Plain pointers, because the page view holds the recogniser, and a shared pointer to the page
    // inside it would keep the page alive.
    impl_->page->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
        [impl, page](GestureRecognizer& g) { impl->tap(g.locationInView(page)); }));
    impl_->scroll->addSubview(impl_->page);
    addSubview(impl_->scroll);
}

WebView::~WebView() { impl_->stop(); }

void WebView::setDelegate(std::weak_ptr<WebViewDelegate> d) { impl_->delegate = std::move(d); }
std::shared_ptr<WebViewDelegate> WebView::delegate() const { return impl_->delegate.lock(); }

void WebView::loadRequest(const std::string& address) {
    // Resolved against no base, so a relative address comes out empty. This happens before stop(),
    // so a refused address leaves a load under way alone.
    if (web::resolveAddress("", address).empty()) return;
    impl_->load(address);
}

void WebView::stopLoading() { impl_->stop(); }
bool WebView::isLoading() const { return impl_->loading; }
const std::string& WebView::requestedAddress() const { return impl_->requested; }
ScrollView* WebView::scrollView() const { return impl_->scroll.get(); }
bool WebView::scalesPageToFit() const { return impl_->scalesToFit; }

void WebView::setScalesPageToFit(bool s) {
    if (impl_->scalesToFit == s) return;
    impl_->scalesToFit = s;
    // Forced, since the width has not changed and layout() would otherwise return early with the
    // old scale.
    impl_->layout(true);
}

double WebView::pageScale() const { return impl_->scale; }

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    impl_->scripts.push_back(script);
    return "";
}

const std::vector<std::string>& WebView::evaluatedScripts() const { return impl_->scripts; }

std::string WebView::pageTitle() const { return impl_->displayed ? impl_->container->caption() : ""; }

std::string WebView::pageText() const {
    if (!impl_->displayed || !impl_->document) return "";
    std::string raw;
    std::function<void(const litehtml::element::ptr&)> walk = [&](const litehtml::element::ptr& el) {
        if (!el || !el->is_visible()) return;
        const size_t n = el->get_children_count();
        // Text is taken from leaves alone, as an element with children would give their text a
        // second time. An invisible element hides its whole subtree.
        if (n == 0) el->get_text(raw);
        for (size_t i = 0; i < n; ++i) walk(el->get_child(int(i)));
    };
    walk(impl_->document->root());
    // White space collapses as it does on the page.
    std::string out;
    for (char c : raw) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        // Leading white space is dropped and a run keeps one space: "\n Hello \t world " becomes
        // "Hello world ", whose last space is removed below.
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

Size WebView::pageSize() const {
    if (!impl_->displayed || !impl_->document) return {};
    return {impl_->document->width() * impl_->scale, impl_->document->height() * impl_->scale};
}

std::vector<WebView::Link> WebView::links() const {
    std::vector<Link> out;
    if (!impl_->displayed || !impl_->document) return out;
    const double s = impl_->scale;
    const Point offset = impl_->scroll->contentOffset();
    const Rect scrollFrame = impl_->scroll->frame();
    for (const auto& el : impl_->document->root()->select_all("a")) {
        const char* href = el->get_attr("href");
        if (!href || !el->is_visible()) continue;
        litehtml::position p = el->get_placement();
        // An inline link may have no box of its own. The first child with a real width and height
        // then stands in for it, so a link around several children reports that one's place.
        for (size_t i = 0; (p.width <= 0 || p.height <= 0) && i < el->get_children_count(); ++i)
            p = el->get_child(int(i))->get_placement();
        // With scale 0.5 and the content scrolled down by 40, a link at page pixel (100, 200) lies
        // at (50, 60) from the scroll view's corner.
        out.push_back({web::resolveAddress(impl_->container->baseAddress(), href),
                       {scrollFrame.x() + p.x * s - offset.x, scrollFrame.y() + p.y * s - offset.y, p.width * s,
                        p.height * s}});
    }
    return out;
}

void WebView::layoutSubviews() { impl_->layout(false); }

}  // namespace kit
