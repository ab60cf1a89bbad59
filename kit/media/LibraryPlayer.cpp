#include "kit/media/LibraryPlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioFile.h"
#include "kit/media/AudioQueue.h"
#include "kit/media/MusicLibrary.h"

namespace kit {

namespace {

constexpr int kBufferCount = 3;
constexpr uint32_t kPacketsPerBuffer = 32;  // about 0.8 s of 44.1 kHz MP3 per buffer

// Reported on a later turn of the main loop, so a caller that has just made the player and then
// registers its observers hears everything, and every report arrives on the main thread.
void postLater(std::string name, std::any object, const void* sender, UserInfo info = {}) {
    runOnMain([n = Notification{std::move(name), std::move(object), sender, std::move(info)}] {
        NotificationCenter::defaultCenter().post(n);
    });
}

}  // namespace

int32_t LibraryPlayerItem::errorCode() const {
    std::lock_guard g(mutex_);
    return errorCode_;
}

double LibraryPlayerItem::duration() const {
    std::lock_guard g(mutex_);
    return duration_;
}

// What plays the current item: its file and the output queue of the present run (a seek
// starts a new run on a new queue, so nothing of the old position can leak into the new one).
struct LibraryPlayer::Playback {
    std::shared_ptr<LibraryPlayerItem> item;
    std::unique_ptr<AudioFile> file;
    std::shared_ptr<AudioQueue> queue;
    std::vector<AudioStreamPacketDescription> descs;
    uint64_t generation = 0;
    uint64_t nextPacket = 0;
    double sampleRate = 44100;
    double framesPerPacket = 1152;
    double base = 0;       // item seconds at which this run began
    bool eof = false;      // every packet has been handed to the queue
    bool started = false;  // the queue of this run has been started
    bool draining = false; // told to stop once it has played what it holds
    bool ended = false;    // the item has played to its end
};

std::shared_ptr<LibraryPlayer> LibraryPlayer::make(const std::string& assetURL, std::shared_ptr<MusicLibrary> library) {
    auto p = std::shared_ptr<LibraryPlayer>(new LibraryPlayer(library ? std::move(library) : MusicLibrary::defaultLibrary()));
    if (!assetURL.empty()) p->replaceCurrentItem(assetURL);
    return p;
}

LibraryPlayer::LibraryPlayer(std::shared_ptr<MusicLibrary> library) : library_(std::move(library)) {}

LibraryPlayer::~LibraryPlayer() {
    if (playback_) disposeQueue(playback_->queue);
}

void LibraryPlayer::disposeQueue(const std::shared_ptr<AudioQueue>& q) {
    // Leaves the output as it goes; waits for a callback in progress, so never with mutex_ held
    // from another thread than the queue's own.
    if (q) q->dispose(true);
}

std::shared_ptr<LibraryPlayerItem> LibraryPlayer::currentItem() {
    std::lock_guard g(mutex_);
    return item_;
}

LibraryPlayerStatus LibraryPlayer::status() {
    std::lock_guard g(mutex_);
    return status_;
}

double LibraryPlayer::rate() {
    std::lock_guard g(mutex_);
    return rate_;
}

void LibraryPlayer::setStatus(LibraryPlayerStatus s) {
    if (s == status_) return;
    status_ = s;
    postLater(kLibraryPlayerStatusDidChange, shared_from_this(), this, {{"status", static_cast<int32_t>(s)}});
}

void LibraryPlayer::postRate() {
    postLater(kLibraryPlayerRateDidChange, shared_from_this(), this, {{"rate", rate_}});
}

void LibraryPlayer::failItem(const std::shared_ptr<LibraryPlayerItem>& item) {
    {
        std::lock_guard g(item->mutex_);
        if (item->errorCode_ != 0) return;
        item->errorCode_ = kLibraryPlayerItemErrorUnknown;
    }
    log::info("library player: cannot play %s", item->assetURL().c_str());
    setStatus(LibraryPlayerStatus::Failed);
    postLater(kLibraryPlayerItemErrorDidChange, shared_from_this(), this, {{"code", kLibraryPlayerItemErrorUnknown}});
    if (rate_ != 0) {
        rate_ = 0;
        postRate();
    }
}

void LibraryPlayer::replaceCurrentItem(const std::optional<std::string>& assetURL) {
    Retired retired;
    {
        std::lock_guard g(mutex_);
        if (playback_ && playback_->queue) retired.push_back(std::move(playback_->queue));
        playback_ = nullptr;
        ++generation_;
        item_ = assetURL ? std::make_shared<LibraryPlayerItem>(*assetURL) : nullptr;
        if (item_)
            openItem(item_, retired);
        else
            setStatus(LibraryPlayerStatus::Unknown);
    }
    for (auto& q : retired) disposeQueue(q);
}

void LibraryPlayer::openItem(const std::shared_ptr<LibraryPlayerItem>& item, Retired& retired) {
    auto path = library_ ? library_->fileForAssetURL(item->assetURL()) : std::nullopt;
    AudioStatus st = kAudioNoErr;
    std::unique_ptr<AudioFile> file = path ? AudioFile::open(path->string(), &st) : nullptr;
    if (!file) {
        failItem(item);
        return;
    }
    auto p = std::make_unique<Playback>();
    p->item = item;
    p->sampleRate = file->dataFormat().mSampleRate > 0 ? file->dataFormat().mSampleRate : 44100;
    p->framesPerPacket = file->dataFormat().mFramesPerPacket > 0 ? file->dataFormat().mFramesPerPacket : 1152;
    p->file = std::move(file);
    double duration = double(p->file->packetCount()) * p->framesPerPacket / p->sampleRate;
    {
        std::lock_guard g(item->mutex_);
        item->duration_ = duration;
    }
    postLater(kLibraryPlayerItemDurationDidChange, shared_from_this(), this, {{"duration", duration}});
    playback_ = std::move(p);
    startAt(0, retired);
    if (playback_) setStatus(LibraryPlayerStatus::ReadyToPlay);
}

void LibraryPlayer::startAt(double seconds, Retired& retired) {
    Playback& p = *playback_;
    if (p.queue) retired.push_back(std::move(p.queue));
    p.generation = ++generation_;
    // The packet boundary nearest the time: at most half a packet (13 ms) off.
    p.nextPacket = static_cast<uint64_t>(std::llround(seconds * p.sampleRate / p.framesPerPacket));
    p.nextPacket = std::min<uint64_t>(p.nextPacket, p.file->packetCount());
    p.base = double(p.nextPacket) * p.framesPerPacket / p.sampleRate;
    p.eof = p.started = p.draining = p.ended = false;

    std::weak_ptr<LibraryPlayer> weakSelf = weak_from_this();
    const uint64_t gen = p.generation;
    AudioStatus st = AudioQueue::newOutput(
        p.file->dataFormat(),
        [weakSelf, gen](AudioQueue&, AudioQueueBuffer* b) {
            if (auto self = weakSelf.lock()) self->onBufferDone(gen, b);
        },
        p.queue);
    if (st == kAudioNoErr)
        st = p.queue->addPropertyListener(kAudioQueueProperty_IsRunning, [weakSelf, gen](AudioQueue&, AudioQueuePropertyID) {
            if (auto self = weakSelf.lock()) self->onRunningChanged(gen);
        });
    const uint32_t capacity = std::max<uint32_t>(p.file->packetSizeUpperBound(), 1) * kPacketsPerBuffer;
    const uint64_t firstPacket = p.nextPacket;
    p.descs.resize(kPacketsPerBuffer);
    for (int i = 0; st == kAudioNoErr && i < kBufferCount && !p.eof; ++i) {
        AudioQueueBuffer* b = nullptr;
        st = p.queue->allocateBuffer(capacity, b);
        if (st == kAudioNoErr) st = fillBuffer(p, b);
    }
    // What was queued must decode, or the item is unplayable. (A seek to the very end queues
    // nothing: the run simply ends when it starts.)
    if (st == kAudioNoErr && p.nextPacket > firstPacket) st = p.queue->prime();
    if (st != kAudioNoErr) {
        auto item = p.item;
        if (p.queue) retired.push_back(std::move(p.queue));
        playback_ = nullptr;
        failItem(item);
        return;
    }
    if (rate_ != 0) startQueue(p);
}

void LibraryPlayer::startQueue(Playback& p) {
    p.started = p.queue->start() == kAudioNoErr;
    if (p.started && p.eof && !p.draining) p.draining = p.queue->stop(false) == kAudioNoErr;
}

AudioStatus LibraryPlayer::fillBuffer(Playback& p, AudioQueueBuffer* buffer) {
    uint32_t packets = kPacketsPerBuffer;
    uint32_t bytes = 0;
    AudioStatus st = p.file->readPackets(p.nextPacket, packets, buffer->mAudioData, buffer->mAudioDataBytesCapacity,
                                         bytes, p.descs.data());
    if (st != kAudioNoErr && st != kAudioErrEndOfFile) return st;
    if (packets == 0) {
        p.eof = true;
        return kAudioNoErr;
    }
    p.nextPacket += packets;
    buffer->mAudioDataByteSize = bytes;
    return p.queue->enqueueBuffer(buffer, packets, p.descs.data());
}

void LibraryPlayer::onBufferDone(uint64_t generation, AudioQueueBuffer* buffer) {
    std::lock_guard g(mutex_);
    if (!playback_ || playback_->generation != generation || playback_->eof) return;
    Playback& p = *playback_;
    if (fillBuffer(p, buffer) != kAudioNoErr) {
        // The file went bad under us: what is queued plays out, then the item ends there.
        log::warn("library player: read failed in %s", p.item->assetURL().c_str());
        p.eof = true;
    }
    if (p.eof && p.started && !p.draining) p.draining = p.queue->stop(false) == kAudioNoErr;
}

void LibraryPlayer::onRunningChanged(uint64_t generation) {
    std::lock_guard g(mutex_);
    if (!playback_ || playback_->generation != generation) return;
    Playback& p = *playback_;
    uint32_t running = 1;
    if (p.queue->getIsRunning(running) != kAudioNoErr || running != 0 || !p.draining || p.ended) return;
    p.ended = true;
    rate_ = 0;
    postRate();
    postLater(kLibraryPlayerItemDidPlayToEndTime, p.item, p.item.get());
}

void LibraryPlayer::setRate(double rate) {
    std::lock_guard g(mutex_);
    double newRate = rate != 0 ? 1.0 : 0.0;
    if (newRate == rate_) return;
    if (newRate != 0 && item_ && item_->errorCode() != 0) return;  // a failed item does not play
    rate_ = newRate;
    postRate();
    if (!playback_ || !playback_->queue || playback_->ended) return;
    Playback& p = *playback_;
    if (rate_ == 0) {
        if (p.started) p.queue->pause();
        return;
    }
    startQueue(p);
}

void LibraryPlayer::seekToTime(int64_t value, int32_t timescale) {
    if (timescale <= 0) return;
    Retired retired;
    {
        std::lock_guard g(mutex_);
        if (!playback_) return;
        double duration = playback_->item->duration();
        startAt(std::clamp(double(value) / double(timescale), 0.0, duration), retired);
    }
    for (auto& q : retired) disposeQueue(q);
}

double LibraryPlayer::currentTime() {
    std::lock_guard g(mutex_);
    if (!playback_) return 0;
    Playback& p = *playback_;
    if (p.ended) return p.item->duration();
    double frames = 0;
    if (!p.queue || p.queue->getCurrentTime(frames) != kAudioNoErr) frames = 0;
    return std::min(p.base + frames / p.sampleRate, p.item->duration());
}

}  // namespace kit
