#pragma once
// The entry of the dedication flow: for a song and the controller to present from, it asks how
// many dedications are left this month, then opens the buddy list or tells the user why not. A
// start waits for its own answer; another start meanwhile does nothing.
//
// Main thread only: started by the application delegate, answered through the dedication
// manager on the main run loop.
#include <memory>
#include <optional>
#include <string>

#include "LvModel/LvMediaInfo.h"
#include "account/OrderSongDelegate.h"
#include "kit/core/SharedInstance.h"
#include "kit/ui/ViewController.h"

class OrderSongController : public OrderSongDelegate, public std::enable_shared_from_this<OrderSongController> {
public:
    // Made on first use; registered then as a listener of the dedication manager.
    static OrderSongController& sharedInstance();
    static std::shared_ptr<OrderSongController> sharedInstanceShared();
    static void resetForTesting();

    // Starts the flow, unless the controller or the song is missing or a start waits.
    void showDemandNCWithUIViewController(std::shared_ptr<kit::ViewController> controller, LvMediaInfoPtr media);
    // Acts on the answer to its own dedications-left request.
    void handleResut(const OrderSongInfoPtr& info) override;
    // Presents the dedication flow (the buddy list for the kept song) from the kept controller.
    virtual void handleDemadRequest();
    // A text toast; nil shows nothing.
    void showErrorTip(const std::optional<std::string>& text);

    const std::shared_ptr<kit::ViewController>& attachedController() const { return attachedController_; }
    void setAttachedController(std::shared_ptr<kit::ViewController> c) { attachedController_ = std::move(c); }
    const LvMediaInfoPtr& mediaObject() const { return mediaObject_; }
    void setMediaObject(LvMediaInfoPtr m) { mediaObject_ = std::move(m); }
    // The server's text for "none left" from the last answer; nothing shows it.
    const std::optional<std::string>& messageStr() const { return _messageStr; }
    void setMessageStr(std::optional<std::string> v) { _messageStr = std::move(v); }
    bool isLaunch() const { return _isLaunch; }

protected:
    template <class>
    friend class kit::SharedInstance;
    OrderSongController() = default;

private:
    std::shared_ptr<kit::ViewController> attachedController_;
    LvMediaInfoPtr mediaObject_;
    std::optional<std::string> _messageStr;
    bool _isLaunch = false;
    bool registered_ = false;
};
