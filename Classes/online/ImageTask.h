#pragma once
// The cover picture of one item, asked through the facade (message 63) and handed to one
// listener, which is not kept alive. With `cache` set the task keeps the picture, and its owner
// shows that instead of asking again. Main thread only.
//
// CoverTask holds what every cover task does alike (the in-flight mark, listening for its own
// answers, dropping its requests); ImageTask asks for the cover of a song, ImageMVTask for the
// cover of a music video, each with its own record, its own test of whose answer a reply is,
// and its own listener.
#include <cstdint>
#include <memory>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/ImageData.h"
#include "kit/core/NotificationCenter.h"
#include "protocol/FacadeRequest.h"

class CCmdAlbum;

class CoverTask : public std::enable_shared_from_this<CoverTask> {
public:
    virtual ~CoverTask();
    CoverTask(const CoverTask&) = delete;
    CoverTask& operator=(const CoverTask&) = delete;

    // Listens for answers from now on; then sends the request unless one is in flight or the
    // task has no item.
    void requestImage();
    // Stops listening, forgets the listener and drops the task's requests at the facade.
    void cancelRequest();

    const std::shared_ptr<kit::ImageData>& getImage() const { return image_; }
    const std::shared_ptr<kit::ImageData>& image() const { return image_; }
    void setImage(std::shared_ptr<kit::ImageData> v) { image_ = std::move(v); }
    bool isRequestingImage() const { return isRequesting; }
    int32_t index() const { return index_; }
    void setIndex(int32_t v) { index_ = v; }
    bool cache() const { return cache_; }
    void setCache(bool v) { cache_ = v; }

protected:
    CoverTask() = default;
    // The item whose cover is wanted is set.
    virtual bool hasObject() const = 0;
    virtual FacadePictureRequest pictureRecord() const = 0;
    // The answer holder is the cover of this task's item.
    virtual bool isAnswerFor(const CCmdAlbum& holder) const = 0;
    // Hands a picture to the listener, when one is set.
    virtual void tellListener(const std::shared_ptr<kit::ImageData>& picture) = 0;
    virtual void forgetListener() = 0;

private:
    void responseToImageResponse(const kit::Notification& n);

    int32_t index_ = 0;
    std::shared_ptr<kit::ImageData> image_;
    bool cache_ = false;
    bool isRequesting = false;
    kit::Observation observation_;
};

// A cover task of one kind of item, heard by one kind of listener.
template <class Object, class Listener>
class CoverTaskOf : public CoverTask {
public:
    const std::shared_ptr<Object>& objectData() const { return objectData_; }
    void setObjectData(std::shared_ptr<Object> v) { objectData_ = std::move(v); }
    std::shared_ptr<Listener> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<Listener> v) { delegate_ = std::move(v); }

protected:
    ~CoverTaskOf() override { delegate_.reset(); }
    bool hasObject() const override { return objectData_ != nullptr; }
    void forgetListener() override { delegate_.reset(); }

    std::shared_ptr<Object> objectData_;
    std::weak_ptr<Listener> delegate_;
};

class ImageTask;

class ImageTaskDelegate {
public:
    virtual ~ImageTaskDelegate() = default;
    // Only a reply carrying a picture is told.
    virtual void imageRequestCallback(ImageTask* task, const std::shared_ptr<kit::ImageData>& image) = 0;
};

// The cover of a song: by the song's picture address when it has one, else by its names.
class ImageTask : public CoverTaskOf<LvMediaInfo, ImageTaskDelegate> {
public:
    static std::shared_ptr<ImageTask> create() { return std::shared_ptr<ImageTask>(new ImageTask()); }

protected:
    ImageTask() = default;
    FacadePictureRequest pictureRecord() const override;
    // The answer echoes the song's music id.
    bool isAnswerFor(const CCmdAlbum& holder) const override;
    void tellListener(const std::shared_ptr<kit::ImageData>& picture) override;
};
