#pragma once
// The albums of a singer found by a search: the singer's albums on the left (each with its cover,
// name and song count), the songs of the chosen album on the right. The albums are asked for when
// the dialog is built and the first one is chosen at once; tapping another album asks for its
// songs. A song row plays the album (list type 10, list id "305000") and offers download and
// dedication. A failure shows the error panel on the song side, whose reload asks again for what
// failed. The albums and an album's songs are two purposes with requesters of their own.
// Main thread only: the answers, the player's state and the download notices arrive on the main
// run loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "online/AlbumTask.h"
#include "protocol/FacadeRequester.h"
#include "shell/ConnectErrorView.h"
#include "shell/IndicatorView.h"
#include "shell/Rotate3dAnimationView.h"

class SingerAlbumSongListVC : public Rotate3dAnimationView,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public ImageTaskDelegate {
public:
    static constexpr int32_t kAlbumListType = 10;
    static constexpr const char* kAlbumDirId = "305000";
    static constexpr double kAlbumRowHeight = 74, kSongRowHeight = 42;
    static constexpr const char* kAlbumLoadingTip = "正在获取专辑列表";
    static constexpr const char* kSongLoadingTip = "正在获取歌曲列表";
    static constexpr const char* kAlbumFailure = "获取专辑列表失败，请重试";
    static constexpr const char* kSongFailure = "歌曲列表为空，请重试";
    static constexpr int kCoverTag = 200, kNameTag = 201, kCountTag = 202;

    // No albums, none chosen, observing (the platform's init).
    static std::shared_ptr<SingerAlbumSongListVC> create();
    ~SingerAlbumSongListVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // The base's layout first; then the views, when nothing was laid out yet or the turn crosses
    // between portrait and landscape.
    void reLayout(int orientation, double duration);

    void registerMyNotification();
    void unregisterMyNotification();

    // The title label (the play list's title) and the subtitle; "" before the view exists.
    void setTitle(const std::string& title);
    std::string getTitle() const;
    void setSubTitle(const std::string& subTitle);
    std::string getSubTitle() const;

    void requestAlbumList();
    // The songs of the album at that row; nothing for a row past the albums, or for the chosen
    // album while its songs are listed.
    void requestSongList(int row);
    void reloadSelectSongList() { requestSongList(_selectedAlbumIndex); }
    void searchResponseCallBack(const kit::Notification& n);
    void handleRequestFailure(const std::string& text);
    void handlePlayingChange();
    void handleDownloadItem();
    // The covers of the album rows in sight.
    void loadAlbumForOnScreen();
    void stopRequestQueue();
    void showContentActivity(bool active, const std::string& info);
    void hideContentActivity();
    void showTypeActivity(bool active, const std::string& info);
    void hideTypeActivity();
    void downloadAction(int row);
    void demandAction(int row);
    void onClose();

    void imageRequestCallback(ImageTask* task, const std::shared_ptr<kit::ImageData>& image) override;

    int numberOfRowsInSection(kit::TableView* table, int) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView* table, const kit::IndexPath&) override;
    void didSelectRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

    const KvFolderPtr& kvFolder() const { return _kvFolder; }
    void setKvFolder(KvFolderPtr folder) { _kvFolder = std::move(folder); }
    // Not retained; the dialog itself from the start.
    std::weak_ptr<kit::TableViewDataSource> typeDataSource() const { return _typeDataSource; }
    void setTypeDataSource(std::weak_ptr<kit::TableViewDataSource> d) { _typeDataSource = std::move(d); }
    std::weak_ptr<kit::TableViewDelegate> typeViewDelegate() const { return _typeViewDelegate; }
    void setTypeViewDelegate(std::weak_ptr<kit::TableViewDelegate> d) { _typeViewDelegate = std::move(d); }
    std::weak_ptr<kit::TableViewDataSource> contentDataSource() const { return _contentDataSource; }
    void setContentDataSource(std::weak_ptr<kit::TableViewDataSource> d) { _contentDataSource = std::move(d); }
    std::weak_ptr<kit::TableViewDelegate> contentViewDelegate() const { return _contentViewDelegate; }
    void setContentViewDelegate(std::weak_ptr<kit::TableViewDelegate> d) { _contentViewDelegate = std::move(d); }

    kit::TableView* typeTable() const { return _typeTable.get(); }
    kit::TableView* contentTable() const { return _contentTable.get(); }
    int selectedAlbumIndex() const { return _selectedAlbumIndex; }
    const std::vector<std::shared_ptr<AlbumTask>>& albumArray() const { return _albumArray; }
    const std::vector<LvMediaInfoPtr>& albumSongListArray() const { return _albumSongListArray; }
    bool isRequestingAlbumList() const { return _bRequestingAlbumList; }
    IndicatorView* typeIndicatorView() const { return _typeIndicatorView.get(); }
    IndicatorView* contentIndicatorView() const { return _contentIndicatorView.get(); }
    ConnectErrorView* contentErrorView() const { return _contentErrorView.get(); }

private:
    SingerAlbumSongListVC() = default;
    std::shared_ptr<SingerAlbumSongListVC> me() { return std::static_pointer_cast<SingerAlbumSongListVC>(selfPtr()); }
    kit::TableViewCellPtr albumCell(kit::TableView* table, const kit::IndexPath& ip);
    kit::TableViewCellPtr songCell(kit::TableView* table, const kit::IndexPath& ip);
    // Shows the task's cover in its row's cover view, or asks for it.
    void showCover(const std::shared_ptr<AlbumTask>& task, kit::ImageView* cover, int row);
    void playSong(int row);
    LvMediaInfoPtr songAt(int row) const;
    void detachTables();

    std::shared_ptr<kit::ImageView> _bgImageView;
    std::shared_ptr<kit::Label> _listTitle;
    std::shared_ptr<kit::Label> _listInfo;
    std::shared_ptr<kit::Button> _closeButton;
    std::shared_ptr<kit::TableView> _typeTable;
    std::shared_ptr<kit::TableView> _contentTable;
    std::weak_ptr<kit::TableViewDataSource> _typeDataSource, _contentDataSource;
    std::weak_ptr<kit::TableViewDelegate> _typeViewDelegate, _contentViewDelegate;
    std::shared_ptr<IndicatorView> _typeIndicatorView;
    std::shared_ptr<IndicatorView> _contentIndicatorView;
    std::shared_ptr<ConnectErrorView> _contentErrorView;
    std::vector<std::shared_ptr<AlbumTask>> _albumArray;
    std::vector<LvMediaInfoPtr> _albumSongListArray;
    int _selectedAlbumIndex = -1;
    bool _bRequestingAlbumList = false;
    std::string currGL;
    KvFolderPtr _kvFolder;
    int _orientation = 0;

    FacadeRequester albumRequests_;
    FacadeRequester songRequests_;
    std::vector<kit::Observation> observations_;
};
