// The player as a whole process beside real players in the same run, on the same song from the
// same local service: processor time at rest and playing (the player and MPD into null outputs,
// mpv too), and the time from spawning to the first sound (the player and mpv into a FIFO, and
// mpg123, one decoder, the floor). Peers that are not installed are left out (bench/run
// installs them). Each figure is written as a row of its own (bench::addRow).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench/BenchSupport.h"
#include "service/Service.h"

namespace fs = std::filesystem;

namespace {

double realNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Real seconds a step waits for a process at most (a sanitized build on a loaded machine is slow).
constexpr double kLongestWait = 60;

void finish(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        sleepFor(0.01);
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool runQuietly(std::vector<std::string> args) {
    pid_t pid = bench::spawn(std::move(args));
    if (pid < 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Processor seconds per wall second of a process over `seconds`, after `settle` seconds.
double loadOf(pid_t pid, double settle, double seconds) {
    sleepFor(settle);
    const double cpu0 = bench::processorSeconds(pid), t0 = realNow();
    sleepFor(seconds);
    const double cpu1 = bench::processorSeconds(pid), t1 = realNow();
    if (cpu0 < 0 || cpu1 < 0) return -1;
    return (cpu1 - cpu0) / (t1 - t0);
}

std::string percent(double load) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %% of a core", load * 100);
    return text;
}

std::string millis(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
    return text;
}

// Reads the FIFO until a sample that is not zero (past a 44-byte WAV header when `wav`).
// Answers the clock time it came at, or 0 after `timeout` seconds.
double firstSound(const std::string& fifo, bool wav, double timeout) {
    const double deadline = realNow() + timeout;
    int fd = -1;
    while (fd < 0 && realNow() < deadline) {
        fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) sleepFor(0.0005);
    }
    if (fd < 0) return 0;
    size_t skip = wav ? 44 : 0;
    unsigned char buffer[8192];
    while (realNow() < deadline) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            sleepFor(0.0005);
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (skip > 0) {
                --skip;
                continue;
            }
            if (buffer[i] != 0) {
                const double at = realNow();
                ::close(fd);
                return at;
            }
        }
    }
    ::close(fd);
    return 0;
}

struct Peers {
    std::string mpd = bench::which("mpd"), mpc = bench::which("mpc"), mpv = bench::which("mpv"),
                mpg123 = bench::which("mpg123");
};

// MPD with a throw-away configuration: a null output, its files in `dir`, on a free port.
struct Mpd {
    pid_t pid = -1;
    std::string port;
    std::string mpc;
    bool start(const Peers& peers, const fs::path& dir, int portNumber) {
        if (peers.mpd.empty() || peers.mpc.empty()) return false;
        mpc = peers.mpc;
        port = std::to_string(portNumber);
        fs::create_directories(dir / "music");
        std::ofstream conf(dir / "mpd.conf");
        conf << "music_directory \"" << (dir / "music").string() << "\"\n"
             << "db_file \"" << (dir / "db").string() << "\"\n"
             << "state_file \"" << (dir / "state").string() << "\"\n"
             << "log_file \"" << (dir / "log").string() << "\"\n"
             << "bind_to_address \"127.0.0.1\"\nport \"" << port << "\"\n"
             << "audio_output {\n  type \"null\"\n  name \"null\"\n}\n";
        conf.close();
        pid = bench::spawn({peers.mpd, "--no-daemon", (dir / "mpd.conf").string()});
        for (int i = 0; i < 500 && pid > 0; ++i) {
            if (command({"status"})) return true;
            sleepFor(0.01);
        }
        return false;
    }
    bool command(std::vector<std::string> args) {
        std::vector<std::string> full{mpc, "-q", "-p", port};
        full.insert(full.end(), args.begin(), args.end());
        return runQuietly(full);
    }
    ~Mpd() { finish(pid); }
};

void measure(benchmark::State& state) {
    for (auto _ : state) {
    }
    const bool quick = bench::smoke();
    // The table's measures: 20 s each; the test build's smoke run only shows it works.
    const double span = quick ? 0.5 : 20, settle = quick ? 0.5 : 3;
    lirvo::service::Service service;
    if (!service.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const fs::path dir = bench::scratchDir("peers");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Peers peers;
    auto freshHome = [&] {
        fs::remove_all(dir / "home");
        fs::create_directories(dir / "home");
        return (dir / "home").string();
    };

    // At rest: the main screen without a window, nothing played.
    {
        pid_t app = bench::spawn({LIRVO_PLAYER_EXE, "--service", service.baseUrl(), "--home", freshHome(), "--audio", "null"});
        const double load = loadOf(app, settle, span);
        finish(app);
        bench::addRow("at rest, main screen without a window, processor", percent(load), "", 0, 0);
        if (!quick) {
            Mpd mpd;
            if (mpd.start(peers, dir / "mpd-idle", 6600 + (::getpid() % 1000) + 1000)) {
                const double peer = loadOf(mpd.pid, settle, span);
                bench::addRow("at rest, processor (peer: MPD idle)", percent(load), percent(peer), load,
                              std::max(peer, 1e-6));
            }
        }
    }

    // Playing: the chart into the null output (paced in real time); the song it plays first is
    // the one the peers play.
    std::string song;
    {
        pid_t app = bench::spawn({LIRVO_PLAYER_EXE, "--play-chart", "--service", service.baseUrl(), "--home", freshHome(),
                                  "--audio", "null"});
        // Measured once the song is asked for (the chart comes first; slowly on a loaded machine).
        auto asked = [&] {
            for (const auto& r : service.requests())
                if (r.path.rfind("/music/", 0) == 0) return service.baseUrl() + r.path;
            return std::string();
        };
        for (const double until = realNow() + kLongestWait; song.empty() && realNow() < until; sleepFor(0.02))
            song = asked();
        const double load = song.empty() ? 0 : loadOf(app, settle, span);
        finish(app);
        if (song.empty()) {
            state.SkipWithError("the player asked for no song");
            fs::remove_all(dir);
            return;
        }
        double mpdLoad = 0, mpvLoad = 0;
        if (!quick) {
            Mpd mpd;
            if (mpd.start(peers, dir / "mpd-play", 6600 + (::getpid() % 1000) + 2000) && mpd.command({"add", song}) &&
                mpd.command({"repeat", "on"}) && mpd.command({"play"}))
                mpdLoad = loadOf(mpd.pid, settle, span);
            if (!peers.mpv.empty()) {
                pid_t mpv = bench::spawn({peers.mpv, "--no-config", "--no-video", "--ao=null", "--loop-file=inf", song});
                mpvLoad = loadOf(mpv, settle, span);
                finish(mpv);
            }
        }
        bench::addRow("playing a song from the local service, processor (peer: MPD)", percent(load),
                      mpdLoad > 0 ? percent(mpdLoad) : "", load, mpdLoad);
        if (mpvLoad > 0) bench::addRow("the same beside mpv --no-video --ao=null", percent(load), percent(mpvLoad), load, mpvLoad);
    }

    // Spawn to the first sound, into a FIFO each.
    const std::string fifo = (dir / "sound.fifo").string();
    auto spawnToSound = [&](std::vector<std::string> args, bool wav) {
        fs::remove(fifo);
        if (::mkfifo(fifo.c_str(), 0600) != 0) return 0.0;
        const double t0 = realNow();
        pid_t pid = bench::spawn(std::move(args));
        const double at = pid > 0 ? firstSound(fifo, wav, kLongestWait) : 0;
        finish(pid);
        return at > 0 ? at - t0 : 0.0;
    };
    const int runs = quick ? 1 : 5;
    auto median = [&](const std::function<double()>& once) {
        std::vector<double> all;
        for (int i = 0; i < runs; ++i)
            if (double t = once(); t > 0) all.push_back(t);
        if (all.empty()) return 0.0;
        std::sort(all.begin(), all.end());
        return all[all.size() / 2];
    };
    const double app = median([&] {
        return spawnToSound({LIRVO_PLAYER_EXE, "--play-chart", "--service", service.baseUrl(), "--home", freshHome(),
                             "--audio", "wav:" + fifo},
                            true);
    });
    if (app <= 0) {
        state.SkipWithError("no sound from the player");
        fs::remove_all(dir);
        return;
    }
    double floor = 0;
    if (!quick && !peers.mpg123.empty())
        floor = median([&] { return spawnToSound({peers.mpg123, "-q", "-w", fifo, song}, true); });
    double mpv = 0;
    if (!quick && !peers.mpv.empty())
        mpv = median([&] {
            return spawnToSound({peers.mpv, "--no-config", "--no-video", "--ao=pcm", "--ao-pcm-file=" + fifo, song}, true);
        });
    bench::addRow("spawn to first sound, median of " + std::to_string(runs) + " (peer: mpg123, one decoder)", millis(app),
                  floor > 0 ? millis(floor) : "", app, floor);
    if (mpv > 0) bench::addRow("the same beside mpv (a full player)", millis(app), millis(mpv), app, mpv);
    fs::remove_all(dir);
    service.stop();
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run(argc, argv, [] { benchmark::RegisterBenchmark("peers/rows", measure)->Iterations(1)->UseRealTime(); });
}
