/*
 * Opens sources of mono 16-bit samples for recording and feeds them to a sink. A source is either
 * an SDL capture device or a paced playback of samples from memory or a WAV file; the open
 * function chooses among them from the configured state. The sink runs on SDL's audio thread or on
 * the pacing thread, not on the thread that opened the source. One global lock covers SDL's
 * subsystem and devices, while the instance's own mutex covers the configuration.
 */
#include "kit/media/AudioInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/core/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/Timer.h"
#include "kit/media/LoopThread.h"

namespace kit {

namespace {

// SDL's audio subsystem is counted; opening and closing capture devices take turns.
std::mutex gSdlMutex;

// Sources opened and not yet closed, so tests can see when a source closes.
std::atomic<int> gOpenSources{0};

// Holds one capture device together with one reference on SDL's audio subsystem. A nonzero device_
// means both are held, so close can be repeated and the destructor can call it. SDL keeps a raw
// pointer to the object, which therefore must not move while the device is open.
class DeviceSource : public AudioInputSource {
public:
    explicit DeviceSource(AudioInputSink sink) : sink_(std::move(sink)) {}
    ~DeviceSource() override { close(); }

    bool open(uint32_t rate) {
        std::lock_guard g(gSdlMutex);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        const char* driver = SDL_GetCurrentAudioDriver();
        // The dummy driver records silence out of nothing: it is no microphone.
        if (!driver || std::strcmp(driver, "dummy") == 0) {
            // Each failure after a successful init gives its reference back, or the subsystem's
            // count would stay raised.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = int(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 256;
        want.callback = [](void* self, Uint8* stream, int len) {
            // SDL gives the length in bytes and the sink takes samples: a buffer of 512 bytes is
            // 256 samples.
            static_cast<DeviceSource*>(self)->sink_(reinterpret_cast<const int16_t*>(stream), size_t(len) / 2);
        };
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts whatever the device records into the asked format.
        device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (device_ == 0) {
            kit::log::info("no microphone: %s", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // SDL opens devices paused, so recording starts here, and the sink may be called before
        // this function returns.
        SDL_PauseAudioDevice(device_, 0);
        ++gOpenSources;
        return true;
    }

    void close() override {
        std::lock_guard g(gSdlMutex);
        if (device_ == 0) return;
        // SDL waits for a running callback before the device is gone, so the sink and this object
        // are no longer used by it afterwards. The device goes before the subsystem reference that
        // it depends on.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = 0;
        --gOpenSources;
    }

private:
    AudioInputSink sink_;
    SDL_AudioDeviceID device_ = 0;
};

// Samples handed out as kit::Clock moves, at `rate` a second, then silence.
class PacedSource : public AudioInputSource {
public:
    PacedSource(std::shared_ptr<const std::vector<int16_t>> samples, uint32_t rate, AudioInputSink sink)
        : samples_(std::move(samples)), rate_(rate), sink_(std::move(sink)), thread_("mic-pacer") {}
    ~PacedSource() override { close(); }

    // Call once, right after construction. The start time is set before the thread exists, so the
    // first tick already sees it.
    void start() {
        started_ = Clock::now();
        ++gOpenSources;
        // The timer is scheduled from inside the new thread, so that its ticks run on that
        // thread's loop.
        thread_.start([this] { timer_ = Timer::schedule(kTick, true, [this](Timer&) { tick(); }); });
    }

    void close() override {
        // The destructor calls close again after an explicit close; without this check the count
        // of open sources would drop twice.
        if (closed_) return;
        closed_ = true;
        // The thread ends first, because it is the one that writes timer_ and calls the sink.
        thread_.stop();
        if (timer_) timer_->invalidate();
        --gOpenSources;
    }

private:
    static constexpr double kTick = 0.01;
    static constexpr uint64_t kChunk = 4000;

    // Computes how many samples are due since the start, not since the last tick, so a late tick
    // catches up and rounding does not add up. At 8000 a second, 0.0125 s after the start, 100 are
    // due in total.
    void tick() {
        // The small margin keeps a clock moved by exactly one buffer from falling a sample short.
        const auto due = uint64_t(std::floor((Clock::now() - started_) * rate_ + 1e-6));
        std::vector<int16_t> chunk;
        while (delivered_ < due) {
            // A clock that jumps ahead is served in pieces: one second at 16000 a second becomes
            // four sink calls of 4000 samples.
            const uint64_t n = std::min(due - delivered_, kChunk);
            // The chunk begins as silence and the recording is copied over its front. With 100
            // samples left and 4000 due, the other 3900 stay zero.
            chunk.assign(size_t(n), 0);
            const std::vector<int16_t>& s = *samples_;
            if (delivered_ < s.size()) {
                const uint64_t have = std::min<uint64_t>(n, s.size() - delivered_);
                std::copy_n(s.begin() + std::ptrdiff_t(delivered_), size_t(have), chunk.begin());
            }
            sink_(chunk.data(), chunk.size());
            delivered_ += n;
        }
    }

    std::shared_ptr<const std::vector<int16_t>> samples_;
    uint32_t rate_;
    AudioInputSink sink_;
    LoopThread thread_;
    std::shared_ptr<Timer> timer_;  // set on the pacing thread, read after it ended
    double started_ = 0;
    uint64_t delivered_ = 0;  // pacing thread only
    bool closed_ = false;
};

}  // namespace

AudioInput& AudioInput::shared() {
    static auto* input = new AudioInput();
    return *input;
}

bool AudioInput::readWav(const std::string& path, uint32_t rate, std::vector<int16_t>& out) {
    out.clear();
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) return false;
    // The stream does format, channel and rate conversion in one go, down to one channel at the
    // asked rate.
    SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, int(rate));
    // SDL keeps the resampler's last output back even when flushed: half a second of silence
    // after the file pushes it out, and the answer is cut to the file's own length.
    const uint32_t frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    const std::vector<uint8_t> padding(size_t(spec.freq / 2) * frameBytes, spec.silence);
    const uint64_t frames = frameBytes ? length / frameBytes : 0;
    // The file's length at the new rate: 22050 frames at 44100 Hz give 4000 samples at 8000 Hz.
    // The product is 64 bits wide, and the lower bound of 1 avoids dividing by zero.
    const auto expected = size_t(frames * rate / uint64_t(std::max(spec.freq, 1)));
    // The chain stops at the first failure, a null stream included, and the cleanup below runs
    // either way.
    bool ok = stream && SDL_AudioStreamPut(stream, data, int(length)) == 0 &&
              SDL_AudioStreamPut(stream, padding.data(), int(padding.size())) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        out.resize(size_t(SDL_AudioStreamAvailable(stream)) / 2);
        ok = SDL_AudioStreamGet(stream, out.data(), int(out.size() * 2)) == int(out.size() * 2);
        out.resize(std::min(out.size(), expected));
    }
    if (stream) SDL_FreeAudioStream(stream);
    SDL_FreeWAV(data);
    if (!ok) out.clear();
    return ok;
}

bool AudioInput::writeWav(const std::string& path, uint32_t rate, const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> file(44 + size_t(dataBytes));
    auto put = [&](size_t at, uint32_t v, int bytes) {
        // Writes the low byte first whatever the machine's own order, as WAV requires: 8000 in
        // four bytes becomes 40 1F 00 00.
        for (int i = 0; i < bytes; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    std::memcpy(file.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 100 samples are 200 bytes of data, so 236 is
    // stored for a file of 244.
    put(4, 36 + dataBytes, 4);
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);         // format chunk size
    put(20, 1, 2);          // integer PCM
    put(22, 1, 2);          // one channel
    put(24, rate, 4);
    put(28, rate * 2, 4);   // bytes a second
    put(32, 2, 2);          // bytes a frame
    put(34, 16, 2);         // bits a sample
    std::memcpy(file.data() + 36, "data", 4);
    put(40, dataBytes, 4);
    for (size_t i = 0; i < samples.size(); ++i) put(44 + 2 * i, uint16_t(samples[i]), 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool whole = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing comes first in the condition so that it happens even after a short write. Its result
    // counts too, since buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && whole;
}

bool AudioInput::setMicWav(const std::string& path) {
    if (!path.empty()) {
        std::vector<int16_t> probe;
        // A trial read refuses an unusable file and keeps the previous setting. The samples are
        // dropped, so the rate does not matter here. An empty path skips the trial and clears the
        // setting.
        if (!readWav(path, 8000, probe)) return false;
    }
    std::lock_guard g(mutex_);
    micWav_ = path;
    return true;
}

std::string AudioInput::micWav() {
    std::lock_guard g(mutex_);
    return micWav_;
}

void AudioInput::useMemory(std::vector<int16_t> samples) {
    std::lock_guard g(mutex_);
    // An empty vector still counts as set and makes a source of pure silence. Sources already open
    // hold their own reference to the earlier samples.
    memory_ = std::make_shared<const std::vector<int16_t>>(std::move(samples));
}

void AudioInput::resetForTesting() {
    std::lock_guard g(mutex_);
    micWav_.clear();
    memory_.reset();
    last_ = Source::None;
}

std::unique_ptr<AudioInputSource> AudioInput::open(uint32_t rate, AudioInputSink sink, Source* chosen) {
    std::shared_ptr<const std::vector<int16_t>> memory;
    std::string file;
    {
        // The settings are copied under the lock and used outside it, so slow device or file work
        // does not block other callers.
        std::lock_guard g(mutex_);
        memory = memory_;
        file = micWav_;
    }
    std::unique_ptr<AudioInputSource> source;
    Source kind = Source::None;
    auto paced = [&](std::shared_ptr<const std::vector<int16_t>> samples, Source k) {
        // Each attempt gets its own copy of the sink, so a device that fails to open leaves it
        // usable for the WAV file.
        auto s = std::make_unique<PacedSource>(std::move(samples), rate, sink);
        s->start();
        source = std::move(s);
        kind = k;
    };
    auto device = [&] {
        auto d = std::make_unique<DeviceSource>(sink);
        if (!d->open(rate)) return false;
        source = std::move(d);
        kind = Source::Device;
        return true;
    };
    auto wavFile = [&] {
        auto samples = std::make_shared<std::vector<int16_t>>();
        if (readWav(file, rate, *samples)) paced(std::move(samples), Source::WavFile);
        else kit::log::warn("the microphone file cannot be read");
    };
    const bool display = Application::shared().hasDisplay();
    // Memory wins over everything else. With a display the microphone is tried first and the file
    // is the fallback; without one, a configured file is used alone, and the microphone is tried
    // just when no file is set.
    if (memory) {
        paced(memory, Source::Memory);
    } else if (display) {
        if (!device() && !file.empty()) wavFile();
    } else if (!file.empty()) {
        wavFile();
    } else {
        device();
    }
    // The caller learns of None when nothing opened, while last_ keeps the last source that did
    // open.
    if (chosen) *chosen = kind;
    if (source) {
        std::lock_guard g(mutex_);
        last_ = kind;
    }
    return source;
}

int AudioInput::openSources() { return gOpenSources.load(); }

AudioInput::Source AudioInput::lastSource() {
    std::lock_guard g(mutex_);
    return last_;
}

const char* AudioInput::sourceName(Source source) {
    switch (source) {
        case Source::Device: return "the microphone";
        case Source::WavFile: return "the WAV file";
        case Source::Memory: return "memory";
        case Source::None: break;
    }
    return "nothing";
}

bool AudioInput::displayPresent() {
    std::lock_guard g(gSdlMutex);
    // SDL counts subsystem users, so this brief init and quit does not shut down video that the
    // program is already using.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // The offscreen and dummy drivers initialise without a screen, so a successful init alone does
    // not prove that there is a display.
    const bool present = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return present;
}

}  // namespace kit
