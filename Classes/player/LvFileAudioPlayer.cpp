/*
 * Feeds a song file to an audio queue and follows it to its end. openAndFill() fills the first
 * buffers, and handleBufferDone() refills each one that comes back until a read yields nothing,
 * then lets the queue play out. handleIsRunning() sees the queue stop and moves the state to
 * initialized, which the base reports as the end of the song. trackClosed_ marks a queue taken
 * down on purpose and trackEnded_ a file that has run out; only the second without the first is a
 * natural end.
 */
#include "player/LvFileAudioPlayer.h"

#include <cmath>

#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Timer.h"
#include "player/MusicDownloadManager.h"

using kit::AudioQueue;
using kit::AudioQueueBufferRef;

std::shared_ptr<LvFileAudioPlayer> LvFileAudioPlayer::initWithMediaInfo(const LvMediaInfoPtr& song) {
    if (!song || song->musicType() != 1 || !song->musicId()) return nullptr;
    auto path =
        MusicDownloadManager::getInstance().getContainsFinishTaskQueueFileName(*song->musicId(), song->hqType1());
    if (!path) return nullptr;
    return initWithFilePath(*path);
}

std::shared_ptr<LvFileAudioPlayer> LvFileAudioPlayer::initWithFilePath(const std::string& path) {
    if (path.empty()) return nullptr;
    // The shared_ptr must exist before openAndFill(), which calls shared_from_this(). make_shared
    // cannot reach the private constructor.
    std::shared_ptr<LvFileAudioPlayer> player(new LvFileAudioPlayer(path));
    if (!player->openAndFill(0)) return nullptr;
    return player;
}

LvFileAudioPlayer::~LvFileAudioPlayer() {
    trackClosed_ = true;
    kit::cancelPerforms(this);
    // The queue goes before the file it is fed from.
    if (audioQueue_) audioQueue_->dispose(true);
    closeFile();
}

std::shared_ptr<AudioQueue> LvFileAudioPlayer::audioQueue() {
    std::lock_guard g(lock_);
    return audioQueue_;
}

bool LvFileAudioPlayer::openAndFill(uint64_t startPacket) {
    kit::AudioStatus status = 0;
    auto file = kit::AudioFile::open(filePath_, &status);
    if (!file) {
        kit::log::warn("cannot open the song file (%d)", int(status));
        return false;
    }
    asbd_ = file->dataFormat();
    bitRate_ = file->bitRate();
    packetsCount_ = file->packetCount();
    fileDuration_ = file->estimatedDuration();
    sampleRate_ = asbd_.mSampleRate;
    // For example, 1152 frames per packet at 44100 Hz give about 0.0261 s. It stays 0 when the
    // rate or the frames per packet are unknown, and a seek then computes no packet.
    packetDuration_ = sampleRate_ > 0 ? asbd_.mFramesPerPacket / sampleRate_ : 0;

    // The player owns the queue, so a strong pointer in the queue's callbacks would keep both
    // alive forever.
    std::weak_ptr<LvFileAudioPlayer> weakSelf = std::static_pointer_cast<LvFileAudioPlayer>(shared_from_this());
    std::shared_ptr<AudioQueue> queue;
    err_ = AudioQueue::newOutput(
        asbd_,
        [weakSelf](AudioQueue& q, AudioQueueBufferRef b) {
            if (auto self = weakSelf.lock()) self->handleBufferDone(q, b);
        },
        queue);
    if (err_ != kit::kAudioNoErr) return false;

    // Packets per read: as many as fit into a buffer at the file's largest packet, and never
    // more than the descriptions hold.
    uint32_t perRead;
    if (asbd_.mBytesPerPacket && asbd_.mFramesPerPacket) {
        // With 4-byte packets this gives 65536 / 4 = 16384, which the clamp below cuts to 512.
        perRead = kBufferSize / asbd_.mBytesPerPacket;
    } else {
        // A bound of 1440 bytes gives 45 packets per read. A bound of 0 is raised to 1 to avoid
        // dividing by zero, and one above the buffer size is lowered to it so that at least one
        // packet is asked for.
        const uint32_t bound = std::min<uint32_t>(std::max<uint32_t>(file->packetSizeUpperBound(), 1), kBufferSize);
        perRead = kBufferSize / bound;
    }
    numPacketsToRead_ = std::clamp<uint32_t>(perRead, 1, kMaxPacketDescs);

    queue->addPropertyListener(kit::kAudioQueueProperty_IsRunning, [weakSelf](AudioQueue& q, kit::AudioQueuePropertyID id) {
        if (id != kit::kAudioQueueProperty_IsRunning) return;
        if (auto self = weakSelf.lock()) self->handleIsRunning(q);
    });
    {
        std::lock_guard g(fileMutex_);
        audioFile_ = std::move(file);
        packetIndex_ = startPacket;
    }
    {
        std::lock_guard g(lock_);
        audioQueue_ = queue;
    }
    // A short file may fill fewer buffers: at 45 packets per read, 60 packets fill two, with 45
    // and 15, and the third read ends the loop. That is no failure, and the function still returns
    // true.
    for (uint32_t i = 0; i < kNumberBuffers; ++i) {
        AudioQueueBufferRef buffer = nullptr;
        err_ = queue->allocateBuffer(kBufferSize, buffer);
        if (err_ != kit::kAudioNoErr) break;
        if (readPacketsIntoBuffer(*queue, buffer) == 0) break;
    }
    trackClosed_ = false;
    // After a seek this still holds the old queue's value; left true, it would make
    // handleBufferDone() refuse every refill of the new queue.
    trackEnded_ = false;
    return true;
}

uint32_t LvFileAudioPlayer::readPacketsIntoBuffer(AudioQueue& queue, AudioQueueBufferRef buffer) {
    // Held through the enqueue too, because packetDescs_ and packetIndex_ are shared and must
    // belong to one read at a time.
    std::lock_guard g(fileMutex_);
    // A callback arriving after closeFile() reads nothing.
    if (!audioFile_) return 0;
    // numPackets goes in as the number wanted and comes back as the number read, 0 at the end of
    // the file.
    uint32_t numPackets = numPacketsToRead_, numBytes = 0;
    audioFile_->readPackets(packetIndex_, numPackets, buffer->mAudioData, buffer->mAudioDataBytesCapacity, numBytes,
                            packetDescs_);
    if (numPackets > 0) {
        buffer->mAudioDataByteSize = numBytes;
        err_ = queue.enqueueBuffer(buffer, numPackets, packetDescs_);
        packetIndex_ += numPackets;
    }
    return numPackets;
}

void LvFileAudioPlayer::handleBufferDone(AudioQueue& queue, AudioQueueBufferRef buffer) {
    // Without this check, buffers returned by a deliberate stop would be refilled, or would be
    // taken for the end of the file.
    if (trackClosed_ || trackEnded_) return;
    if (readPacketsIntoBuffer(queue, buffer) > 0) return;
    // false lets the buffers still queued play out; an immediate stop would cut off the last of
    // the song.
    queue.stop(false);
    trackEnded_ = true;
}

void LvFileAudioPlayer::handleIsRunning(AudioQueue& queue) {
    uint32_t running = 1;
    if (queue.getIsRunning(running) != kit::kAudioNoErr || running) return;
    {
        // Decided under the player lock against stop(): a queue that stops because the user
        // stopped it, even while it plays out the last of the file, is no end of the song.
        std::lock_guard g(lock_);
        if (!trackEnded_ || trackClosed_) return;
        // Closing the track here makes a repeated notification fail the check above, so the end is
        // handled once.
        trackClosed_ = true;
        setState(kStateStopped);
        setStopReason(kStopReasonEOF);
    }
    queue.dispose(true);
    closeFile();
    kit::NotificationCenter::defaultCenter().postOnMain(kNewAudioTrackFinishedPlayingNotification, shared_from_this());
    // This last step makes the base report event 0, so the EOF reason has to be in place before
    // it.
    setState(kStateInitialized);
}

bool LvFileAudioPlayer::primeAndStart(bool mayRetry) {
    std::lock_guard g(lock_);
    if (!audioQueue_) return false;
    err_ = audioQueue_->prime();
    if (err_ != kit::kAudioNoErr) {
        if (mayRetry) {
            // The retry waits on the main loop rather than blocking it.
            std::weak_ptr<LvFileAudioPlayer> weakSelf = std::static_pointer_cast<LvFileAudioPlayer>(shared_from_this());
            // Scheduled under this object, so the cancelPerforms() calls in stop(), seekToTime()
            // and the destructor can withdraw it.
            kit::performAfter(shared_from_this(), 0.5, [weakSelf] {
                auto self = weakSelf.lock();
                // A pause or stop during the half second changes the state, and the retry then
                // leaves the queue alone.
                if (self && self->state() == kStateStarting) self->primeAndStart(false);
            });
            // True here means only that nothing has failed for good; the state is not yet playing.
            return true;
        }
        failWithErrorCode(kAudioErrQueueStartFailed);
        return false;
    }
    err_ = audioQueue_->start();
    if (err_ != kit::kAudioNoErr) {
        failWithErrorCode(kAudioErrQueueStartFailed);
        return false;
    }
    setState(kStatePlaying);
    return true;
}

bool LvFileAudioPlayer::start() {
    std::lock_guard g(lock_);
    // Registered before the first state change so that the player hears that one too.
    registerPlaybackStats();
    setState(kStateStarting);
    return primeAndStart(true);
}

void LvFileAudioPlayer::play() { primeAndStart(true); }

void LvFileAudioPlayer::pause() {
    std::lock_guard g(lock_);
    const int32_t s = state();
    if (s == kStateStopping || s == kStateStopped || s == kStatePaused) {
        setState(kStatePaused);
        return;
    }
    // After the song ended or was stopped the queue is gone: the state stays as it is.
    if (!audioQueue_ || audioQueue_->isDisposed()) return;
    err_ = audioQueue_->pause();
    if (err_ != kit::kAudioNoErr) {
        failWithErrorCode(kAudioErrQueuePauseFailed);
        return;
    }
    setState(kStatePaused);
}

void LvFileAudioPlayer::resume() {
    if (state() != kStatePaused) return;
    auto queue = audioQueue();
    // pause() after stop() sets the paused state although the queue is already disposed, so the
    // state alone does not prove there is a queue to start.
    if (!queue || queue->isDisposed()) return;
    err_ = queue->start();
    if (err_ != kit::kAudioNoErr) {
        failWithErrorCode(kAudioErrQueueStartFailed);
        return;
    }
    setState(kStatePlaying);
}

void LvFileAudioPlayer::tearDownQueue() {
    auto queue = audioQueue();
    if (!queue) return;
    err_ = queue->stop(true);
    queue->dispose(true);
}

void LvFileAudioPlayer::stop() {
    {
        std::lock_guard g(lock_);
        const int32_t s = state();
        if (s == kStateInitialized || s == kStateStopping || s == kStateStopped) return;
        trackClosed_ = true;
        // Set before the state changes, so an observer of the stopped state finds the user's
        // reason.
        setStopReason(kStopReasonUser);
        setState(kStateStopped);
    }
    kit::cancelPerforms(this);
    // With a rate of 0 progressOfQueue() returns the last known position instead of asking the
    // disposed queue.
    sampleRate_ = 0;
    // Outside the lock: stopping the queue waits for its callbacks, which take the lock.
    tearDownQueue();
    closeFile();
}

// Runs with lock_ held by failWithErrorCode() and the state already at stopping. The queue is
// stopped but not disposed, and the file stays open.
void LvFileAudioPlayer::stopForFailure() {
    if (audioQueue_) audioQueue_->stop(true);
}

void LvFileAudioPlayer::closeFile() {
    std::lock_guard g(fileMutex_);
    audioFile_.reset();
}

bool LvFileAudioPlayer::seekToTime(double t) {
    // Without a bit rate the place of a time is unknown: the seek is ignored and the song
    // plays on (stopping the refill here would leave it without an end).
    if (bitRate_ == 0) return true;
    // Closed before the queue is stopped, so the buffers it returns are not refilled and its stop
    // is not taken for the end of the song.
    trackClosed_ = true;
    kit::cancelPerforms(this);
    seekTime_ = std::max(0.0, t);
    if (packetDuration_ > 0) {
        std::lock_guard g(fileMutex_);
        // Rounds down to a whole packet: 60 s at 1152 frames and 44100 Hz is 2296.875, so reading
        // starts at packet 2296. seekTime_ keeps the 60 s as the base for progress().
        packetIndex_ = packetIndexBySeek_ = uint64_t(std::floor(seekTime_ / packetDuration_));
    }
    setState(kStateStopping);
    // The temporary reason keeps isFinishing() false, so progress() is not frozen while the queue
    // is replaced.
    setStopReason(kStopReasonTemporary);
    auto queue = audioQueue();
    kit::AudioStatus stopped = queue ? queue->stop(true) : kit::kAudioNoErr;
    if (queue) queue->dispose(true);
    closeFile();
    if (stopped != kit::kAudioNoErr) {
        failWithErrorCode(kAudioErrQueueStopFailed);
        // The failure is already reported; returning false would make the facade release the
        // player as well.
        return true;
    }
    // In a file of 1000 packets, 998 still plays and 999 counts as over. Adding 2 to the index,
    // rather than subtracting it from the count, avoids unsigned wraparound in very short files.
    if (packetIndexBySeek_ + 2 > packetsCount_) {
        // Inside the last two packets or beyond: the song is over, and the engine moves on.
        setState(kStateStopped);
        setState(kStateInitialized);
        setStopReason(kStopReasonEOF);
        return true;
    }
    trackClosed_ = false;
    // The one place that returns false, which makes the facade release this player.
    if (!openAndFill(packetIndexBySeek_)) return false;
    // play() rather than start(), since the observer registered by start() is still in place.
    play();
    return true;
}

double LvFileAudioPlayer::progress() {
    std::lock_guard g(lock_);
    return progressOfQueue(audioQueue_.get(), isFinishing(), seekTime_, sampleRate_, lastProgress_);
}

bool LvFileAudioPlayer::isFinishing() {
    std::lock_guard g(lock_);
    const int32_t s = state();
    // After an error the position stays at its last value until the state is back to initialized.
    if (errorCode() != 0 && s != kStateInitialized) return true;
    return (s == kStateStopping || s == kStateStopped) && stopReason() != kStopReasonTemporary;
}

uint32_t LvFileAudioPlayer::calculatedBitRate() { return bitRate_; }
