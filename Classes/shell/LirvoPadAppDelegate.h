#pragma once
// The application delegate: the object launching stores for everyone to reach.
#include <cstdint>
#include <memory>

class LirvoPadAppDelegate : public std::enable_shared_from_this<LirvoPadAppDelegate> {
public:
    // The delegate stored when launching began; nullptr before that.
    static std::shared_ptr<LirvoPadAppDelegate> shareInstance();
    // Launching stores the delegate here first.
    static void setShareInstance(std::shared_ptr<LirvoPadAppDelegate> delegate);
    static void resetForTesting();

    virtual ~LirvoPadAppDelegate() = default;

    // 0 no network, 1 Wi-Fi, 2 mobile network.
    int32_t currentNetworkStatus() const;
};
