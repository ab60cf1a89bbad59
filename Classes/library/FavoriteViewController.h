#pragma once
// The my-music tab: the account's lists and its own login form.
//
// While nobody is logged in the tab shows the login form; it is the login listener that hands
// the form the results of every login, whoever started it, and switches between its looks
// (logged out, logged in, syncing, region notice). Logged in, it shows a grid of tiles: "我的点歌"
// (the dedications received, opening the dedication history) and one tile per list the account
// keeps on the server. A server list's cover opens its songs in the online song-list dialog; its
// play mark plays the list at once. The dialog's songs and a quick play are two purposes with
// requesters of their own, so each answer reaches only the purpose it was asked for.
//
// Main thread only: the facade's answers ("DirNotification", "ItemNotification",
// "AlbumNotification", "LoginNotification") and the login results arrive on the main run loop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "LvModel/LvMediaInfo.h"
#include "account/UserLoginDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "online/NetSongListViewDataSource.h"
#include "protocol/FacadeRequest.h"
#include "protocol/FacadeRequester.h"
#include "shell/KvFolderCell.h"
#include "shell/Rotate3dAnimationView.h"
#include "shell/SectionScreen.h"

class CCmdNormalList;
class DemandHistoryVC;
class KivoLoginViewController;
class MsgResponseData;
class NetSongListViewController;

class FavoriteViewController : public SectionScreen,
                               public UserLoginDelegate,
                               public FolderCellViewDelegate,
                               public Rotate3dAnimationDelegate,
                               public NetSongListViewDataSource,
                               public kit::TableViewDataSource,
                               public kit::TableViewDelegate {
public:
    static constexpr double kRowHeight = 236;
    // At most this many tiles hold a cover; the oldest cover goes first.
    static constexpr size_t kCoverLimit = 100;
    static constexpr int kStripTag = 100130;
    static constexpr const char* kSyncingTip = "正在同步，请稍侯...";
    static constexpr const char* kEmptyListText = "当前列表还没有收藏歌曲，请到PC端Lirvo收藏一些歌曲吧。";
    static constexpr const char* kListFailedText = "歌曲列表载入失败，请向上拉动重新载入列表";
    // The list id of a server list on the play engine and in the dialog.
    static constexpr const char* kServerListDirID = "201";

    // ---- the login form and the login results ----
    // Makes the tab with its login form, registers it as a login listener and starts observing
    // the answers it waits for (the platform's init).
    static std::shared_ptr<FavoriteViewController> create();
    // Without create() the tab has no form and hears no login results.
    FavoriteViewController() = default;
    ~FavoriteViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // Places the views when nothing was laid out yet or the turn crosses classes (then the grid
    // is reloaded); always stores the orientation.
    void reLayout(int orientation, double duration);

    // Puts the focus in the tab's login form.
    void showKeyboard();
    // The logged-out look: the form back in place, refilled and shown; the account's views
    // hidden, the tiles dropped, the login status idle.
    void logoutFavourite();
    void handleUserLoginResult(const kit::Notification& reply, int32_t loginType) override;
    void handleUserLogout() override;
    // The tab's own login request (message 51 with the tab as requester); nothing calls it.
    void requestLoginCommandWithdata(const FacadeRequest& record);
    // Its reply: the same steps as a listener's result, with the texts in the form's dialog.
    void loginResponseCallBack(const kit::Notification& n);
    void onForbiddenIP(const kit::Notification& n);
    // The region notice's confirm button: the refusal stays, the login form returns.
    void onForbiddenOK(kit::Control* sender);
    // A toast over the login form for 2 s.
    void loginErrorToast(const std::string& text);

    std::shared_ptr<KivoLoginViewController> kivoLoginViewController() const { return kivoLoginViewController_; }
    void setKivoLoginViewController(std::shared_ptr<KivoLoginViewController> v) {
        kivoLoginViewController_ = std::move(v);
    }
    bool iLogin() const { return iLogin_; }
    bool iForbiddenIP() const { return iForbiddenIP_; }
    kit::ImageView* forbiddenView() const { return iForbiddenIPView_.get(); }
    kit::Button* forbiddenbutton() const { return forbiddenbutton_.get(); }

    // ---- the tiles ----
    // Rebuilds the tiles from a login or sync answer: a new set when it holds a server list;
    // otherwise the tiles stay, or "我的点歌" alone when there are none. Then the logged-in look.
    void reloadFavouriteListData(const CCmdNormalList* reply);
    // "用户: " and the nickname, else the account number; "用户:" without either.
    void setNickNameOnlogin(const std::optional<std::string>& nickName, const std::optional<std::string>& account);
    // Marks the tiles whose list the player plays (same item type and name); reloads the grid
    // when a mark changed.
    void calculateSelected();
    // The new-dedication count of the user manager on "我的点歌", when above 0.
    void updateDemandNum();
    void onDemandNumUpdate(const kit::Notification& n);

    // ---- sync ----
    // The syncing look, and message 53 for the account's lists.
    void onSyncFavro(kit::Control* sender);
    void responseToRequestDir(const kit::Notification& n);

    // ---- the lists ----
    // A server list's cover opens its songs in the song-list dialog; "我的点歌" opens the
    // dedication history unless a list dialog is open.
    void handleFolderOpened(const KvFolderPtr& folder) override;
    // A server list's play mark: the tile marked and its songs asked for, to be played at once.
    void handleFolderSelected(const KvFolderPtr& folder) override;
    void handleFolderDeleted(const KvFolderPtr&) override {}
    void responseFavorSong(const kit::Notification& n);
    void responseToRequestPic(const kit::Notification& n);

    // The dialog's data source: the opened list's songs again.
    void requestNextPage() override;
    void refreshPage() override { requestNextPage(); }

    void onExitRotate3dAnimationEnd(const std::shared_ptr<Rotate3dAnimationView>& dialog) override;

    // The grid: one section of rows of tiles.
    int numberOfRowsInSection(kit::TableView*, int) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath&) override { return kRowHeight; }

    // State, for the tests.
    const std::vector<KvFolderPtr>& itemsArray() const { return _itemsArray; }
    const std::vector<KvFolderPtr>& imageLimitArray() const { return _imageLimitArray; }
    const KvFolderPtr& openedItem() const { return _openedItem; }
    const KvFolderPtr& playedItem() const { return _playedItem; }
    bool isFastPlay() const { return _isFastPlay; }
    int itemCountPerLine() const { return itemCountPerLine_; }
    kit::TableView* contentTable() const { return _contentTable.get(); }
    const std::shared_ptr<NetSongListViewController>& mediaDetailVC() const { return _mediaDetailVC; }
    const std::shared_ptr<DemandHistoryVC>& demandHistoryVC() const { return demandHistoryVC_; }
    kit::Button* syncbutton() const { return syncbutton_.get(); }
    kit::Button* nickNameButton() const { return nickNameButton_.get(); }
    kit::ActivityIndicatorView* activityView() const { return activityView_.get(); }
    kit::Label* activityTip() const { return activityTip_.get(); }

private:
    std::shared_ptr<FavoriteViewController> me() { return std::static_pointer_cast<FavoriteViewController>(selfPtr()); }
    // One login answer; the user hears of failures of the form's logins, in toasts or, for the
    // tab's own request, in the form's dialog.
    void applyLoginResult(const MsgResponseData& reply, int32_t loginType, bool toDialog);
    void failLogin(int32_t code, int32_t loginType, bool toDialog);
    void tellFailure(const std::string& text, int32_t loginType, bool toDialog);
    // The logged-in look (the form goes; the grid, sync and name buttons show).
    void loginSuccess();
    void showForbiddenView();
    void addForbiddenView();
    void buildAccountViews();
    // The account's views (grid, sync and name buttons) shown or hidden together.
    void setAccountViewsHidden(bool hidden);
    void stopSyncing();
    void reloadGrid();
    // Message 54 for the tile's songs under one purpose's requester.
    void requestListSongs(FacadeRequester& purpose, const KvFolderPtr& tile);
    // The first song's cover for a tile that has none (message 63).
    void requestCover(const KvFolderPtr& tile, const LvMediaInfoPtr& firstSong);
    // Lets go of an open list dialog or history, and of what it waits for.
    void releaseDialogs();
    std::string account() const;

    std::shared_ptr<KivoLoginViewController> kivoLoginViewController_;
    std::vector<KvFolderPtr> _itemsArray;
    std::vector<KvFolderPtr> _imageLimitArray;
    std::shared_ptr<kit::TableView> _contentTable;
    bool _isFastPlay = false;
    KvFolderPtr _openedItem;
    KvFolderPtr _playedItem;
    // 0 until a layout set it: the grid has no rows before.
    int itemCountPerLine_ = 0;
    std::shared_ptr<NetSongListViewController> _mediaDetailVC;
    std::shared_ptr<kit::Button> syncbutton_;
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
    std::shared_ptr<kit::Label> activityTip_;
    std::shared_ptr<kit::Button> nickNameButton_;
    std::shared_ptr<kit::ImageView> strip_;
    bool iForbiddenIP_ = false;
    std::shared_ptr<kit::ImageView> iForbiddenIPView_;
    bool iLogin_ = false;
    std::shared_ptr<kit::Button> forbiddenbutton_;
    std::shared_ptr<DemandHistoryVC> demandHistoryVC_;
    int orientation_ = 0;
    // The open dialog's songs, the quick play and the sync, each answered only to itself.
    FacadeRequester dialogSongs_;
    FacadeRequester quickPlay_;
    FacadeRequester sync_;
    std::vector<kit::Observation> observations_;
};
