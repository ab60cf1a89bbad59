#pragma once
// The application delegate: the one object that lives for the whole process. It runs the
// launch, builds the root stack (splash screen, main screen), answers the life-cycle events,
// holds the process-wide observers, switches between the main screen and the full-screen
// player, and is what every screen reaches through shareInstance().
//
// Threads: shareInstance() and setShareInstance() may be called from any thread (the players ask
// for the network status); the lock guards only the stored pointer. Everything else runs on the
// main thread.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/Application.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Window.h"
#include "protocol/MCheckSession.h"
#include "shell/OperationGuideDelegate.h"

class LvMediaInfo;
class OperationGuideViewController;
class RootViewController;
namespace kit {
class ViewController;
}

class LirvoPadAppDelegate : public kit::ApplicationDelegate,
                            public MCheckSession,
                            public OperationGuideDelegate,
                            public std::enable_shared_from_this<LirvoPadAppDelegate> {
public:
    // The delegate stored during launching; nullptr before that.
    static std::shared_ptr<LirvoPadAppDelegate> shareInstance();
    static void setShareInstance(std::shared_ptr<LirvoPadAppDelegate> delegate);
    static void resetForTesting();

    ~LirvoPadAppDelegate() override;

    // The launch sequence; answers true.
    bool didFinishLaunching() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override {}
    void applicationDidReceiveMemoryWarning() override;
    // All four orientations.
    unsigned supportedInterfaceOrientationsForWindow() const { return 30; }

    void registLirvoAppNotification();
    void unregistLirvoAppNotification();

    // 2004 pushes a new full-screen player when the top is not one; 2002 pops back only from
    // one; other tags do nothing.
    void switchToViewController(int tag);
    // 0 no network, 1 Wi-Fi, 2 mobile network.
    int32_t currentNetworkStatus() const;

    void closeKeyBoard();
    void closePickerView();
    void closeCurrPlaylistView();
    void closeAboutView() {}
    void showFeedback() {}
    void closeDemandNC() {}

    // The session callback: the delegate only starts the first session request.
    void ResponseCallBack(unsigned) override {}

    // Settings comes with its own work; until then it opens nothing.
    void showSettings() {}
    // The global login panel, as a 356 x 280 sheet centred horizontally; nothing without a root
    // stack holding a controller.
    void showGlobalLoginNC();
    // The account panel of the logged-in user, presented 0.5 s later as a 356 x 280 sheet
    // centred horizontally.
    void showAccountPanel();

    // After a successful login that was started for a reason: 2 opens the dedication flow for
    // the waiting song, 3 runs the download gate for it; other types resume nothing.
    void finishTaskBeforeLogin(const std::any& pending, int32_t type);
    // The dedication flow for a song: its entry, from the root stack, when someone is logged in;
    // otherwise a dedication login that resumes it.
    virtual void showDemandNC(const std::shared_ptr<LvMediaInfo>& song);
    // The download gate comes with its own work; until then it does nothing.
    virtual void checkAndDownloadSong(const std::shared_ptr<LvMediaInfo>& /*song*/) {}

    // Builds the song's download and queues it. When it starts at once, the song's lyric and
    // cover are fetched to go with it and a toast says so; a refusal shows only the download
    // manager's own message. A quality above 0 with a key fetches the high-quality file.
    // Answers YES. Virtual so that tests can watch the calls.
    virtual bool doDownloadSong(const LvMediaInfoPtr& song, int32_t qualityType,
                                const std::optional<std::string>& tokenKey, int32_t left);

    // The first-run guide, presented from the root stack over the current context (made once
    // and kept while shown); nothing without a root stack. Closing dismisses it with a
    // cross-dissolve and lets it go 1.0 s later.
    void showOperationGuideView();
    void closeOperationGuideView() override;
    void releaseOperationGuideView();
    const std::shared_ptr<OperationGuideViewController>& operationGuide() const { return operationGuide_; }
    static constexpr double kGuideReleaseDelay = 1.0;

    // Observer handlers.
    void setCurItem(const kit::Notification& n);
    void onFastPlay(const kit::Notification& n);
    void onIPodMediaNotification(const kit::Notification& n);
    void onPlayErrorNoFileNotification(const kit::Notification& n);
    void onPlayError(const kit::Notification& n);
    void onPlayMVError(const kit::Notification& n);
    void showPlayMVErrorTip();
    void notifyNetworkAbilityChanged(const kit::Notification& n);

    std::shared_ptr<kit::Window> window() const { return window_; }
    void setWindow(std::shared_ptr<kit::Window> w) { window_ = std::move(w); }
    std::shared_ptr<RootViewController> iRootViewController() const { return iRootViewController_; }
    void setIRootViewController(std::shared_ptr<RootViewController> r) { iRootViewController_ = std::move(r); }
    bool cacheIsCleared() const { return cacheIsCleared_; }
    void setCacheIsCleared(bool v) { cacheIsCleared_ = v; }
    bool shouldShowNetWorkChangedEvent() const { return shouldShowNetWorkChangedEvent_; }

private:
    // A new main screen, tagged 2002, pushed without animation.
    void pushMainScreen();
    // Presents from the root stack's first controller as a small form sheet: the container
    // flexible at top and bottom, width x height, centred horizontally, its y kept, clear
    // backgrounds. Nothing without a root stack holding a controller.
    void presentSmallFormSheet(const std::shared_ptr<kit::ViewController>& vc, double width, double height);

    std::shared_ptr<kit::Window> window_;
    std::shared_ptr<RootViewController> iRootViewController_;
    bool shouldShowNetWorkChangedEvent_ = false;
    bool cacheIsCleared_ = false;
    bool needSwizzlingNaviBar_ = false;
    std::vector<kit::Observation> observers_;

    std::shared_ptr<OperationGuideViewController> operationGuide_;
};
