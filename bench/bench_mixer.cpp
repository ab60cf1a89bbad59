// Decoding and playing a minute of constant 128 kbit/s with the file player (file packets into
// an output queue, the mixer pulling from it), against libmpg123 decoding the same file
// directly: into the null sink, as a player without a sound device plays, and into the capture
// sink that tests read, which also keeps what each queue played. Each side reports the seconds
// of audio it played (the counter audio_s), so the table also shows the time per second of audio.
#include <mpg123.h>

#include "bench/BenchSupport.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/AudioQueue.h"
#include "player/LvFileAudioPlayer.h"

using namespace kit;

namespace {

std::string song() { return bench::inputDir() + "/minute.mp3"; }

constexpr double kAudioSeconds = 60;

void perAudioSecond(benchmark::State& state) { state.counters["audio_s"] = kAudioSeconds; }

// Plays the song to its end, the output pumped on this thread; answers the seconds played.
double playWhole(AudioOutput& out) {
    auto player = LvFileAudioPlayer::initWithFilePath(song());
    if (!player) return 0;
    player->play();
    int second = 0;
    for (; second < 75; ++second) {
        auto queue = player->audioQueue();
        uint32_t running = 0;
        if (!queue || queue->getIsRunning(running) != kAudioNoErr || !running) break;
        out.pump(1.0);
    }
    player->stop();
    return second;
}

void playerNull(benchmark::State& state) {
    auto& out = AudioOutput::shared();
    // The null sink's own pacer follows this clock, which stands still: only pump() renders.
    kit::ManualClock clock;
    double seconds = 0;
    for (auto _ : state) {
        out.resetForTesting();
        out.useNull();
        seconds = playWhole(out);
    }
    out.resetForTesting();
    if (seconds < 59) state.SkipWithError("the song did not play whole");
    perAudioSecond(state);
}

void playerCapture(benchmark::State& state) {
    auto& out = AudioOutput::shared();
    size_t frames = 0;
    for (auto _ : state) {
        out.resetForTesting();
        auto capture = out.useCapture({}, false);
        playWhole(out);
        frames = capture->queueStreams().empty() ? 0 : capture->queueStreams()[0].samples.size() / 2;
    }
    out.resetForTesting();
    if (frames < 59 * 44100) state.SkipWithError("the song did not play whole");
    perAudioSecond(state);
}

void baseline(benchmark::State& state) {
    mpg123_init();
    size_t total = 0;
    for (auto _ : state) {
        int err = 0;
        mpg123_handle* h = mpg123_new(nullptr, &err);
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        if (mpg123_open(h, song().c_str()) != MPG123_OK) {
            state.SkipWithError("no song");
            mpg123_delete(h);
            break;
        }
        std::vector<unsigned char> buf(65536);
        total = 0;
        for (;;) {
            size_t done = 0;
            int rc = mpg123_read(h, buf.data(), buf.size(), &done);
            total += done;
            if (rc == MPG123_NEW_FORMAT) continue;
            if (rc != MPG123_OK) break;
        }
        mpg123_close(h);
        mpg123_delete(h);
    }
    benchmark::DoNotOptimize(total);
    perAudioSecond(state);
}

}  // namespace

int main(int argc, char** argv) {
    kit::RunLoop::bindMainThread();
    return bench::run(argc, argv, [] {
        // The player's decoding and mixing run on this thread (the queue's callbacks only read
        // the file), so processor time compares the same work.
        bench::add("play 60 s CBR 128 into the null sink", "player", playerNull);
        bench::add("play 60 s CBR 128 into the null sink", "baseline", baseline);
        bench::add("play 60 s CBR 128 into the capture", "player", playerCapture);
        bench::add("play 60 s CBR 128 into the capture", "baseline", baseline);
    });
}
