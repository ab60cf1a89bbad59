#include "PeltoAudio/Audio/PeltoRecorder.h"

#include <algorithm>
#include <utility>

#include "PeltoAudio/Audio/VoiceLocks.h"
#include "kit/core/Log.h"
#include "kit/media/AudioSession.h"

namespace {

std::recursive_mutex& lockR() { return voiceLock("lockR"); }

std::mutex& classLock() {
    static std::mutex lock;
    return lock;
}

// The one recorder, set when made and gone when it is destroyed (class lock).
std::weak_ptr<PeltoRecorder>& sharedRecorder() {
    static std::weak_ptr<PeltoRecorder> recorder;
    return recorder;
}

}  // namespace

std::shared_ptr<PeltoRecorder> PeltoRecorder::defaultRecorderWithDelegate(
    const std::shared_ptr<PeltoRecorderListener>& delegate) {
    std::shared_ptr<PeltoRecorder> recorder;  // let go of after the lock, should it be the last owner
    std::lock_guard g(classLock());
    recorder = sharedRecorder().lock();
    if (!recorder) {
        recorder.reset(new PeltoRecorder(delegate));
        sharedRecorder() = recorder;
        return recorder;
    }
    // A recording still stopping keeps its delegate, so its stop report reaches the input that
    // asked for it.
    if (recorder->isTailing()) return nullptr;
    recorder->setDelegate(delegate);
    return recorder;
}

PeltoRecorder::PeltoRecorder(const std::shared_ptr<PeltoRecorderListener>& delegate) : _delegate(delegate) {}

PeltoRecorder::~PeltoRecorder() {
    {
        std::lock_guard g(classLock());
        std::lock_guard d(delegateMutex_);
        _delegate.reset();
    }
    // No callback can reach this recorder any more (they hold it weakly), so the queue is
    // disposed without "lockR".
    if (_queue) _queue->dispose(true);
}

std::shared_ptr<PeltoRecorderListener> PeltoRecorder::delegate() {
    std::lock_guard d(delegateMutex_);
    return _delegate.lock();
}

void PeltoRecorder::setDelegate(const std::shared_ptr<PeltoRecorderListener>& delegate) {
    std::lock_guard d(delegateMutex_);
    _delegate = delegate;
}

bool PeltoRecorder::start() {
    auto& session = kit::AudioSession::shared();
    session.setCategory(kit::AudioSession::kCategoryPlayAndRecord);
    if (!session.setActive(true)) return false;

    std::shared_ptr<kit::AudioInputQueue> previous;
    bool started = false;
    {
        std::lock_guard g(lockR());
        _format = {};
        _format.mSampleRate = 8000.0;
        _format.mFormatID = kit::kAudioFormatLinearPCM;
        _format.mFormatFlags = kit::kAudioFormatFlagIsSignedInteger | kit::kAudioFormatFlagIsPacked;
        _format.mBytesPerPacket = 2;
        _format.mFramesPerPacket = 1;
        _format.mBytesPerFrame = 2;
        _format.mChannelsPerFrame = 1;
        _format.mBitsPerChannel = 16;

        std::weak_ptr<PeltoRecorder> weak = weak_from_this();
        std::shared_ptr<kit::AudioInputQueue> queue;
        if (kit::AudioInputQueue::newInput(
                _format, [weak](kit::AudioInputQueue& q, kit::AudioQueueBufferRef b) { handleInput(weak, q, b); },
                queue) != kit::kAudioNoErr)
            return false;
        previous = std::exchange(_queue, queue);
        started = [&] {
            if (queue->setLevelMetering(true) != kit::kAudioNoErr) return false;
            if (queue->addPropertyListener(kit::kAudioQueueProperty_IsRunning,
                                           [weak](kit::AudioInputQueue& q, kit::AudioQueuePropertyID) {
                                               handleIsRunning(weak, q);
                                           }) != kit::kAudioNoErr)
                return false;
            const auto bufferBytes = uint32_t(_format.mSampleRate * kBufferSeconds * _format.mBytesPerFrame);
            for (auto& buffer : _buffers) {
                if (queue->allocateBuffer(bufferBytes, buffer) != kit::kAudioNoErr) return false;
                if (queue->enqueueBuffer(buffer) != kit::kAudioNoErr) return false;
            }
            return queue->start() == kit::kAudioNoErr;
        }();
    }
    // The queue of an earlier recording goes outside "lockR": disposing waits for its callbacks.
    if (previous) previous->dispose(true);
    return started;
}

void PeltoRecorder::stopInImmediate(bool immediate) {
    std::lock_guard g(lockR());
    _isTailing = true;
    uint32_t running = 0;
    if (!_queue || _queue->getIsRunning(running) != kit::kAudioNoErr || !running) {
        // A queue that never ran reports no stop, so nothing else would clear the mark.
        _isTailing = false;
        return;
    }
    if (immediate) {
        _queue->pause();
    } else {
        _queue->flush();
    }
    _queue->stop(false);
}

bool PeltoRecorder::isRunning() {
    std::lock_guard g(lockR());
    uint32_t running = 0;
    return _queue && _queue->getIsRunning(running) == kit::kAudioNoErr && running;
}

int PeltoRecorder::power() {
    kit::AudioQueueLevelMeterState level;
    {
        std::lock_guard g(lockR());
        if (!_queue || _queue->getCurrentLevelMeter(level) != kit::kAudioNoErr) return 0;
    }
    kit::log::debug("peak = %f  av = %f", double(level.mPeakPower), double(level.mAveragePower));
    return std::clamp(int(level.mAveragePower * 100.0f), 0, 100);
}

void PeltoRecorder::handleInput(const std::weak_ptr<PeltoRecorder>& weak, kit::AudioInputQueue& queue,
                                kit::AudioQueueBufferRef buffer) {
    auto self = weak.lock();  // outlives the lock below, should it be the last owner
    if (!self) return;
    {
        std::lock_guard g(lockR());
        if (auto delegate = self->delegate())
            delegate->onWaveData(buffer->mAudioData, int(buffer->mAudioDataByteSize));
    }
    queue.enqueueBuffer(buffer);
}

void PeltoRecorder::handleIsRunning(const std::weak_ptr<PeltoRecorder>& weak, kit::AudioInputQueue& queue) {
    auto self = weak.lock();
    if (!self) return;
    uint32_t running = 0;
    queue.getIsRunning(running);
    std::lock_guard g(lockR());
    auto delegate = self->delegate();
    if (running) {
        if (delegate) delegate->onRecorderStart();
        return;
    }
    self->_isTailing = false;
    if (delegate) delegate->onRecorderStop();
    // Allowed inside the queue's own listener: the kit closes the device once this returns.
    queue.dispose(true);
}
