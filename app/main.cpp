// lirvopad: the tablet music player: a window, or a screenshot tour without one. See --help.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/ChartPlayer.h"
#include "app/Links.h"
#include "app/Options.h"
#include "kit/core/Heap.h"
#include "kit/core/RunLoop.h"
#include "kit/store/Sandbox.h"

namespace {

// Written by the signal handler and handed to runApp or runChartPlayer, which take it as their
// sign to stop.
std::atomic<bool> gInterrupted{false};
// Null until main has bound the loop; the handler tests it before use.
kit::RunLoop* gMainLoop = nullptr;

void onSignal(int) {
    gInterrupted = true;
    // Waking the loop is a write to its event descriptor.
    if (gMainLoop) gMainLoop->wake();
}

}  // namespace

// Exit codes: 2 for a bad command line or an unusable data folder, 1 for a link that the running
// player did not take, otherwise 0 or what the player returns. The order matters: the folder is
// checked before the link is offered, because a running player is looked for by that folder, and a
// link that was taken or refused ends this run before any loop or window exists.
int main(int argc, char** argv) {
    kit::keepHeapSlack();
    const auto parsed = lirvo::app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.error) {
        std::fprintf(stderr, "lirvopad: %s\n%s", parsed.error->c_str(), lirvo::app::usageText());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", lirvo::app::usageText());
        return 0;
    }
    const std::string home = parsed.options.home.empty() ? kit::Sandbox::home() : parsed.options.home;
    if (auto problem = lirvo::app::homeProblem(home)) {
        std::fprintf(stderr, "lirvopad: the data folder %s %s\n", home.c_str(), problem->c_str());
        return 2;
    }
    if (!parsed.options.link.empty()) {
        switch (lirvo::app::handOverLink(home, parsed.options.link)) {
            case lirvo::app::HandOver::Taken: return 0;
            case lirvo::app::HandOver::NotTaken:
                std::fprintf(stderr, "lirvopad: the running player did not take the link\n");
                return 1;
            case lirvo::app::HandOver::Failed:
                std::fprintf(stderr, "lirvopad: the running player did not answer; the link was not handed over\n");
                return 1;
            case lirvo::app::HandOver::NoInstance: break;  // this run opens it after launch
        }
    }
    kit::RunLoop::bindMainThread();
    // The pointer is set before the handlers are installed, so a signal that reaches onSignal
    // finds a loop to wake.
    gMainLoop = &kit::RunLoop::main();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (parsed.options.playChart) return lirvo::app::runChartPlayer(parsed.options, gInterrupted);
    return lirvo::app::runApp(parsed.options, gInterrupted);
}
