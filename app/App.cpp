#include "app/App.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/ChartPlayer.h"
#include "app/DesktopControls.h"
#include "app/Links.h"
#include "app/Tour.h"
#include "kit/core/Application.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/store/Sandbox.h"
#include "kit/ui/FrontEnd.h"
#include "player/LvPlayEngine.h"
#include "protocol/ReachabilityManager.h"
#include "shell/LirvoPadAppDelegate.h"

namespace lirvo::app {
namespace {

// The tour's steps; false (after telling why) when the file cannot be read or understood.
bool readTour(const std::string& path, std::vector<TourStep>& steps) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "lirvopad: cannot read the tour %s\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = parseTour(text.str());
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "lirvopad: %s: %s\n", path.c_str(), parsed.error.c_str());
        return false;
    }
    steps = std::move(parsed.steps);
    return true;
}

// Benchmarks time a start-up to its first presented frame: when LIRVO_FIRST_FRAME_FILE names a
// file, it is written once, right after that frame.
void markFirstFrame() {
    const char* path = std::getenv("LIRVO_FIRST_FRAME_FILE");
    if (!path || !*path) return;
    if (std::FILE* f = std::fopen(path, "w")) std::fclose(f);
}

}  // namespace

int runApp(const Options& options, const std::atomic<bool>& interrupted) {
    std::vector<TourStep> steps;
    if (!options.tour.empty() && !readTour(options.tour, steps)) return 2;
    if (int status = prepareRun(options)) return status;

    kit::RunLoop& loop = kit::RunLoop::main();
    auto& app = kit::Application::shared();
    app.setDelegate(std::make_shared<LirvoPadAppDelegate>());
    app.launch();
    noteNetworkStatus();
    // Links from other programs: the command line's, then those handed over by later runs.
    const auto links = startLinks(options, kit::Sandbox::home());
    if (options.demoList)
        loadDemoList([](bool loaded) {
            if (!loaded) std::fprintf(stderr, "lirvopad: the demo list could not be fetched\n");
        });

    int status = 0;
    if (!options.tour.empty()) {
        const std::string shots = options.shots.empty() ? "shots" : options.shots;
        std::string error = runTour(steps, shots, [&](double seconds) {
            loop.runUntil([&] { return interrupted.load(); }, seconds);
        });
        if (!error.empty()) {
            std::fprintf(stderr, "lirvopad: %s\n", error.c_str());
            status = 1;
        } else {
            std::printf("lirvopad: the tour's screenshots are in %s\n", shots.c_str());
        }
    } else {
        kit::FrontEnd window;
        // The desktop's media controls: connected once the first screen shows, never waited for.
        std::unique_ptr<DesktopControls> desktop;
        if (window.open("Lirvo Pad") && !window.isHeadless()) {
            window.afterFirstFrame([&] {
                markFirstFrame();
                desktop = DesktopControls::start(&window);
            });
            window.run([&] { return interrupted.load(); });
        } else {
            std::fprintf(stderr, "lirvopad: no display; running without a window (--tour drives it)\n");
            desktop = DesktopControls::start(nullptr);
            // Asleep until a post, a timer or a descriptor; a signal wakes the loop.
            while (!interrupted.load()) loop.runOnceWaiting(3600);
        }
        desktop.reset();
    }

    app.terminate();
    LvPlayEngine::sharePlayEngine()->stop();
    ReachabilityManager::sharedInstance().stopNotifier();
    loop.runPending();
    // Closing the output finishes a WAV file.
    kit::AudioOutput::shared().close();
    return status;
}

}  // namespace lirvo::app
