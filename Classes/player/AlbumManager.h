#pragma once
// The cover of the song the player panels show, fetched by one picture task at a time and
// fanned out to the registered observers (not kept alive) in registration order; and the
// fire-and-forget cover request of a song just queued for download. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/SharedInstance.h"
#include "online/ImageTask.h"

class AlbumDelegate {
public:
    virtual ~AlbumDelegate() = default;
    virtual void handleAlbumState(int32_t state) = 0;
    virtual void handleResut(int32_t state, const std::optional<std::string>& musicId,
                             const std::shared_ptr<kit::ImageData>& album) = 0;
};

class AlbumDelegateHolder {
public:
    std::weak_ptr<AlbumDelegate> delegate;
};

class AlbumManager : public ImageTaskDelegate, public std::enable_shared_from_this<AlbumManager> {
public:
    enum : int32_t { kStateNone = 0, kStateLoading = 1, kStateReceived = 2, kStateNoPicture = 3 };

    static std::shared_ptr<AlbumManager> shareAlbumManager();
    static void resetForTesting();
    ~AlbumManager() override;

    // One observer registered twice is told twice.
    void registerService(const std::shared_ptr<AlbumDelegate>& observer);
    // Removes the first registration of that observer.
    void unregisterService(const AlbumDelegate* observer);
    void removeAllService();
    size_t serviceCount() const { return registerList.size(); }
    int32_t getState() const { return albumState; }

    void requestAlbum(const LvMediaInfoPtr& song);
    void forceRequestImage(const LvMediaInfoPtr& song);

    void imageRequestCallback(ImageTask* task, const std::shared_ptr<kit::ImageData>& image) override;

    const std::shared_ptr<ImageTask>& albumTask() const { return albumTask_; }
    const LvMediaInfoPtr& currentMedia() const { return currentMedia_; }

private:
    template <class>
    friend class kit::SharedInstance;
    AlbumManager() = default;
    void fanOutState(int32_t state);
    void fanOutResult(int32_t state, const std::optional<std::string>& musicId, const std::shared_ptr<kit::ImageData>& p);

    std::vector<std::shared_ptr<AlbumDelegateHolder>> registerList;
    std::shared_ptr<ImageTask> albumTask_;
    int32_t albumState = kStateNone;
    LvMediaInfoPtr currentMedia_;
};
