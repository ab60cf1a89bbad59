#pragma once
// An HTTP GET read from a thread's own run loop, in the manner of a read stream: the client
// hears "bytes available", "end" and "error" and pulls the body in slices of at most 2048
// bytes. Buffering is bounded: a full buffer stops reading from the socket until the client
// catches up. No byte for 20 s (kit clock) while the stream is being read is an error; a slow
// server that keeps sending never is.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/net/HttpClient.h"

namespace kit {

class Timer;

class HttpReadStream : public std::enable_shared_from_this<HttpReadStream> {
public:
    enum class Event { HasBytesAvailable, EndEncountered, ErrorOccurred };

    static constexpr size_t kMaxRead = 2048;
    static constexpr size_t kDefaultBufferLimit = 256 * 1024;
    static constexpr double kStallTimeout = 20.0;

    // The request's whole-exchange time-out does not apply: a song may take minutes.
    static std::shared_ptr<HttpReadStream> create(HttpRequest request);
    explicit HttpReadStream(HttpRequest request);
    ~HttpReadStream();
    HttpReadStream(const HttpReadStream&) = delete;
    HttpReadStream& operator=(const HttpReadStream&) = delete;

    // Events arrive on the run loop of the thread that called open().
    void setClient(std::function<void(Event)> client) { client_ = std::move(client); }
    void setBufferLimit(size_t bytes) { bufferLimit_ = bytes ? bytes : 1; }
    bool open();
    // No event after close().
    void close();

    // Copies up to min(max, 2048) buffered bytes; 0 when none are buffered, -1 after an error.
    long read(uint8_t* buffer, size_t max);
    bool hasBytesAvailable() const { return readOffset_ < buffer_.size(); }
    size_t buffered() const { return buffer_.size() - readOffset_; }
    // The final response's status and headers; known by the first bytes event.
    const std::optional<HttpResponseHead>& responseHead() const { return head_; }
    const std::optional<HttpError>& error() const { return error_; }
    bool atEnd() const { return finished_ && !hasBytesAvailable(); }
    const HttpRequest& request() const { return request_; }

private:
    void scheduleNotify();
    void notify();
    void armStallTimer();
    void stopStallTimer();
    void onStall();

    HttpRequest request_;
    std::function<void(Event)> client_;
    std::shared_ptr<HttpTask> task_;
    std::shared_ptr<Timer> stallTimer_;
    std::optional<HttpResponseHead> head_;
    std::optional<HttpError> error_;
    std::string buffer_;
    size_t readOffset_ = 0;
    size_t bufferLimit_ = kDefaultBufferLimit;
    size_t readsDuringEvent_ = 0;
    bool finished_ = false;
    bool endTold_ = false;
    bool opened_ = false;
    bool closed_ = false;
    bool notifyPosted_ = false;
};

}  // namespace kit
