// Streaming a song from the local service. Two measures, each of the player alone (nothing here
// does the same work to compare with):
// - the whole player process playing the chart for a stretch of time (20 s; 1 s under --smoke),
//   its peak resident memory (VmHWM) and the most anonymous memory (RssAnon) it held, read from
//   /proc every 50 ms;
// - in this process, the time from the streaming player's start() on a song's address until the
//   first sample that is not zero reaches the output (a capture paced by the real clock), the
//   median of many starts.
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/BenchSupport.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/store/Sandbox.h"
#include "player/LvNetAudioPlayer.h"
#include "service/Service.h"

namespace fs = std::filesystem;

namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

// ---- the whole process ----

struct Memory {
    long hwmKiB = 0;   // VmHWM: the most resident memory the process has had
    long anonKiB = 0;  // RssAnon: resident anonymous memory now
};

// False once the process is gone.
bool readMemory(pid_t pid, Memory& m) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    if (!in) return false;
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        long* field = line.rfind("VmHWM:", 0) == 0 ? &m.hwmKiB : line.rfind("RssAnon:", 0) == 0 ? &m.anonKiB : nullptr;
        if (!field) continue;
        *field = std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
        any = true;
    }
    return any;
}

// Reaps the process once it has ended, so that it is never signalled after.
struct Child {
    pid_t pid = -1;
    bool reaped = false;
    bool running() {
        if (!reaped && (pid <= 0 || waitpid(pid, nullptr, WNOHANG) != 0)) reaped = true;
        return !reaped;
    }
    void stop() {
        if (reaped || pid <= 0) return;
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        reaped = true;
    }
};

double streamingSeconds() { return bench::smoke() ? 1.0 : 20.0; }

void streamingMemory(benchmark::State& state) {
    lirvo::service::Service service;
    if (!service.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const double seconds = streamingSeconds();
    const fs::path dir = bench::scratchDir("stream-memory");
    long peakAnonKiB = 0, hwmKiB = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        Child player;
        player.pid = bench::spawn({LIRVO_PLAYER_EXE, "--play-chart", "--service", service.baseUrl(), "--home",
                                  (dir / "home").string(), "--audio", "wav:" + (dir / "out.wav").string()},
                                 (dir / "said.txt").string());
        if (player.pid < 0) {
            state.SkipWithError("the player did not start");
            break;
        }
        // From the spawn on, every 50 ms: the start-up's memory counts as much as the song's.
        Memory m;
        auto sample = [&] {
            if (!readMemory(player.pid, m)) return false;
            peakAnonKiB = std::max(peakAnonKiB, m.anonKiB);
            hwmKiB = std::max(hwmKiB, m.hwmKiB);
            return true;
        };
        // Bounded: the first sound within a minute (a sanitizer build on a busy machine takes
        // seconds to load), then the stretch of streaming.
        const auto spawned = SteadyClock::now();
        bool sounded = false;
        while (secondsSince(spawned) < 60 && player.running() && sample() && !(sounded = bench::wavSounds((dir / "out.wav").string())))
            ::usleep(50000);
        const auto sounding = SteadyClock::now();
        bool alive = sounded;
        while (alive && secondsSince(sounding) < seconds) {
            ::usleep(50000);
            alive = player.running() && sample();
        }
        state.SetIterationTime(secondsSince(sounding));
        player.stop();
        // The first song of the chart must still be the one playing: one stream all along.
        std::ifstream said(dir / "said.txt");
        const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        if (!sounded) {
            state.SkipWithError("no sound within a minute");
            break;
        }
        if (!alive) {
            state.SkipWithError("the player ended while streaming");
            break;
        }
        if (text.find("▶ 1/") == std::string::npos || text.find("▶ 2/") != std::string::npos ||
            text.find("■") != std::string::npos || text.find("✗") != std::string::npos) {
            state.SkipWithError(("the first song did not play all along: " + text).c_str());
            break;
        }
    }
    fs::remove_all(dir);
    service.stop();
    state.counters["peak_rss_MiB"] = double(hwmKiB) / 1024.0;
    state.counters["peak_anon_MiB"] = double(peakAnonKiB) / 1024.0;
}

// ---- in this process ----

// The address of the catalogue's first song of at least 20 s.
std::string songAddress(const lirvo::service::Service& service) {
    std::ifstream in(service.dataDir() + "/catalogue.json");
    const auto catalogue = nlohmann::json::parse(in, nullptr, false);
    if (!catalogue.is_object()) return {};
    for (const auto& song : catalogue.value("songs", nlohmann::json::array()))
        if (song.value("seconds", 0) >= 20) return service.baseUrl() + "/" + song.value("file", std::string());
    return {};
}

// Whether the capture's mix holds a sample that is not zero past `checked` (moved on).
bool captureSounds(const kit::AudioCapture& capture, size_t& checked) {
    const std::vector<int16_t> mixed = capture.mixed();
    const bool any = std::any_of(mixed.begin() + std::ptrdiff_t(std::min(checked, mixed.size())), mixed.end(),
                                 [](int16_t s) { return s != 0; });
    checked = mixed.size();
    return any;
}

void firstAudioFromStart(benchmark::State& state) {
    lirvo::service::Service service;
    if (!service.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const std::string address = songAddress(service);
    if (address.empty()) {
        state.SkipWithError("the catalogue has no song of 20 s");
        return;
    }
    const fs::path home = bench::scratchDir("stream-start");
    fs::create_directories(home);
    kit::Sandbox::setHome(home.string());
    auto& output = kit::AudioOutput::shared();
    auto capture = output.useCapture({}, true);
    auto& mainLoop = kit::RunLoop::main();
    for (auto _ : state) {
        auto player = LvNetAudioPlayer::initWithNetURL(address);
        capture->clear();
        size_t checked = 0;
        // Bounded: ten seconds at most, looking every 0.2 ms and turning the main loop as the
        // program's would.
        const auto started = SteadyClock::now();
        player->start();
        bool sounded = false;
        while (!(sounded = captureSounds(*capture, checked)) && secondsSince(started) < 10) {
            mainLoop.runPending();
            ::usleep(200);
        }
        state.SetIterationTime(secondsSince(started));
        player->stop();
        const bool ended = player->waitForThreadEnd(5);
        mainLoop.runPending();
        if (!sounded) {
            state.SkipWithError("no sound within ten seconds");
            break;
        }
        if (!ended) {
            state.SkipWithError("the streaming thread did not end");
            break;
        }
    }
    output.close();
    mainLoop.runPending();
    service.stop();
    fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run(argc, argv, [] {
        const std::string stretch = "streaming " + std::to_string(int(streamingSeconds())) + " s";
        bench::add(stretch, "player", streamingMemory)->UseManualTime()->Iterations(1);
        auto* start = bench::add("first audio from start() of a stream on loopback", "player", firstAudioFromStart);
        start->UseManualTime()->Iterations(1);
        if (!bench::smoke()) start->Repetitions(25)->ReportAggregatesOnly(true);
    });
}
