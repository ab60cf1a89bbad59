// Starting the player as a whole process against a program that does nothing but is linked
// with, and loads, every library the player links with: `lirvopad --help`, which answers before
// doing any work, and the time from spawning the player against the local service until the
// first sound of a song reaches its output (the first sample that is not zero in its WAV capture).
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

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
    const fs::path dir = fs::temp_directory_path() / ("lirvo-bench-spawn-" + std::to_string(::getpid()));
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

}  // namespace

int main(int argc, char** argv) {
    return bench::run(argc, argv, [] {
        bench::add("start-up (--help)", "player", player)->UseRealTime();
        bench::add("start-up (--help)", "baseline", baseline)->UseRealTime();
        // The same empty program is the baseline: what any process start costs here.
        bench::add("spawn to first audio", "player", firstAudio)->UseRealTime();
        bench::add("spawn to first audio", "baseline", baseline)->UseRealTime();
    });
}
