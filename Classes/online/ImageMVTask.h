#pragma once
// The cover of one music video (facade message 63, list type 14), handed to the board tile that
// shows it. It asks by the video's cover address when it has one, else by its three names; only
// an answer for exactly that address is the video's cover, so a request by names is never
// answered to the tile. Main thread only.
#include <memory>

#include "Utils/Parser/MVItem.h"
#include "online/ImageTask.h"

class ImageMVTask;

class ImageMVTaskDelegate {
public:
    virtual ~ImageMVTaskDelegate() = default;
    // Only a reply carrying a picture is told.
    virtual void imageMVRequestCallback(ImageMVTask* task, const std::shared_ptr<kit::ImageData>& image) = 0;
};

class ImageMVTask : public CoverTask {
public:
    // The list type of a music video's picture request.
    static constexpr int32_t kMusicVideoListType = 14;

    static std::shared_ptr<ImageMVTask> create() { return std::shared_ptr<ImageMVTask>(new ImageMVTask()); }
    ~ImageMVTask() override;

    const std::shared_ptr<MVItem>& objectData() const { return objectData_; }
    void setObjectData(std::shared_ptr<MVItem> v) { objectData_ = std::move(v); }
    std::shared_ptr<ImageMVTaskDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImageMVTaskDelegate> v) { delegate_ = std::move(v); }

protected:
    ImageMVTask() = default;
    bool hasObject() const override { return objectData_ != nullptr; }
    FacadePictureRequest pictureRecord() const override;
    // The answer's picture address is the video's cover address.
    bool isAnswerFor(const CCmdAlbum& holder) const override;
    void tellListener(const std::shared_ptr<kit::ImageData>& picture) override;
    void forgetListener() override { delegate_.reset(); }

private:
    std::shared_ptr<MVItem> objectData_;
    std::weak_ptr<ImageMVTaskDelegate> delegate_;
};
