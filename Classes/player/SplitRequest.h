#pragma once
// One song file fetched over HTTP in parts of 1 MiB, each appended to the file as it arrives,
// so that a download survives pauses and restarts. Owned by one DownloadTask, which starts and
// stops it and hears its progress and result.
//
// Threads: every member runs on the main thread (the request layer calls back there). onStart,
// onStop and the next-part step hold the process-wide recursive lock "lock", so a stop never
// interleaves with building a request; a result reported inside onStart may start another
// download's onStart on the same thread, hence the re-entry. Nothing waits while holding it.
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/Mini_TTURLRequestDelegate.h"

class Mini_TTURLRequest;
class Mini_TTURLRangeDataResponse;

class SplitDownloadDelegate {
public:
    virtual ~SplitDownloadDelegate() = default;
    virtual void handleState(int32_t) {}
    virtual void onProgress(int32_t /*received*/, int32_t /*fileTotalSize*/) {}
    virtual void onResult(int32_t) {}
};

class SplitRequest : public Mini_TTURLRequestDelegate, public std::enable_shared_from_this<SplitRequest> {
public:
    // Results given to onResult.
    static constexpr int32_t kResultComplete = 4;
    static constexpr int32_t kResultCancelled = 5;
    static constexpr int32_t kResultRefused = 6;  // HTTP 401
    static constexpr int32_t kResultFailed = 7;
    // Each part asks for this many bytes after its first (1 MiB and one byte in all).
    static constexpr int32_t kPartSpan = 1048576;
    // The first request of a new file: 25 bytes whose reply tells the total size.
    static constexpr int32_t kProbeLast = 24;
    static constexpr double kPartGap = 0.5;
    static constexpr const char* kCookie = "lirvo_fromtag=18";
    static constexpr int64_t kLowSpace = 52428800;

    SplitRequest() = default;
    ~SplitRequest() override;

    void onStart();
    void onStop();
    // Closes the file and lets go of the current request.
    void releaseSelf();

    const std::string& downloadUrl() const { return mDownloadUrl; }
    void setDownloadUrl(std::string v) { mDownloadUrl = std::move(v); }
    const std::string& saveFilePath() const { return mSaveFilePath; }
    void setSaveFilePath(std::string v) { mSaveFilePath = std::move(v); }
    void setCallbackDelgate(std::weak_ptr<SplitDownloadDelegate> d) { callbackDelgate = std::move(d); }
    int32_t fileSize() const { return mFileSize; }
    void setFileSize(int32_t v) { mFileSize = v; }
    int32_t downloadSize() const { return mDownloadSize; }
    void setDownloadSize(int32_t v) { mDownloadSize = v; }
    const std::string& tokenKey() const { return mTokenKey; }
    void setTokenKey(std::string v) { mTokenKey = std::move(v); }
    int32_t qualityType() const { return mQualityType; }
    void setQualityType(int32_t v) { mQualityType = v; }
    const std::string& refererValue() const { return mRefererValue; }
    void setRefererValue(std::string v) { mRefererValue = std::move(v); }
    bool cancelled() const { return cancelFlag; }
    // The part request of this run (the last one sent, until the run lets go of it).
    const std::shared_ptr<Mini_TTURLRequest>& currentRequest() const { return mRequest; }

    // The address asked for ("?k=" and the escaped key for a high-quality file) and the referer
    // sent with it.
    std::string requestUrl() const;
    std::string referer() const;

    void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
    void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const std::string& data) override;
    void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
    void request(const std::shared_ptr<Mini_TTURLRequest>& request, const kit::Error& error) override;
    void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;

private:
    void sendPart(int32_t first, int32_t last);
    void requestNextFilePart();
    // Whether the reply of the current part holds the bytes at downloadSize; learns the total.
    bool acceptPart(const Mini_TTURLRangeDataResponse& range);
    // Ends the run with a result before anything of this part is written.
    void failPart(int32_t result);
    bool openFile();
    void closeFile();
    bool writeData(const char* data, size_t size);
    void report(int32_t result);
    bool isCurrent(const std::shared_ptr<Mini_TTURLRequest>& request) const { return request == mRequest; }

    std::string mDownloadUrl;
    std::string mSaveFilePath;
    std::weak_ptr<SplitDownloadDelegate> callbackDelgate;
    std::shared_ptr<Mini_TTURLRequest> mRequest;
    std::shared_ptr<Mini_TTURLRangeDataResponse> mResponse;
    int32_t mFileSize = 0;
    int32_t mDownloadSize = 0;
    int mFileHandle = -1;
    std::string mTokenKey;
    int32_t mQualityType = 0;
    std::string mRefererValue;
    bool cancelFlag = false;
    // Per part: its reply was checked and found to hold the asked bytes.
    bool partChecked_ = false;
    bool partAccepted_ = false;
    // The result a cancellation of ours stands for (0: a plain cancel, 5).
    int32_t cancelResult_ = 0;
    bool reported_ = false;
};

using SplitRequestPtr = std::shared_ptr<SplitRequest>;
