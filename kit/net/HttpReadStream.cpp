/*
 * Bridges a push-style HTTP task to a client that pulls. The callbacks set in open() append to
 * buffer_ or record the finish or the error, then scheduleNotify() posts one notify() to the run
 * loop, and the client answers its event by calling read(). Reading drains the buffer and restarts
 * a paused socket. The end or the error is told after the buffered bytes are gone, and once. A
 * stall timer, restarted by each chunk and by each resume, turns silence into an error.
 */
#include "kit/net/HttpReadStream.h"

#include <algorithm>
#include <cstring>

#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"

namespace kit {

std::shared_ptr<HttpReadStream> HttpReadStream::create(HttpRequest request) {
    return std::make_shared<HttpReadStream>(std::move(request));
}

HttpReadStream::HttpReadStream(HttpRequest request) : request_(std::move(request)) { request_.timeout = 0; }

HttpReadStream::~HttpReadStream() {
    if (task_) task_->cancel();
    if (stallTimer_) stallTimer_->invalidate();
}

bool HttpReadStream::open() {
    if (opened_ || closed_) return false;
    opened_ = true;
    // The stream owns the task, which holds these callbacks, so a strong capture would form a
    // cycle. shared_from_this() also needs the stream to be owned by a shared_ptr already, as
    // create() makes it.
    std::weak_ptr<HttpReadStream> weak = shared_from_this();
    HttpCallbacks cb;
    cb.onResponse = [weak](const HttpResponseHead& head) {
        if (auto s = weak.lock()) s->head_ = head;
    };
    cb.onData = [weak](std::string_view chunk) {
        auto s = weak.lock();
        if (!s) return;
        if (s->readOffset_ > 0 && s->readOffset_ == s->buffer_.size()) {
            s->buffer_.clear();
            s->readOffset_ = 0;
        }
        s->buffer_.append(chunk);
        s->armStallTimer();
        s->scheduleNotify();
    };
    cb.onFinish = [weak] {
        if (auto s = weak.lock()) {
            s->finished_ = true;
            s->stopStallTimer();
            s->scheduleNotify();
        }
    };
    cb.onFail = [weak](const HttpError& e) {
        if (auto s = weak.lock()) {
            s->error_ = e;
            s->stopStallTimer();
            s->scheduleNotify();
        }
    };
    // Runs inside curl's callback: reads the stream's own state only.
    HttpReadStream* raw = this;
    // Bytes still queued count against the limit too. With the default 262144, 262000 buffered and
    // 143 queued are accepted, while 144 queued are not.
    cb.acceptsMore = [raw](size_t queued) { return raw->buffered() + queued < raw->bufferLimit_; };
    task_ = HttpTask::start(request_, std::move(cb));
    armStallTimer();
    return true;
}

void HttpReadStream::close() {
    // Set first: a notify() already posted may still run after this, and it returns on seeing the
    // flag.
    closed_ = true;
    client_ = nullptr;
    if (task_) {
        task_->cancel();
        task_.reset();
    }
    stopStallTimer();
}

long HttpReadStream::read(uint8_t* buffer, size_t max) {
    // Bytes that came before the failure are handed out first; -1 starts once they are drained.
    if (error_ && !hasBytesAvailable()) return -1;
    // With 5000 bytes buffered and a max of 4096, three calls give 2048, 2048 and 904.
    size_t n = std::min({max, kMaxRead, buffered()});
    if (n == 0) return 0;
    std::memcpy(buffer, buffer_.data() + readOffset_, n);
    readOffset_ += n;
    // Lets notify() tell a client that read during its event from one that ignored it; empty reads
    // do not count.
    ++readsDuringEvent_;
    if (readOffset_ == buffer_.size()) {
        buffer_.clear();
        readOffset_ = 0;
    } else if (readOffset_ > bufferLimit_) {
        // The consumed front is cut away once it outgrows the limit, not on each read, because
        // every cut moves the unread tail.
        buffer_.erase(0, readOffset_);
        readOffset_ = 0;
    }
    // Room again: take more off the socket, and count the silence from now.
    if (task_ && task_->isReceivingPaused() && buffered() < bufferLimit_ / 2 + 1) {
        // Resuming waits until at most half the limit is buffered, so the socket does not flip
        // between paused and running on each read. The added 1 matters for a limit of 1: the bound
        // is then 1 rather than 0, and an empty buffer can resume.
        task_->resumeReceiving();
        // Must follow the resume, since arming while paused stops the timer instead.
        armStallTimer();
    }
    return static_cast<long>(n);
}

void HttpReadStream::scheduleNotify() {
    // Several chunks arriving before the loop turns share one posted event.
    if (notifyPosted_ || closed_) return;
    notifyPosted_ = true;
    std::weak_ptr<HttpReadStream> weak = shared_from_this();
    RunLoop::current().post([weak] {
        if (auto s = weak.lock()) {
            // Cleared before notify(), which may need to post the next one itself.
            s->notifyPosted_ = false;
            s->notify();
        }
    });
}

void HttpReadStream::notify() {
    if (closed_ || !client_) return;
    auto keep = shared_from_this();
    // A copy, because a client that calls close() from its event empties client_ while the
    // function is still running.
    auto client = client_;
    if (hasBytesAvailable()) {
        readsDuringEvent_ = 0;
        client(Event::HasBytesAvailable);
        // A client that read keeps being told while bytes remain; one that did not is told
        // again when more arrive.
        if (!closed_ && readsDuringEvent_ > 0 && hasBytesAvailable()) scheduleNotify();
        // The client took the last byte after the transfer had ended, so no callback will come to
        // trigger the final event; another pass delivers it.
        if (!closed_ && !hasBytesAvailable() && (finished_ || error_)) scheduleNotify();
        return;
    }
    if (endTold_) return;
    if (error_) {
        endTold_ = true;
        client(Event::ErrorOccurred);
    } else if (finished_) {
        endTold_ = true;
        client(Event::EndEncountered);
    }
}

void HttpReadStream::armStallTimer() {
    if (closed_ || finished_ || error_) return;
    if (task_ && task_->isReceivingPaused()) {
        // The client is not reading: silence is ours, not the server's.
        stopStallTimer();
        return;
    }
    if (stallTimer_) stallTimer_->invalidate();
    std::weak_ptr<HttpReadStream> weak = shared_from_this();
    stallTimer_ = Timer::schedule(kStallTimeout, false, [weak](Timer&) {
        if (auto s = weak.lock()) s->onStall();
    });
}

void HttpReadStream::stopStallTimer() {
    if (stallTimer_) {
        stallTimer_->invalidate();
        stallTimer_.reset();
    }
}

void HttpReadStream::onStall() {
    stallTimer_.reset();
    if (closed_ || finished_ || error_) return;
    // The timer may have been armed before the pause began.
    if (task_ && task_->isReceivingPaused()) return;
    if (task_) {
        task_->cancel();
        task_.reset();
    }
    error_ = HttpError{HttpErrorKind::TimedOut, 0, "no data for 20 s"};
    scheduleNotify();
}

}  // namespace kit
