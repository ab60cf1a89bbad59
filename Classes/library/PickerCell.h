#pragma once
// A row of the song picker: the song name (bold), "singer-album" and the duration in three
// columns, the search-service mark after the name for a song of the search service, and at the
// right the add mark, which turns into the chosen mark once the song is chosen or already in the
// list; a separator line along the bottom. Main thread only.
#include <any>
#include <memory>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/TableView.h"

class PickerCellView : public kit::View {
public:
    static constexpr double kMarkSize = 24;
    // The columns' left edges and widths in a landscape and in a portrait row.
    struct Columns {
        double name, nameWidth, singerAlbum, singerAlbumWidth, duration, durationWidth;
    };
    static constexpr Columns kLandscape{20, 380, 420, 380, 820, 100};
    static constexpr Columns kPortrait{20, 270, 300, 280, 590, 90};

    explicit PickerCellView(const kit::Rect& frame);

    const std::string& musicName() const { return musicName_; }
    const std::string& singerAlbum() const { return singerAlbum_; }
    const std::string& duration() const { return duration_; }
    const kit::ImagePtr& iconImage() const { return iconImage_; }
    bool isPELTO() const { return isPELTO_; }
    bool isHQ() const { return isHQ_; }

    void setMusicName(const std::string& name, const std::string& singerAlbum, const std::string& duration,
                      bool isSelected);
    void setSelect(bool selected);
    void setPELTO(bool pelto) { isPELTO_ = pelto; }
    // Kept, not drawn.
    void setHQ(bool hq) { isHQ_ = hq; }
    // Where the add mark stands in the row.
    kit::Rect markFrame() const;

    void draw(cairo_t* cr, const kit::Rect& rect) override;

private:
    const Columns& columns() const;

    std::string musicName_, singerAlbum_, duration_;
    kit::ImagePtr iconImage_;
    bool isPELTO_ = false;
    bool isHQ_ = false;
};

class PickerCell : public kit::TableViewCell {
public:
    // The touch flag is not read: the row itself takes the tap.
    PickerCell(kit::TableViewCellStyle style, std::string reuseIdentifier, bool enableTouch);

    PickerCellView* cellView() const { return view_.get(); }
    void setMusicName(const std::string& name, const std::string& singerAlbum, const std::string& duration,
                      bool isSelected) {
        view_->setMusicName(name, singerAlbum, duration, isSelected);
    }
    void setSelect(bool selected) { view_->setSelect(selected); }
    void setPELTO(bool pelto) { view_->setPELTO(pelto); }
    void setHQ(bool hq) { view_->setHQ(hq); }
    // The row model the cell shows.
    const std::any& extrData() const { return extrData_; }
    void setExtrData(std::any data) { extrData_ = std::move(data); }

private:
    std::shared_ptr<PickerCellView> view_;
    std::any extrData_;
};
