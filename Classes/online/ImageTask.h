#pragma once
// The cover picture of one song, asked through the facade (message 63) and handed to one
// listener, which is not kept alive. With `cache` set the task keeps the picture, and its owner
// shows that instead of asking again. Main thread only.
#include <cstdint>
#include <memory>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/ImageData.h"
#include "kit/core/NotificationCenter.h"

class ImageTask;

class ImageTaskDelegate {
public:
    virtual ~ImageTaskDelegate() = default;
    // Only a reply carrying a picture is told.
    virtual void imageRequestCallback(ImageTask* task, const std::shared_ptr<kit::ImageData>& image) = 0;
};

class ImageTask : public std::enable_shared_from_this<ImageTask> {
public:
    static std::shared_ptr<ImageTask> create() { return std::shared_ptr<ImageTask>(new ImageTask()); }
    virtual ~ImageTask();
    ImageTask(const ImageTask&) = delete;
    ImageTask& operator=(const ImageTask&) = delete;

    // Sends the request unless one is in flight or no song is set.
    void requestImage();
    // Stops listening, forgets the delegate and drops the task's requests at the facade.
    void cancelRequest();

    const std::shared_ptr<kit::ImageData>& getImage() const { return image_; }
    const std::shared_ptr<kit::ImageData>& image() const { return image_; }
    void setImage(std::shared_ptr<kit::ImageData> v) { image_ = std::move(v); }
    bool isRequestingImage() const { return isRequesting; }
    int32_t index() const { return index_; }
    void setIndex(int32_t v) { index_ = v; }
    const LvMediaInfoPtr& objectData() const { return objectData_; }
    void setObjectData(LvMediaInfoPtr v) { objectData_ = std::move(v); }
    bool cache() const { return cache_; }
    void setCache(bool v) { cache_ = v; }
    std::shared_ptr<ImageTaskDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImageTaskDelegate> v) { delegate_ = std::move(v); }

protected:
    ImageTask() = default;

private:
    void responseToImageResponse(const kit::Notification& n);

    int32_t index_ = 0;
    std::shared_ptr<kit::ImageData> image_;
    LvMediaInfoPtr objectData_;
    bool cache_ = false;
    bool isRequesting = false;
    std::weak_ptr<ImageTaskDelegate> delegate_;
    kit::Observation observation_;
};
