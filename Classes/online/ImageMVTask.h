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

class ImageMVTask : public CoverTaskOf<MVItem, ImageMVTaskDelegate> {
public:
    // The list type of a music video's picture request.
    static constexpr int32_t kMusicVideoListType = 14;

    static std::shared_ptr<ImageMVTask> create() { return std::shared_ptr<ImageMVTask>(new ImageMVTask()); }

protected:
    ImageMVTask() = default;
    FacadePictureRequest pictureRecord() const override;
    // The answer's picture address is the video's cover address.
    bool isAnswerFor(const CCmdAlbum& holder) const override;
    void tellListener(const std::shared_ptr<kit::ImageData>& picture) override;
};
