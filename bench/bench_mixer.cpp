// Decoding and playing a minute of constant 128 kbit/s into the capture sink with the file
// player (file packets into an output queue, the mixer pulling from it), against libmpg123
// decoding the same file directly.
#include <mpg123.h>

#include "bench/BenchSupport.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/media/AudioQueue.h"
#include "player/LvFileAudioPlayer.h"

using namespace kit;

namespace {

std::string song() { return bench::inputDir() + "/minute.mp3"; }

void player(benchmark::State& state) {
    auto& out = AudioOutput::shared();
    size_t frames = 0;
    for (auto _ : state) {
        out.resetForTesting();
        auto capture = out.useCapture({}, false);
        auto player = LvFileAudioPlayer::initWithFilePath(song());
        if (!player) {
            state.SkipWithError("no song");
            break;
        }
        player->play();
        for (int second = 0; second < 75; ++second) {
            auto queue = player->audioQueue();
            uint32_t running = 0;
            if (!queue || queue->getIsRunning(running) != kAudioNoErr || !running) break;
            out.pump(1.0);
        }
        frames = capture->queueStreams().empty() ? 0 : capture->queueStreams()[0].samples.size() / 2;
        player->stop();
    }
    out.resetForTesting();
    if (frames < 59 * 44100) state.SkipWithError("the song did not play whole");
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
}

}  // namespace

int main(int argc, char** argv) {
    kit::RunLoop::bindMainThread();
    return bench::run(argc, argv, [] {
        // The player's decoding and mixing run on this thread (the queue's callbacks only read
        // the file), so processor time compares the same work.
        bench::add("play 60 s CBR 128", "player", player);
        bench::add("play 60 s CBR 128", "baseline", baseline);
    });
}
