#pragma once
// One advert of a carousel: what a tap on it does (open a list, play a music video, open a link),
// the list it opens, and its picture, fetched from its full address (facade message 7) and
// handed to the one view that shows the advert now. Until the picture arrives the advert shows
// the default picture its creator gave it; a placeholder advert has no address and never asks.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Utils/Parser/MVItem.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Image.h"

class ADTaskDelegate {
public:
    virtual ~ADTaskDelegate() = default;
    virtual void adTaskImageResponse(const kit::ImagePtr& image) = 0;
};

class ADTask : public std::enable_shared_from_this<ADTask> {
public:
    // What a tap on the advert does.
    static constexpr int32_t kActionOpenList = 0;
    static constexpr int32_t kActionPlayMV = 1;
    static constexpr int32_t kActionOpenLink = 4;
    // Kinds of the attached music-video entry.
    static constexpr int32_t kTypeMV = 19;

    // Showing the default picture, listening for its picture answers until it is released.
    static std::shared_ptr<ADTask> create();
    ~ADTask();
    ADTask(const ADTask&) = delete;
    ADTask& operator=(const ADTask&) = delete;

    // Asks for the picture unless the advert has no address or a request is in flight.
    void requestAD();
    // Drops the picture request; the advert keeps listening.
    void cancelRequest();
    const kit::ImagePtr& getImage() const { return image_; }
    bool isRequestingImage() const { return isRequesting; }
    bool isUseDefaultImage() const { return isUseDefaultImage_; }

    const kit::ImagePtr& image() const { return image_; }
    void setImage(kit::ImagePtr v) { image_ = std::move(v); }
    // Empty for a placeholder advert.
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string v) { imageURL_ = std::move(v); }
    // Empty when the advert is no link.
    const std::string& linkURL() const { return linkURL_; }
    void setLinkURL(std::string v) { linkURL_ = std::move(v); }
    int32_t type() const { return type_; }
    void setType(int32_t v) { type_ = v; }
    int32_t action() const { return action_; }
    void setAction(int32_t v) { action_ = v; }
    const std::string& iGL() const { return iGL_; }
    void setIGL(std::string v) { iGL_ = std::move(v); }
    int32_t iGT() const { return iGT_; }
    void setIGT(int32_t v) { iGT_ = v; }
    int32_t iCid() const { return iCid_; }
    void setICid(int32_t v) { iCid_ = v; }
    // The advert's title: the name of the list it opens and the title it plays under.
    const std::string& iInfo() const { return iInfo_; }
    void setIInfo(std::string v) { iInfo_ = std::move(v); }
    const std::shared_ptr<MVItem>& mvItem() const { return mvItem_; }
    void setMvItem(std::shared_ptr<MVItem> v) { mvItem_ = std::move(v); }
    bool bReady() const { return bReady_; }
    void setBReady(bool v) { bReady_ = v; }
    // Not retained.
    std::shared_ptr<ADTaskDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ADTaskDelegate> v) { delegate_ = std::move(v); }
    // The list id the advert's songs are played and counted under.
    const std::string& iDir() const { return iDir_; }
    void setIDir(std::string v) { iDir_ = std::move(v); }

private:
    ADTask() = default;
    void responseADPic(const kit::Notification& n);

    kit::ImagePtr image_;
    std::string imageURL_;
    std::string linkURL_;
    int32_t type_ = 0;
    int32_t action_ = 0;
    std::string iGL_;
    int32_t iGT_ = 0;
    int32_t iCid_ = 0;
    std::string iInfo_;
    std::shared_ptr<MVItem> mvItem_;
    bool isRequesting = false;
    bool isUseDefaultImage_ = true;
    bool bReady_ = false;
    std::weak_ptr<ADTaskDelegate> delegate_;
    std::string iDir_;
    kit::Observation observation_;
};

using ADTaskPtr = std::shared_ptr<ADTask>;
