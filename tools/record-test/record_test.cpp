// Records the microphone for a few seconds through the voice client's recorder, prints the
// level of each 50 ms buffer and writes what it heard as a WAV file.
//
//   record-test [--mic-wav FILE] [--seconds N] OUT.wav
//
// With a display it records the microphone (the file only when no microphone opens); without
// one it plays the file as the microphone at its real pace, as the player does.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "PeltoAudio/Audio/PeltoRecorder.h"
#include "kit/core/Application.h"
#include "kit/media/AudioInput.h"

namespace {

// Keeps the first `wanted` buffers and asks for a stop once it has them.
class Listener : public PeltoRecorderListener {
public:
    explicit Listener(size_t wanted) : wanted_(wanted) {}
    std::weak_ptr<PeltoRecorder> recorder;

    void onWaveData(const uint8_t* bytes, int length) override {
        auto rec = recorder.lock();
        std::lock_guard g(mutex_);
        if (buffers_ >= wanted_) return;
        ++buffers_;
        const auto* s = reinterpret_cast<const int16_t*>(bytes);
        samples_.insert(samples_.end(), s, s + length / 2);
        std::printf("buffer %zu: %d bytes, power %d\n", buffers_, length, rec ? rec->power() : 0);
        if (buffers_ == wanted_ && rec) rec->stopInImmediate(false);
    }
    void onRecorderStop() override {
        std::lock_guard g(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    bool waitForStop(double seconds) {
        std::unique_lock g(mutex_);
        return changed_.wait_for(g, std::chrono::duration<double>(seconds), [&] { return stopped_; });
    }
    std::vector<int16_t> samples() {
        std::lock_guard g(mutex_);
        return samples_;
    }
    size_t buffers() {
        std::lock_guard g(mutex_);
        return buffers_;
    }

private:
    const size_t wanted_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int16_t> samples_;
    size_t buffers_ = 0;
    bool stopped_ = false;
};

int usage() {
    std::fprintf(stderr, "usage: record-test [--mic-wav FILE] [--seconds N] OUT.wav\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string micWav, out;
    double seconds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--mic-wav" || arg == "--seconds") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--mic-wav") micWav = value;
            else seconds = std::atof(value.c_str());
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            return usage();
        }
    }
    if (out.empty() || seconds <= 0 || seconds > 600) return usage();
    kit::Application::shared().setHasDisplay(kit::AudioInput::displayPresent());
    if (!micWav.empty() && !kit::AudioInput::shared().setMicWav(micWav)) {
        std::fprintf(stderr, "record-test: cannot read %s as a WAV file\n", micWav.c_str());
        return 2;
    }

    const auto wanted = size_t(seconds / PeltoRecorder::kBufferSeconds + 0.5);
    auto listener = std::make_shared<Listener>(wanted);
    auto recorder = PeltoRecorder::defaultRecorderWithDelegate(listener);
    listener->recorder = recorder;
    if (!recorder || !recorder->start()) {
        if (recorder) recorder->stopInImmediate(true);
        std::fprintf(stderr, "record-test: cannot record: no microphone%s\n",
                     micWav.empty() ? " and no --mic-wav file" : " and the file did not play");
        return 1;
    }
    const char* from = kit::AudioInput::sourceName(kit::AudioInput::shared().lastSource());
    if (!listener->waitForStop(seconds + 10)) {
        recorder->stopInImmediate(true);
        std::fprintf(stderr, "record-test: the recording did not end in time (%zu of %zu buffers)\n",
                     listener->buffers(), wanted);
        return 1;
    }
    if (!kit::AudioInput::writeWav(out, 8000, listener->samples())) {
        std::fprintf(stderr, "record-test: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("record-test: %zu buffers, %.2f s from %s, written to %s\n", listener->buffers(),
                double(listener->buffers()) * PeltoRecorder::kBufferSeconds, from, out.c_str());
    return 0;
}
