#include "kit/media/AudioOutput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/Timer.h"
#include "kit/media/AudioQueue.h"
#include "kit/media/AudioSession.h"
#include "kit/media/LoopThread.h"

namespace kit {

// ---- WAV files ----

namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

struct WavFile {
    FILE* f = nullptr;
    uint32_t rate = 0, channels = 0;
    uint64_t dataBytes = 0;
    // A pipe (a FIFO read by another program) takes the header once, before the sound.
    bool seekable = true;

    bool open(const std::string& path, uint32_t r, uint32_t ch) {
        f = std::fopen(path.c_str(), "wb");
        rate = r;
        channels = ch;
        if (!f) return false;
        seekable = std::fseek(f, 0, SEEK_SET) == 0;
        writeHeader();
        return true;
    }
    void writeHeader() {
        if (!seekable && dataBytes > 0) return;
        uint8_t h[44];
        const uint32_t data = uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFFFull - 36));
        std::memcpy(h, "RIFF", 4);
        put32(h + 4, 36 + data);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, 1);
        put16(h + 22, uint16_t(channels));
        put32(h + 24, rate);
        put32(h + 28, rate * channels * 2);
        put16(h + 32, uint16_t(channels * 2));
        put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(h + 40, data);
        std::fseek(f, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, f);
        std::fseek(f, 0, SEEK_END);
    }
    void append(const int16_t* s, size_t frames) {
        if (!f) return;
        // WAV data is little-endian, as is every machine this runs on.
        std::fwrite(s, sizeof(int16_t) * channels, frames, f);
        const uint64_t before = dataBytes;
        dataBytes += frames * channels * sizeof(int16_t);
        if (before / 176400 != dataBytes / 176400) writeHeader();  // sizes stay usable while running
    }
    void close() {
        if (!f) return;
        writeHeader();
        std::fclose(f);
        f = nullptr;
    }
};

}  // namespace

struct AudioCaptureFiles {
    WavFile mixed;
};

// ---- capture ----

AudioCapture::AudioCapture(std::string wavPath) : wavPath_(std::move(wavPath)) {
    if (wavPath_.empty()) return;
    auto files = std::make_unique<AudioCaptureFiles>();
    if (!files->mixed.open(wavPath_, AudioOutput::kSampleRate, AudioOutput::kChannels)) {
        kit::log::error("cannot write the audio capture file");
        return;
    }
    files_ = std::move(files);
}

AudioCapture::~AudioCapture() {
    if (!files_) return;
    files_->mixed.close();
}

bool AudioCapture::wavOpen() const { return files_ != nullptr; }

void AudioCapture::appendMixed(const int16_t* s, size_t frames) {
    std::lock_guard g(mutex_);
    if (auto* files = files_.get()) {
        files->mixed.append(s, frames);
        return;
    }
    if (!wavPath_.empty()) return;
    mixed_.insert(mixed_.end(), s, s + frames * AudioOutput::kChannels);
}

void AudioCapture::appendQueue(uint64_t id, uint32_t rate, uint32_t channels, const int16_t* s, size_t frames) {
    std::lock_guard g(mutex_);
    // Each queue's own stream is a test facility, kept in memory; a WAV capture holds the mix only.
    if (!wavPath_.empty()) return;
    auto it = std::find_if(streams_.begin(), streams_.end(), [&](auto& q) { return q.queueId == id; });
    if (it == streams_.end()) {
        streams_.push_back(QueueStream{id, rate, channels, {}});
        it = streams_.end() - 1;
    }
    it->samples.insert(it->samples.end(), s, s + frames * channels);
}

std::vector<int16_t> AudioCapture::mixed() const {
    std::lock_guard g(mutex_);
    return mixed_;
}

std::vector<AudioCapture::QueueStream> AudioCapture::queueStreams() const {
    std::lock_guard g(mutex_);
    return streams_;
}

std::vector<int16_t> AudioCapture::queueSamples(uint64_t id) const {
    std::lock_guard g(mutex_);
    for (auto& q : streams_)
        if (q.queueId == id) return q.samples;
    return {};
}

void AudioCapture::clear() {
    std::lock_guard g(mutex_);
    mixed_.clear();
    streams_.clear();
}

// ---- output ----

AudioOutput& AudioOutput::shared() {
    static auto* output = new AudioOutput();
    return *output;
}

AudioOutput::AudioOutput() = default;
AudioOutput::~AudioOutput() = default;

AudioOutput::Mode AudioOutput::mode() {
    std::lock_guard g(controlMutex_);
    return mode_;
}

std::shared_ptr<AudioCapture> AudioOutput::capture() {
    std::lock_guard g(controlMutex_);
    return capture_;
}

void AudioOutput::stopSinks() {
    std::unique_ptr<LoopThread> pacer;
    uint32_t device = 0;
    {
        std::lock_guard s(sinkMutex_);
        pacer = std::move(pacer_);
        device = device_;
        device_ = 0;
        awake_ = false;
    }
    if (pacer) {
        // The timer belongs to the pacer's thread: let it go there.
        pacer->post([this] {
            if (pacerTimer_) pacerTimer_->invalidate();
            pacerTimer_.reset();
        });
        pacer->stop();
    }
    if (device) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    {
        std::lock_guard r(renderMutex_);
        renderCapture_ = nullptr;
    }
    capture_ = nullptr;
    mode_ = Mode::None;
}

void AudioOutput::close() {
    std::lock_guard g(controlMutex_);
    stopSinks();
}

namespace {
void sdlCallback(void* userdata, Uint8* stream, int len) {
    auto* out = static_cast<AudioOutput*>(userdata);
    out->render(reinterpret_cast<int16_t*>(stream), size_t(len) / (sizeof(int16_t) * AudioOutput::kChannels));
}
}  // namespace

bool AudioOutput::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = int(kSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(kChannels);
    want.samples = 1024;
    want.callback = sdlCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const bool active = anyQueueActive();
    {
        std::lock_guard s(sinkMutex_);
        device_ = dev;
        awake_ = active;
    }
    SDL_PauseAudioDevice(dev, active ? 0 : 1);
    return true;
}

void AudioOutput::startPaced(double period) {
    auto pacer = std::make_unique<LoopThread>("audio-pacer");
    const double at = Clock::now();
    pacer->start([this, at, period] {
        pacedPeriod_ = period;
        updatePacer(at);
    });
    std::lock_guard s(sinkMutex_);
    pacer_ = std::move(pacer);
}

bool AudioOutput::anyQueueActive() {
    std::vector<std::shared_ptr<AudioQueue>> live;
    {
        std::lock_guard g(sourcesMutex_);
        for (auto& [id, src] : sources_)
            if (auto q = src.queue.lock()) live.push_back(std::move(q));
    }
    bool active = false;
    for (auto& q : live) active = active || q->isActive();
    live.clear();  // outside every lock, as in render()
    return active;
}

void AudioOutput::updatePacer(double since) {
    const bool active = anyQueueActive();
    if (active && !pacerTimer_) {
        // Paced from the change that woke it: the time asleep is not played out as silence, and
        // what the clock ran on since the change is played at once.
        pacedLast_ = since;
        pacedCarry_ = 0;
        pacerTimer_ = Timer::schedule(pacedPeriod_, true, [this](Timer&) { renderPaced(); });
        // Told once the timer is set (a test that sees it awake can move the clock on) and
        // before the first sound goes out (one that hears it finds it awake). The timer cannot
        // fire before this returns: it runs on this thread.
        awake_ = true;
        renderPaced();
        return;
    }
    if (!active && pacerTimer_) {
        pacerTimer_->invalidate();
        pacerTimer_.reset();
    }
    awake_ = active;
}

void AudioOutput::queueActivityChanged() {
    std::lock_guard s(sinkMutex_);
    const double at = Clock::now();
    if (pacer_) pacer_->post([this, at] { updatePacer(at); });
    if (device_) {
        const bool active = anyQueueActive();
        if (active != awake_.load()) SDL_PauseAudioDevice(device_, active ? 0 : 1);
        awake_ = active;
    }
}

bool AudioOutput::isAwake() { return awake_.load(); }

void AudioOutput::openDefault() {
    std::lock_guard g(controlMutex_);
    stopSinks();
    if (openDevice()) {
        mode_ = Mode::Device;
        return;
    }
    kit::log::info("no sound device; audio goes to the null output");
    mode_ = Mode::Null;
    startPaced(kNullPeriod);
}

void AudioOutput::useNull() {
    std::lock_guard g(controlMutex_);
    stopSinks();
    mode_ = Mode::Null;
    startPaced(kNullPeriod);
}

std::shared_ptr<AudioCapture> AudioOutput::useCapture(const std::string& wavPath, bool paced) {
    std::lock_guard g(controlMutex_);
    stopSinks();
    capture_ = std::make_shared<AudioCapture>(wavPath);
    {
        std::lock_guard r(renderMutex_);
        renderCapture_ = capture_;
    }
    mode_ = Mode::Capture;
    if (paced) startPaced(kCapturePeriod);
    return capture_;
}

bool AudioOutput::configure(const std::string& spec) {
    if (spec == "auto" || spec.empty()) {
        openDefault();
        return true;
    }
    if (spec == "null") {
        useNull();
        return true;
    }
    if (spec.rfind("wav:", 0) == 0 && spec.size() > 4) return useCapture(spec.substr(4), true)->wavOpen();
    return false;
}

void AudioOutput::ensureOpen() {
    std::lock_guard g(controlMutex_);
    if (mode_ == Mode::None) openDefault();
}

void AudioOutput::handleDeviceRemoved() {
    {
        std::lock_guard g(controlMutex_);
        if (mode_ != Mode::Device) return;
        stopSinks();
        mode_ = Mode::Null;
        startPaced(kNullPeriod);
    }
    AudioSession::shared().routeChange(AudioSession::kRouteChangeReasonOldDeviceUnavailable);
}

void AudioOutput::renderPaced() {
    const double now = Clock::now();
    double delta = now - pacedLast_;
    pacedLast_ = now;
    if (delta <= 0) return;
    delta = std::min(delta, 10.0);
    double want = delta * kSampleRate + pacedCarry_;
    size_t frames = size_t(want);
    pacedCarry_ = want - double(frames);
    renderInChunks(frames);
}

void AudioOutput::renderInChunks(size_t frames) {
    std::vector<int16_t> chunk(std::min<size_t>(frames, 4096) * kChannels);
    while (frames > 0) {
        size_t n = std::min<size_t>(frames, 4096);
        // A sound card keeps time on its own; the clock-paced and hand-driven outputs let the
        // queues' callbacks answer the buffers already played first, so what they render does
        // not depend on how loaded the machine is.
        std::vector<std::shared_ptr<AudioQueue>> live;
        {
            std::lock_guard g(sourcesMutex_);
            for (auto& [id, src] : sources_)
                if (auto q = src.queue.lock()) live.push_back(std::move(q));
        }
        for (auto& q : live) q->waitForCallbacks(2.0);
        live.clear();
        render(chunk.data(), n);
        frames -= n;
    }
}

void AudioOutput::pump(double seconds) {
    if (seconds <= 0) return;
    size_t frames = size_t(std::llround(seconds * kSampleRate));
    renderInChunks(frames);
}

void AudioOutput::attach(const std::shared_ptr<AudioQueue>& queue) {
    {
        std::lock_guard g(sourcesMutex_);
        sources_[queue->queueId()].queue = queue;
    }
    ensureOpen();
}

void AudioOutput::detach(uint64_t id) {
    std::lock_guard g(sourcesMutex_);
    sources_.erase(id);
}

size_t AudioOutput::queueCount() {
    std::lock_guard g(sourcesMutex_);
    return sources_.size();
}

void AudioOutput::setMasterVolume(float volume) {
    masterVolume_.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

void AudioOutput::resetForTesting() {
    close();
    setMasterVolume(1.0f);
    std::lock_guard r(renderMutex_);
    std::lock_guard g(sourcesMutex_);
    sources_.clear();
}

namespace {

// Adds `frames` frames of a queue's PCM (mono or stereo) to the stereo sum, or, for the first
// queue of a render, writes them there (sparing the sum's zero-filling).
void putFrames(int32_t* acc, const int16_t* in, size_t frames, uint32_t channels, bool add) {
    if (channels == 2) {
        if (add)
            for (size_t k = 0; k < frames * 2; ++k) acc[k] += in[k];
        else
            for (size_t k = 0; k < frames * 2; ++k) acc[k] = in[k];
        return;
    }
    for (size_t k = 0; k < frames; ++k) {
        acc[2 * k] = (add ? acc[2 * k] : 0) + in[k];
        acc[2 * k + 1] = (add ? acc[2 * k + 1] : 0) + in[k];
    }
}

}  // namespace

size_t AudioOutput::mixDirect(Source&, AudioQueue& q, uint64_t id, int32_t* acc, size_t frames, bool add) {
    // The queue plays at the output's rate: its samples are summed as they are, and nothing is
    // pulled ahead of what this render plays, so the queue's clock is what was heard.
    const uint32_t ch = q.outputChannels();
    size_t filled = 0;
    while (filled < frames) {
        const size_t want = frames - filled;
        if (scratch_.size() < want * ch) scratch_.resize(want * ch);  // grows only: no zero-filling per pull
        const size_t got = q.pull(scratch_.data(), want);
        if (got == 0) break;
        if (renderCapture_) renderCapture_->appendQueue(id, q.outputSampleRate(), ch, scratch_.data(), got);
        putFrames(acc + filled * kChannels, scratch_.data(), got, ch, add);
        filled += got;
    }
    return filled;
}

size_t AudioOutput::mixResampled(Source& src, AudioQueue& q, uint64_t id, int32_t* acc, size_t frames) {
    // Linear interpolation in fixed point: the position is frames in the upper 32 bits and the
    // fraction in the lower 32; the blend uses the fraction's upper 16 bits.
    const uint32_t ch = q.outputChannels();
    const uint64_t step = (uint64_t(q.outputSampleRate()) << 32) / kSampleRate;
    std::vector<int16_t>& pending = src.pending;  // stereo frames
    uint64_t pos = src.pos;
    size_t i = 0;
    for (; i < frames; ++i) {
        size_t idx = size_t(pos >> 32);
        while (idx + 1 >= pending.size() / 2) {
            // Just what the rest of this render needs (plus the frame to interpolate towards),
            // so the queue's clock stays with what was heard.
            const size_t have = pending.size() / 2;
            const size_t last = size_t((pos + uint64_t(frames - i - 1) * step) >> 32) + 2;
            const size_t want = last > have ? last - have : 1;
            if (scratch_.size() < want * ch) scratch_.resize(want * ch);  // grows only: no zero-filling per pull
            const size_t got = q.pull(scratch_.data(), want);
            if (got == 0) break;
            if (renderCapture_) renderCapture_->appendQueue(id, q.outputSampleRate(), ch, scratch_.data(), got);
            const size_t at = pending.size();
            pending.resize(at + got * 2);
            for (size_t k = 0; k < got; ++k) {
                pending[at + 2 * k] = scratch_[k * ch];
                pending[at + 2 * k + 1] = scratch_[k * ch + (ch == 2 ? 1 : 0)];
            }
        }
        if (idx + 1 >= pending.size() / 2) break;  // ran dry: the rest is silence
        const int64_t frac = int64_t((pos >> 16) & 0xFFFF);
        for (uint32_t c = 0; c < kChannels; ++c) {
            const int64_t a = pending[idx * 2 + c], b = pending[(idx + 1) * 2 + c];
            acc[i * kChannels + c] += int32_t(a + (((b - a) * frac + 0x8000) >> 16));
        }
        pos += step;
    }
    const size_t used = std::min(size_t(pos >> 32), pending.size() / 2);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used * 2));
    src.pos = pos - (uint64_t(used) << 32);
    return i;
}

bool AudioOutput::renderAlone(uint64_t id, AudioQueue& q, int16_t* out, size_t frames) {
    // A single stereo queue at the output's rate and full volume is its own sum: its samples are
    // pulled straight into the output, with no sum to fill and clamp back.
    if (q.outputSampleRate() != kSampleRate || q.outputChannels() != kChannels || masterVolume() != 1.0f) return false;
    {
        std::lock_guard g(sourcesMutex_);
        auto it = sources_.find(id);
        if (it == sources_.end() || !it->second.pending.empty()) return false;
    }
    size_t filled = 0;
    while (filled < frames) {
        int16_t* at = out + filled * kChannels;
        const size_t got = q.pull(at, frames - filled);
        if (got == 0) break;
        if (renderCapture_) renderCapture_->appendQueue(id, kSampleRate, kChannels, at, got);
        filled += got;
    }
    std::fill(out + filled * kChannels, out + frames * kChannels, int16_t(0));
    if (renderCapture_) renderCapture_->appendMixed(out, frames);
    return true;
}

void AudioOutput::render(int16_t* out, size_t frames) {
    std::lock_guard r(renderMutex_);
    std::vector<std::pair<uint64_t, std::shared_ptr<AudioQueue>>> live;
    {
        std::lock_guard g(sourcesMutex_);
        for (auto& [id, src] : sources_)
            if (auto q = src.queue.lock()) live.emplace_back(id, std::move(q));
    }
    if (live.size() == 1 && renderAlone(live.front().first, *live.front().second, out, frames)) {
        live.clear();  // outside every lock, as below
        return;
    }
    // The first queue mixed writes the sum instead of adding to it; zeros go only where it
    // wrote nothing.
    acc_.resize(frames * kChannels);
    bool summed = false;
    auto zeroFrom = [&](size_t frame) { std::fill(acc_.begin() + std::ptrdiff_t(frame * kChannels), acc_.end(), 0); };
    for (auto& [id, q] : live) {
        // Only this (serialised) render touches a source's resampling state; detach may erase
        // the entry meanwhile, so work on it outside the entry and put it back.
        Source state;
        {
            std::lock_guard g(sourcesMutex_);
            auto it = sources_.find(id);
            if (it == sources_.end()) continue;
            state.pending.swap(it->second.pending);
            state.pos = it->second.pos;
        }
        if (q->outputSampleRate() == kSampleRate && state.pending.empty()) {
            const size_t filled = mixDirect(state, *q, id, acc_.data(), frames, summed);
            if (!summed) zeroFrom(filled);
        } else {
            if (!summed) zeroFrom(0);
            mixResampled(state, *q, id, acc_.data(), frames);
        }
        summed = true;
        std::lock_guard g(sourcesMutex_);
        auto it = sources_.find(id);
        if (it != sources_.end()) {
            it->second.pending.swap(state.pending);
            it->second.pos = state.pos;
        }
    }
    if (!summed) zeroFrom(0);
    // Skipped at full volume, so the output stays exactly the sum of the queues.
    if (const float gain = masterVolume(); gain != 1.0f)
        for (size_t i = 0; i < frames * kChannels; ++i) acc_[i] = int32_t(std::lround(float(acc_[i]) * gain));
    for (size_t i = 0; i < frames * kChannels; ++i) out[i] = int16_t(std::clamp(acc_[i], -32768, 32767));
    if (renderCapture_) renderCapture_->appendMixed(out, frames);
    live.clear();  // a queue whose last owner let go meanwhile is destroyed here, outside every lock
}

}  // namespace kit
