#pragma once
// One song download at one quality, saved as one file in the media folder, and archived in the
// download manager's lists. It runs its file's ranged download and reports to the manager.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/store/KeyedArchive.h"
#include "player/SplitRequest.h"

class DownloadTask;

// What a task tells the manager that queued it.
class TaskCallbackDelegate {
public:
    virtual ~TaskCallbackDelegate() = default;
    virtual void taskCallback(const std::shared_ptr<DownloadTask>& task, int32_t downloadState) = 0;
};

class DownloadTask : public kit::Codable,
                     public SplitDownloadDelegate,
                     public std::enable_shared_from_this<DownloadTask> {
public:
    static constexpr const char* kClassName = "DownloadTask";
    // States: 0 running, 2 paused, 3 waiting, 4 finished, 6 failed.
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kPaused = 2;
    static constexpr int32_t kWaiting = 3;
    static constexpr int32_t kFinished = 4;
    static constexpr int32_t kFailed = 6;
    DownloadTask() = default;

    // Starts or resumes the file (the user id is the referer of a high-quality address).
    void startDownloadWithUserId(const std::optional<std::string>& userId);
    // Stops the ranged download if one runs.
    void stopDownload();
    // "0%" until both sizes are known, else the whole percent received.
    std::string getDownloadProgress() const;
    int32_t getHighQualityType() const { return qualityType_; }
    uint32_t hash() const;

    // From the ranged download.
    void handleState(int32_t state) override;
    void onProgress(int32_t received, int32_t fileTotalSize) override;
    void onResult(int32_t result) override;

    // Makes the class known to the keyed archives (done by the manager before reading).
    static void registerArchiveClass();
    std::string archiveClassName() const override { return kClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    static std::shared_ptr<DownloadTask> initWithCoder(const kit::Decoder& decoder);

    // The file name: id, "_<n>kbps" for high quality, "_" name, "_" singer (each "未知" when
    // missing), then the type. Made once, on first need.
    const std::string& createFileName();
    // The media folder, "/", and the file name.
    std::string getAbsFilePath();
    bool isHighQuality() const { return qualityType_ > 0; }
    bool isEqual(const DownloadTask* other) const;

    const std::optional<std::string>& dlId() const { return dlId_; }
    void setDlId(std::optional<std::string> v) { dlId_ = std::move(v); }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& album() const { return album_; }
    void setAlbum(std::optional<std::string> v) { album_ = std::move(v); }
    const std::optional<std::string>& singer() const { return singer_; }
    void setSinger(std::optional<std::string> v) { singer_ = std::move(v); }
    const std::string& type() const { return type_; }
    void setType(std::string v) { type_ = std::move(v); }
    int32_t duration() const { return duration_; }
    void setDuration(int32_t v) { duration_ = v; }
    int32_t qualityType() const { return qualityType_; }
    void setQualityType(int32_t v) { qualityType_ = v; }
    const std::optional<std::string>& tokenKey() const { return tokenKey_; }
    void setTokenKey(std::optional<std::string> v) { tokenKey_ = std::move(v); }
    const std::string& url() const { return url_; }
    void setUrl(std::string v) { url_ = std::move(v); }
    const std::optional<std::string>& fileName() const { return fileName_; }
    void setFileName(std::optional<std::string> v) { fileName_ = std::move(v); }
    int32_t downloadSize() const { return downloadSize_; }
    void setDownloadSize(int32_t v) { downloadSize_ = v; }
    int32_t fileSize() const { return fileSize_; }
    void setFileSize(int32_t v) { fileSize_ = v; }
    int32_t downloadState() const { return downloadState_; }
    void setDownloadState(int32_t v) { downloadState_ = v; }
    int32_t netMediaAction() const { return netMediaAction_; }
    void setNetMediaAction(int32_t v) { netMediaAction_ = v; }
    const std::optional<std::string>& kivonum() const { return kivonum_; }
    void setKivonum(std::optional<std::string> v) { kivonum_ = std::move(v); }
    int32_t vipflag() const { return vipflag_; }
    void setVipflag(int32_t v) { vipflag_ = v; }
    const std::optional<std::string>& dirID() const { return dirID_; }
    void setDirID(std::optional<std::string> v) { dirID_ = std::move(v); }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { isPlaying_ = v; }
    const std::optional<std::string>& qrcUrl() const { return qrcUrl_; }
    void setQrcUrl(std::optional<std::string> v) { qrcUrl_ = std::move(v); }
    const std::optional<std::string>& lrcUrl() const { return lrcUrl_; }
    void setLrcUrl(std::optional<std::string> v) { lrcUrl_ = std::move(v); }
    std::shared_ptr<TaskCallbackDelegate> taskDelgate() const { return taskDelgate_.lock(); }
    void setTaskDelgate(std::weak_ptr<TaskCallbackDelegate> d) { taskDelgate_ = std::move(d); }
    // The ranged download while the task runs.
    const SplitRequestPtr& splitRequest() const { return splitRequest_; }

    // A name safe to keep in the media folder: "/", "\", NUL and control characters and leading
    // dots replaced, at most 255 bytes, cut on a character boundary (the extension kept).
    static std::string fileNameSafe(const std::string& text);
    // Removes the file at `path` only when it is a plain file directly inside the media folder.
    static bool removeMediaFile(const std::string& path);

private:
    std::optional<std::string> dlId_, name_, album_, singer_;
    std::string type_;
    int32_t duration_ = 0;
    int32_t qualityType_ = 0;
    std::optional<std::string> tokenKey_;
    std::string url_;
    std::optional<std::string> fileName_;
    int32_t downloadSize_ = 0;
    int32_t fileSize_ = 0;
    int32_t downloadState_ = 2;
    int32_t netMediaAction_ = 0;
    std::optional<std::string> kivonum_;
    int32_t vipflag_ = 0;
    std::optional<std::string> dirID_;
    bool isPlaying_ = false;
    std::optional<std::string> qrcUrl_, lrcUrl_;
    std::weak_ptr<TaskCallbackDelegate> taskDelgate_;
    SplitRequestPtr splitRequest_;

    void callDelegate(int32_t state);
};

using DownloadTaskPtr = std::shared_ptr<DownloadTask>;
