// Pages made to break a browser, and a huge cover: how long a page takes from its load to being
// laid out and drawn, and the most memory the process holds meanwhile. A page's work (reading,
// parsing, layout, picture decoding, drawing) all runs on the main thread, the benchmark's own,
// so its processor time is what the screen waits for; the loopback server's thread is not
// counted. The player alone: no peer does this work. Each measure reports the process's peak
// resident memory while it ran (peak_rss_MiB).
#include <httplib.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench/BenchSupport.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/WebView.h"
#include "LvUtils/PictureSizes.h"
#include "protocol/CActionAlbumImage.h"
#include "service/Service.h"
#include "support/HugePicture.h"

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const std::string& hugePicture() {
    static const std::string png = testsupport::blankPng(8192, 8192);
    return png;
}

std::string pictures(int count, bool oneAddress) {
    std::string html = "<html><body><p>图片</p>";
    for (int i = 0; i < count; ++i)
        html += "<img src=\"/hostile/big.png" + (oneAddress ? std::string() : "?" + std::to_string(i)) + "\">";
    return html + "</body></html>";
}

// The pages by name, served under /hostile/ by a loopback server of their own. Both live in
// main's scope (see main), so the server's thread is joined before any static is destroyed.
struct Hostile {
    Hostile() {
        service.addRoute("GET", "/hostile/", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/hostile/big.png") return res.set_content(hugePicture(), "image/png");
            auto it = pages.find(req.path.substr(std::string("/hostile/").size()));
            if (it == pages.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "text/html");
        });
        started = service.start();
    }
    const std::map<std::string, std::string> pages = {
        {"div", "<html><body>" + repeated("<div>", 150000) + "深处的字</body></html>"},
        {"tables", "<html><body>" + repeated("<table><tr><td>", 30000) + "深处的字</body></html>"},
        {"tables20", "<html><body>" + repeated("<table><tr><td>", 20) + "深处的字" +
                         repeated("</td></tr></table>", 20) + "</body></html>"},
        {"pictures", pictures(40, true)},
        {"pictures40", pictures(40, false)},
    };
    // Declared after the pages: destroyed, and so stopped, before them.
    lirvo::service::Service service;
    bool started = false;
};

// Set by main, which owns it; made on first use.
std::optional<Hostile>* hostile = nullptr;

lirvo::service::Service* server() {
    if (!hostile->has_value()) {
        // Made before any measure: writing the picture takes seconds, which no page should count.
        hugePicture();
        hostile->emplace();
    }
    return (*hostile)->started ? &(*hostile)->service : nullptr;
}

// The kernel's high-water mark of resident memory starts again from what is resident now, so
// each measure reports its own peak.
void resetResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void reportResident(benchmark::State& state) {
    state.counters["peak_rss_MiB"] = testsupport::peakMegabytes();
}

// One page, opened in a fresh web view the size of the membership page's, laid out and drawn.
void openPage(benchmark::State& state, const std::string& name) {
    auto* service = server();
    if (!service) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    const std::string address = service->baseUrl() + "/hostile/" + name;
    resetResident();
    for (auto _ : state) {
        auto web = kit::View::make<kit::WebView>(kit::Rect{0, 0, 704, 640});
        web->loadRequest(address);
        if (!kit::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 120)) {
            state.SkipWithError("the page never finished");
            break;
        }
        auto drawn = kit::render::view(*web);
        benchmark::DoNotOptimize(drawn.rgba.data());
    }
    reportResident(state);
}

void nestedDivs(benchmark::State& state) { openPage(state, "div"); }
void nestedTables(benchmark::State& state) { openPage(state, "tables"); }
void twentyTables(benchmark::State& state) { openPage(state, "tables20"); }
void onePicture40Times(benchmark::State& state) { openPage(state, "pictures"); }
void fortyPictures(benchmark::State& state) { openPage(state, "pictures40"); }

// An album cover of 8192 x 8192: read at the largest size a cover shows, or refused (its
// placeholder shows); the counter "read" says which.
void hugeCover(benchmark::State& state) {
    const std::optional<std::string> body = hugePicture();
    resetResident();
    bool read = false;
    for (auto _ : state) {
        auto picture = pictureOfBody(body, kLargestCoverSide);
        read = bool(picture);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["read"] = read ? 1 : 0;
    reportResident(state);
}

}  // namespace

int main(int argc, char** argv) {
    kit::RunLoop::bindMainThread();
    std::optional<Hostile> served;
    hostile = &served;
    const int status = bench::run(argc, argv, [] {
        bench::add("hostile page 150,000 nested div", "player", nestedDivs);
        bench::add("hostile page 30,000 nested tables", "player", nestedTables);
        bench::add("hostile page 20 nested tables", "player", twentyTables);
        bench::add("hostile page 40 x one 8192 x 8192 picture", "player", onePicture40Times);
        bench::add("hostile page 40 8192 x 8192 pictures", "player", fortyPictures);
        bench::add("cover 8192 x 8192", "player", hugeCover);
    });
    served.reset();
    hostile = nullptr;
    return status;
}
