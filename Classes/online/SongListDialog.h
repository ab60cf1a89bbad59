#pragma once
// The base of the song-list dialogs: a list dialog holding one list's picture, title and info
// line, a back button, a busy indicator with its tip, and the content table that each subclass
// fills. Queuing or removing a download reloads the table, whose rows show download state.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LvModel/KvFolder.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "shell/ConnectErrorView.h"
#include "shell/ContentTipView.h"
#include "shell/IndicatorView.h"
#include "shell/Rotate3dAnimationView.h"

class CFolderItem;

class SongListDialog : public Rotate3dAnimationView {
public:
    SongListDialog();
    ~SongListDialog() override;

    void loadView() override;
    // Low memory while hidden: the views go (built again with the next display).
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // The base layout: the list dialog's size, then (on the first layout or a turn across
    // classes) the table, ground, labels, picture and indicator; the table is reloaded then.
    void reLayoutSL(int orientation, double duration);

    void setSongListName(const std::string& name);
    std::string getSongListName() const;
    // Shows the picture and makes it the cover of the opening and closing animation.
    void setListIcon(kit::ImagePtr icon);
    kit::ImageView* listImageView() const { return _listImage.get(); }
    void setListInfo(const std::string& info);
    void refreshSongList();
    void updateSongList(const std::vector<kit::IndexPath>& rows);
    // Starts (YES) or stops the indicator, with the tip shown and set to `info`.
    void setActivity(bool active, const std::string& info);
    void stopActivity();
    // The back button: the opener lets go, then the stack goes back to the section's first screen.
    void onClose();
    // The back button every list dialog shows ("  返回" on "dlg_back"), calling `onClose`.
    static std::shared_ptr<kit::Button> makeBackButton(const kit::Rect& frame, std::function<void()> onClose);

    // The tile the dialog was opened from, or nil.
    const KvFolderPtr& kvFolder() const { return _kvFolder; }
    void setKvFolder(KvFolderPtr folder) { _kvFolder = std::move(folder); }

    // The local-music tile the dialog was opened from, or nil.
    const std::shared_ptr<CFolderItem>& folder() const { return folder_; }
    void setFolder(std::shared_ptr<CFolderItem> folder) { folder_ = std::move(folder); }

    // Declared for the subclasses' table helpers; nothing sets or reads them here. Not retained.
    std::weak_ptr<kit::TableViewDataSource> contentDataSource() const { return contentDataSource_; }
    void setContentDataSource(std::weak_ptr<kit::TableViewDataSource> d) { contentDataSource_ = std::move(d); }
    std::weak_ptr<kit::TableViewDelegate> contentViewDelegate() const { return contentViewDelegate_; }
    void setContentViewDelegate(std::weak_ptr<kit::TableViewDelegate> d) { contentViewDelegate_ = std::move(d); }

    kit::TableView* contentTable() const { return _contentTable.get(); }
    IndicatorView* contentIndicatorView() const { return _contentIndicatorView.get(); }
    kit::Label* listTitle() const { return _listTitle.get(); }

protected:
    // The load-error and empty-list panels, hidden, in the dialog's ground; and their place for
    // an orientation.
    void addLoadPanels(std::shared_ptr<ConnectErrorView>& errorPanel, std::shared_ptr<ContentTipView>& tipPanel);
    static void placeLoadPanels(bool portrait, ConnectErrorView* errorPanel, ContentTipView* tipPanel);
    // A page that did not load: over rows its text shows as a toast; with none the error panel
    // shows it, with its reload button calling `reload` while the dialog lives, in place of the
    // table and the tip panel. The subclass has stopped its own loading first.
    void showLoadFailure(const std::string& text, bool hasRows, ConnectErrorView* errorPanel, kit::View* tipPanel,
                         std::function<void()> reload);
    void registerCloseNotification();
    void unregisterCloseNotification();
    void handleDownloadItem() { refreshSongList(); }

    std::shared_ptr<kit::ImageView> _bgImageView;
    std::shared_ptr<kit::ImageView> _listImage;
    std::shared_ptr<kit::Label> _listTitle;
    std::shared_ptr<kit::Label> _listInfo;
    std::shared_ptr<IndicatorView> _contentIndicatorView;
    std::shared_ptr<kit::TableView> _contentTable;
    KvFolderPtr _kvFolder;
    int _orientationSL = 0;

private:
    // Detaches the table from whoever fills it (the view may outlive the dialog's use of it).
    void detachTable();

    std::shared_ptr<CFolderItem> folder_;
    std::weak_ptr<kit::TableViewDataSource> contentDataSource_;
    std::weak_ptr<kit::TableViewDelegate> contentViewDelegate_;
    std::vector<kit::Observation> downloadObservations_;
};
