// Starting the player as a whole process against a program that does nothing but is linked
// with, and loads, every library the player links with: `lirvopad --help`, which answers before
// doing any work, and the time from spawning the player against the local service until the
// first sound of a song reaches its output (the first sample that is not zero in its WAV capture).
// With Xvfb installed, also the time from spawning the player with a window until it presents its
// main screen, beside a program that only opens a window and presents one frame.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "bench/BenchSupport.h"
#include "service/Service.h"

namespace fs = std::filesystem;

namespace {

bool runQuietly(std::vector<std::string> args) {
    pid_t pid = bench::spawn(std::move(args));
    if (pid < 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void firstAudio(benchmark::State& state) {
    lirvo::service::Service service;
    if (!service.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const fs::path dir = bench::scratchDir("spawn");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        state.ResumeTiming();
        pid_t pid = bench::spawn({LIRVO_PLAYER_EXE, "--play-chart", "--service", service.baseUrl(), "--home", (dir / "home").string(),
                                  "--audio", "wav:" + (dir / "out.wav").string()});
        // Bounded: ten seconds at most, looking every half millisecond.
        bool sounded = false;
        for (int i = 0; i < 20000 && pid > 0 && !(sounded = bench::wavSounds((dir / "out.wav").string())); ++i) ::usleep(500);
        state.PauseTiming();
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!sounded) {
            state.SkipWithError("no sound within ten seconds");
            break;
        }
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    service.stop();
}

void player(benchmark::State& state) {
    for (auto _ : state)
        if (!runQuietly({LIRVO_PLAYER_EXE, "--help"})) state.SkipWithError("lirvopad --help failed");
}

void baseline(benchmark::State& state) {
    for (auto _ : state)
        if (!runQuietly({LIRVO_EMPTY_EXE})) state.SkipWithError("the empty program failed");
}

double realNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void finish(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A virtual display of its own for the window measures: Xvfb picks a free display number and
// writes it to the descriptor it is given.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;
    bool start() {
        const std::string xvfb = bench::which("Xvfb");
        int ends[2];
        if (xvfb.empty() || ::pipe2(ends, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        std::string number;
        pollfd p{ends[0], POLLIN, 0};
        char c = 0;
        // Bounded: a loaded machine starts the server slowly.
        while (pid > 0 && ::poll(&p, 1, 30000) == 1 && ::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ends[0]);
        if (number.empty()) return false;
        name = ":" + number;
        return true;
    }
    ~VirtualDisplay() { finish(pid); }
};

// Seconds from spawning `args` until it writes the file LIRVO_FIRST_FRAME_FILE names; 0 when it
// does not within a minute. The program is ended right after.
double spawnToFrame(const std::vector<std::string>& args, const std::string& marker) {
    std::filesystem::remove(marker);
    const double t0 = realNow();
    pid_t pid = bench::spawn(args);
    struct stat st{};
    double at = 0;
    for (const double until = t0 + 60; pid > 0 && realNow() < until; ::usleep(500))
        if (::stat(marker.c_str(), &st) == 0) {
            at = realNow();
            break;
        }
    finish(pid);
    return at > 0 ? at - t0 : 0;
}

void firstFrame(benchmark::State& state) {
    for (auto _ : state) {
    }
    VirtualDisplay display;
    if (!display.start()) return;  // no Xvfb here: the row is left out
    lirvo::service::Service service;
    if (!service.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const fs::path dir = bench::scratchDir("frame");
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    const std::string marker = (dir / "frame").string();
    // The children see the virtual display; this process's own settings come back afterwards.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return std::pair<bool, std::string>(v != nullptr, v ? v : "");
    };
    const auto oldDisplay = saved("DISPLAY"), oldDriver = saved("SDL_VIDEODRIVER");
    auto restore = [](const char* name, const std::pair<bool, std::string>& v) {
        if (v.first) ::setenv(name, v.second.c_str(), 1);
        else ::unsetenv(name);
    };
    ::setenv("DISPLAY", display.name.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("LIRVO_FIRST_FRAME_FILE", marker.c_str(), 1);
    const std::vector<std::string> app{LIRVO_PLAYER_EXE, "--service", service.baseUrl(), "--home", (dir / "home").string(),
                                       "--audio", "null"};
    // The first launch shows the guide over the main screen; every later one the main screen.
    const bool launched = spawnToFrame(app, marker) > 0;
    const int runs = bench::smoke() ? 1 : 5;
    std::vector<double> player, peer;
    for (int i = 0; launched && i < runs; ++i) {
        if (double t = spawnToFrame(app, marker); t > 0) player.push_back(t);
        if (double t = spawnToFrame({LIRVO_FIRST_FRAME_EXE}, marker); t > 0) peer.push_back(t);
    }
    ::unsetenv("LIRVO_FIRST_FRAME_FILE");
    restore("DISPLAY", oldDisplay);
    restore("SDL_VIDEODRIVER", oldDriver);
    fs::remove_all(dir);
    service.stop();
    if (player.empty() || peer.empty()) {
        state.SkipWithError(player.empty() ? "the player presented no frame" : "the one-frame program presented none");
        return;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto millis = [](double s) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
        return std::string(text);
    };
    const double p = median(player), b = median(peer);
    bench::addRow("spawn to the first presented main screen, window under Xvfb, median of " + std::to_string(runs) +
                      " (peer: a program presenting one SDL frame)",
                  millis(p), millis(b), p, b);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run(argc, argv, [] {
        bench::add("start-up (--help)", "player", player)->UseRealTime();
        bench::add("start-up (--help)", "baseline", baseline)->UseRealTime();
        // The same empty program is the baseline: what any process start costs here.
        bench::add("spawn to first audio", "player", firstAudio)->UseRealTime();
        bench::add("spawn to first audio", "baseline", baseline)->UseRealTime();
        benchmark::RegisterBenchmark("first frame/rows", firstFrame)->Iterations(1)->UseRealTime();
    });
}
