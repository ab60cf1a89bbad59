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
#include "kit/ui/AlertView.h"
#include "kit/ui/Window.h"
#include "online/MVViewController.h"
#include "protocol/MCheckSession.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/LvGlobalDlg.h"
#include "shell/OperationGuideDelegate.h"

class LirvoPickerNavController;
class CFolderItem;
class LvMediaInfo;
class MVItem;
class Rotate3dAnimationView;
class OperationGuideViewController;
class RootViewController;
class VoiceInputVCDelegate;
class AudioSearchDelegate;
namespace kit {
class ViewController;
}

class LirvoPadAppDelegate : public kit::ApplicationDelegate,
                            public MCheckSession,
                            public LvGlobalDlgDelegate,
                            public kit::AlertViewDelegate,
                            public KivoLoginAlertViewDelegate,
                            public OperationGuideDelegate,
                            public MVRemoveProtocol,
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

    // Built though nothing reaches them. The system never registers for remote notifications:
    // a device token's hexadecimal digits would become the session manager's token, and a
    // failed registration is logged.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
    // One listening record of fixed test values, added four times to the statistics and posted.
    void TestStatistic();
    // The custom alert's buttons, for a dialog nobody opens with the delegate as its owner:
    // for variant 3, left and right go to the local-music screen of the first main screen in
    // the root stack when it answers them, and otherwise close the dialog; other variants do
    // nothing. The centre button closes the dialog.
    bool leftBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool rightBtnPressedInAlertView(KivoLoginAlertView* alert) override;
    bool centerBtnPressedInAlertView(KivoLoginAlertView* alert) override;

    void closeKeyBoard();
    void closePickerView();
    void closeCurrPlaylistView();
    void closeAboutView() {}
    void showFeedback() {}
    void closeDemandNC() {}

    // The session callback: the delegate only starts the first session request.
    void ResponseCallBack(unsigned) override {}

    // Settings: the settings sheet (a new container and settings screen each time), presented
    // from the root stack as a form sheet, animated; nothing without a root stack.
    void showSettings();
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
    // The one entry for downloading a song: the gate at once when everyone may download or
    // someone is logged in; otherwise a download login (type 3) that runs the gate afterwards.
    // Answers YES. Virtual so that tests can watch the calls.
    virtual bool downloadSong(const LvMediaInfoPtr& song);
    // The download gate: a nil song does nothing; when everyone may download or a member
    // (membership level 1) is logged in, the song is queued at standard quality; otherwise the
    // membership download page opens.
    virtual void checkAndDownloadSong(const std::shared_ptr<LvMediaInfo>& song);
    // The quality chooser for the song, as a 356 x 280 sheet centred on the application frame;
    // nothing without a root stack holding a controller.
    void showDownloadChooing(const LvMediaInfoPtr& song);

    // Builds the song's download and queues it. When it starts at once, the song's lyric and
    // cover are fetched to go with it and a toast says so; a refusal shows only the download
    // manager's own message. A quality above 0 with a key fetches the high-quality file.
    // Answers YES. Virtual so that tests can watch the calls.
    virtual bool doDownloadSong(const LvMediaInfoPtr& song, int32_t qualityType,
                                const std::optional<std::string>& tokenKey, int32_t left);

    // The new-list name dialog (global dialog variant 3) as a 356 x 280 sheet; nothing without
    // a root stack holding a controller.
    void showNewListDlg();
    // A new list's name as typed, cut to 10 characters; none when it is empty, or when it is
    // taken (a user list's name, "本地歌曲" or "下载歌曲"), which a toast says.
    static std::optional<std::string> acceptedListName(const std::string& input);
    // The new-list dialog's OK: the trimmed name, cut to 10 characters, closes the dialog when
    // empty; a name taken by one of the user's lists or by "本地歌曲" or "下载歌曲" closes it
    // after a 2 s toast; any other name closes it without animation and opens the song picker
    // with it. Other variants only close. Cancel and the centre button close.
    bool leftBtnPressed(LvGlobalDlg* dialog) override;
    bool rightBtnPressed(LvGlobalDlg* dialog) override;
    bool centerBtnPressed(LvGlobalDlg* dialog) override;
    // The song picker that fills a new list of that name; nothing unless the root stack holds
    // the main screen. The picker presented before is let go. Virtual so that tests can watch.
    virtual void showPicker(const std::string& listName);
    // Voice input for the search screen; nothing without a root stack holding a controller.
    void showPeltoAudioSearchController(std::weak_ptr<VoiceInputVCDelegate> resultDelegate);
    // The older voice dialog for a result delegate, presented like voice input without starting
    // anything; nothing opens it.
    void showAudioSearchController(std::weak_ptr<AudioSearchDelegate> resultDelegate);

    // A music video: at once on Wi-Fi; on a mobile network after the user agrees; without a
    // network only a toast. Virtual so that tests can watch the calls.
    virtual void presentMVVCWithMVItem(const std::shared_ptr<MVItem>& item);
    // Pauses the song playing and shows the video in the held music-video player.
    void doPresentMVVCWithMVItem(const std::shared_ptr<MVItem>& item);
    // The mobile-network question: "确定" (1) shows the waiting video; "取消" (0) nothing.
    void alertViewClickedButtonAtIndex(kit::AlertView* alert, int index) override;
    // From the music-video player once dismissed: it is let go.
    void removemvVC() override { mvVC_.reset(); }
    const std::shared_ptr<MVItem>& mvItem() const { return mvItem_; }
    const std::shared_ptr<MVViewController>& mvVC() const { return mvVC_; }

    // A list dialog inside a host view (the main screen's selected section when none is given):
    // shown at once; turning open from a tile view; or turning open from a tile's rectangle in
    // the host. Nothing without a dialog or a host. Offered; the sections push their dialogs on
    // their own stacks instead.
    void showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog);
    void showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog, const kit::ViewPtr& fromView,
                      const kit::ViewPtr& parentView);
    void showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog, const std::shared_ptr<CFolderItem>& fromFolder,
                      const kit::Rect& fromRect, const kit::ViewPtr& parentView);

    // The membership download page: "/i/vip_download.html" on the web host setting.
    static std::string vipDownloadPageAddress();
    // The in-app web page for an address, presented 0.5 s later by delayshowWebPage.
    virtual void showWebPage(const std::string& address);
    // Presents the web page's navigation controller as a 360 x 510 sheet centred horizontally,
    // transparent, without the sheet's own frame pictures. Nothing for a nil controller.
    virtual void delayshowWebPage(const std::shared_ptr<kit::ViewController>& webPageNC);

    // The first-run guide, presented from the root stack over the current context (made once
    // and kept while shown); nothing without a root stack. Closing dismisses it with a
    // cross-dissolve and lets it go 1.0 s later.
    void showOperationGuideView();
    void closeOperationGuideView() override;
    void releaseOperationGuideView();
    const std::shared_ptr<OperationGuideViewController>& operationGuide() const { return operationGuide_; }
    static constexpr double kGuideReleaseDelay = 1.0;

    // Observer handlers.
    // A local-music tile started playing: it becomes the playing folder (name, type, key).
    void markplayIcon(const kit::Notification& n);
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

    // --- Links of the "LirvoHD" scheme from other programs ---
    // YES when the link (scheme "LirvoHD", case-sensitive) carries the play or the download
    // command; the payload after it, trimmed, is then carried out. A bad payload still answers
    // YES and does nothing. The source application and the annotation are not read. Virtual so
    // that tests can see links arrive.
    bool openURL(kit::Application* application, const std::optional<std::string>& url,
                 const std::optional<std::string>& sourceApplication, const std::any& annotation) override;
    // The song of a payload played at once as a one-song list, or handed to downloadSong.
    void onPlayMusic(const std::string& payload);
    void onDownloadMusic(const std::string& payload);
    // Fixed sample links of each command fed to openURL without an application.
    void testOpenUrlPlay();
    void testOpenUrlDownload();
    // The song a payload carries: hexadecimal UTF-8 of a JSON object with the eight keys, a whole
    // "song_ID" and an http or https "song_WifiURL"; nullptr otherwise. Text that is not JSON is
    // logged, prefixed with `who`.
    static LvMediaInfoPtr songOfLinkPayload(const std::string& payload, const std::string& who);

private:
    // A new main screen, tagged 2002, pushed without animation.
    void pushMainScreen();
    // Presents from the root stack's first controller (current context) as a form sheet,
    // animated; false, presenting nothing, without a root stack holding a controller.
    bool presentAsSheet(const std::shared_ptr<kit::ViewController>& vc);
    // presentAsSheet, then the voice dialogs' 267 x 281 container, centred as if 274 high.
    void presentVoiceSheet(const std::shared_ptr<kit::ViewController>& dialog);
    // presentAsSheet, then the container flexible at top and bottom, width x height, centred
    // horizontally, its y kept, clear backgrounds.
    void presentSmallFormSheet(const std::shared_ptr<kit::ViewController>& vc, double width, double height);

    std::shared_ptr<kit::Window> window_;
    std::shared_ptr<RootViewController> iRootViewController_;
    bool shouldShowNetWorkChangedEvent_ = false;
    bool cacheIsCleared_ = false;
    bool needSwizzlingNaviBar_ = false;
    std::vector<kit::Observation> observers_;
    std::shared_ptr<LirvoPickerNavController> pickerNC_;
    std::shared_ptr<MVItem> mvItem_;
    std::shared_ptr<MVViewController> mvVC_;


    std::shared_ptr<OperationGuideViewController> operationGuide_;
};
