#pragma once
// A server list as one line of a table (824 x 43): its name, "%d首歌曲", a ">" mark and a
// separator line below. No screen shows it: the my-music tab shows its lists as tiles.
// Main thread only.
#include <memory>
#include <string>

#include "LvModel/KvFolder.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

class MyFavouriteFolderCell : public kit::TableViewCell {
public:
    static constexpr double kWidth = 824;
    static constexpr double kHeight = 43;

    MyFavouriteFolderCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Shows the list's name and song count; nil empties the line.
    void setFolder(KvFolderPtr folder);
    const KvFolderPtr& folder() const { return folder_; }

    kit::Label* nameLabel() const { return name_.get(); }
    kit::Label* countLabel() const { return count_.get(); }
    kit::Label* arrowLabel() const { return arrow_.get(); }
    kit::ImageView* lineView() const { return line_.get(); }

private:
    KvFolderPtr folder_;
    std::shared_ptr<kit::Label> name_, count_, arrow_;
    std::shared_ptr<kit::ImageView> line_;
};
