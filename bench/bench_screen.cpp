// What the screen costs: the app launched headless on the manual clock against the local
// service, its frames drawn by the compositor as the window would draw them. At rest on the
// main screen: frames drawn and pixels handed on (the goal is none). Playing a song with the
// docked panel: the pixels drawn against the pixels that really changed between successive
// frames (found by diffing whole drawings of the screen), and frames drawn a second against the
// changes the screen showed a second. Each figure is a row of its own (bench::addRow).
#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "LvUtils/LirvoPersist.h"
#include "bench/BenchSupport.h"
#include "kit/core/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/net/Reachability.h"
#include "kit/store/Sandbox.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/Compositor.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Window.h"
#include "player/LvPlayEngine.h"
#include "protocol/LvFacade.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolSettings.h"
#include "service/Service.h"
#include "shell/LirvoPadAppDelegate.h"
#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/CCmdNormalList.h"

namespace fs = std::filesystem;

namespace {

constexpr double kStep = 0.05;  // the clock moves this much between frames (20 a second)

// Lets the app run: the clock moves, the audio output plays as much, replies and posts run.
void step(kit::ManualClock& clock, double seconds) {
    clock.advance(seconds);
    kit::AudioOutput::shared().pump(seconds);
    // Replies from the service's threads arrive on the main loop's descriptors: give them a moment.
    for (int i = 0; i < 8; ++i) {
        if (kit::RunLoop::main().runPending() == 0) break;
    }
    kit::Display::shared().layoutPass();
}

void settleInRealTime(kit::ManualClock& clock, double realSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (std::chrono::steady_clock::now() < until) {
        step(clock, kStep);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

size_t changedPixels(const kit::ImageData& a, const kit::ImageData& b) {
    if (a.rgba.size() != b.rgba.size()) return a.rgba.size() / 4;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2]) ++n;
    return n;
}

std::string typeName(const kit::View& v) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(v).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(v).name();
    std::free(name);
    return out;
}

std::string describe(const kit::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g,%g %gx%g = %g px)", r.x(), r.y(), r.width(), r.height(), r.width() * r.height());
    return text;
}

// With LIRVO_SCREEN_TRACE set, each frame of the playing part lists its marks (who made them),
// the rectangles drawn, and in each the pixels that changed and their bounding box.
struct Trace {
    bool on = std::getenv("LIRVO_SCREEN_TRACE") != nullptr;
    std::vector<std::string> marks;
    void begin() {
        if (!on) return;
        kit::Display::shared().observeMarks([this](const kit::View* who, const kit::Rect& r) {
            std::string line = "  mark " + describe(r) + " by ";
            if (!who) line += "(display)";
            else {
                line += typeName(*who);
                if (auto* label = dynamic_cast<const kit::Label*>(who)) line += " \"" + label->text() + "\"";
                if (auto parent = who->superview()) line += " in " + typeName(*parent);
            }
            marks.push_back(std::move(line));
        });
    }
    void wrong(const kit::ImageData& kept, const kit::ImageData& whole) {
        if (!on) return;
        std::fprintf(stderr, "  WRONG: the kept frame differs from a whole drawing\n");
        frame(-1, {{0, 0, double(whole.width), double(whole.height)}}, kept, whole);
    }
    void frame(double t, const std::vector<kit::Rect>& drawn, const kit::ImageData& a, const kit::ImageData& b) {
        if (!on) return;
        std::fprintf(stderr, "frame t=%.2f\n", t);
        for (auto& m : marks) std::fprintf(stderr, "%s\n", m.c_str());
        marks.clear();
        for (const kit::Rect& r : drawn) {
            int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
            size_t n = 0;
            for (int y = int(r.minY()); y < int(r.maxY()); ++y)
                for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
                    const size_t i = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
                    if (a.rgba[i] == b.rgba[i] && a.rgba[i + 1] == b.rgba[i + 1] && a.rgba[i + 2] == b.rgba[i + 2]) continue;
                    ++n;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            std::fprintf(stderr, "  drawn %s changed %zu", describe(r).c_str(), n);
            if (n) std::fprintf(stderr, " in %s", describe({double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)}).c_str());
            std::fprintf(stderr, "\n");
        }
    }
};

std::string number(double v, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g %s", v, unit);
    return text;
}

void measure(benchmark::State& state) {
    for (auto _ : state) {
    }
    const bool quick = bench::smoke();
    kit::ManualClock clock;
    lirvo::service::Service service;
    if (!service.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const fs::path home = bench::scratchDir("screen");
    fs::remove_all(home);
    fs::create_directories(home);
    kit::UserDefaults::resetStandardForTesting();
    kit::Sandbox::setHome(home.string());
    ProtocolSettings::setRootAddress(service.baseUrl() + "/");
    kit::ReachabilityMonitor::setOverride(kit::NetworkKind::WiFi);
    kit::AudioOutput::shared().useCapture({}, false);
    LirvoPersist::sharePersist()->isFirstRunning();  // no first-run guide over the main screen
    auto app = std::make_shared<LirvoPadAppDelegate>();
    kit::Application::shared().setDelegate(app);
    kit::Application::shared().launch();
    settleInRealTime(clock, quick ? 0.5 : 3);

    kit::Compositor compositor;
    compositor.update();
    // (a) At rest on the main screen.
    const double rest = quick ? 1 : 10;
    const uint64_t frames0 = compositor.frames(), pixels0 = compositor.pixelsDrawn();
    for (double t = 0; t < rest; t += kStep) {
        step(clock, kStep);
        compositor.update();
    }
    const uint64_t restFrames = compositor.frames() - frames0, restPixels = compositor.pixelsDrawn() - pixels0;
    bench::addRow("screen at rest, main screen, " + std::to_string(int(rest)) + " s: frames drawn",
                  std::to_string(restFrames), "", 0, 0);
    bench::addRow("screen at rest: pixels drawn and handed to the window", std::to_string(restPixels), "", 0, 0);

    // (b) A song of the chart playing, the docked panel showing its progress and lyric.
    bool listed = false;
    auto requester = std::make_shared<int>(0);
    auto observation = kit::NotificationCenter::defaultCenter().addObserver(
        "Bill_NormalNotification", [&](const kit::Notification& n) {
            auto envelope = n.objectAs<MsgResponseData>();
            if (!envelope || !envelope->isForDelegate(requester)) return;
            const auto* list = envelope->dataAs<CCmdNormalList>();
            auto songs = list ? LvUtilMediaListConvert::getLvMediaInfoArrayWithNormalList(list) : std::nullopt;
            if (!songs || songs->empty()) return;
            auto engine = LvPlayEngine::sharePlayEngine();
            engine->setPlayList(*songs, 6, std::string("排行榜"), std::string("3020"));
            engine->playIndex(0);
            listed = true;
        });
    FacadeListRequest page;
    page.startIndex = 0;
    page.endIndex = 9;
    const FacadeRequest request = page;
    LvFacade::sendMessage(27, requester, &request);
    for (int i = 0; i < 400 && !listed; ++i) settleInRealTime(clock, 0.01);
    if (!listed) {
        state.SkipWithError("the chart did not come");
        return;
    }
    settleInRealTime(clock, quick ? 0.5 : 2);
    compositor.update();
    kit::ImageData previous = kit::render::screen();
    const double play = quick ? 1 : 30;
    const uint64_t frames1 = compositor.frames(), pixels1 = compositor.pixelsDrawn();
    uint64_t changed = 0, changes = 0, wrong = 0;
    Trace trace;
    trace.begin();
    for (double t = 0; t < play; t += kStep) {
        step(clock, kStep);
        const std::vector<kit::Rect> drawnRects = compositor.update();
        kit::ImageData whole = kit::render::screen();
        trace.frame(t, drawnRects, previous, whole);
        const size_t n = changedPixels(previous, whole);
        changed += n;
        if (n) ++changes;
        // What the compositor keeps must be what a whole drawing shows.
        const kit::ImageData kept = kit::render::imageDataOf(compositor.surface());
        if (changedPixels(kept, whole) > 4) {
            ++wrong;
            trace.wrong(kept, whole);
        }
        previous = std::move(whole);
    }
    const double drawn = double(compositor.pixelsDrawn() - pixels1);
    const double frames = double(compositor.frames() - frames1);
    bench::addRow("screen playing with the docked panel, " + std::to_string(int(play)) +
                      " s: pixels drawn (peer: pixels that changed)",
                  number(drawn, "px"), number(double(changed), "px"), drawn, double(changed));
    bench::addRow("screen playing: frames drawn a second (peer: frames that changed a second)",
                  number(frames / play, "/s"), number(double(changes) / play, "/s"), frames / play,
                  double(changes) / play);
    kit::Display::shared().observeMarks(nullptr);
    if (wrong) state.SkipWithError("a kept frame differed from a whole drawing");
    LvPlayEngine::sharePlayEngine()->stop();
    kit::Application::shared().terminate();
    kit::RunLoop::main().runPending();
    service.stop();
    fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return bench::run(argc, argv, [] { benchmark::RegisterBenchmark("screen/rows", measure)->Iterations(1); });
}
