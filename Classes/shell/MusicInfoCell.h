#pragma once
// The song row of the song tables: a playing mark, the song name with the search-service mark,
// the singer, optionally the album, a dedication button and a download button that can carry a
// short text. The row reads no song record: its owner fills it, keeps its own item in it
// (`extrData`) and hears the two buttons' taps with the row number. Main thread only.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

// The row's download button: a short text at its left and the download picture, whose look
// follows the enabled state.
class DownloadButton : public kit::Button {
public:
    explicit DownloadButton(const kit::Rect& frame);

    void setEnabled(bool enabled) override;
    // Hides or shows the picture; showing it also enables the button.
    void hideIcon(bool hidden);
    void setLable(const std::string& text) { label_->setText(text); }
    void setLableTextColor(const kit::Color& color) { label_->setTextColor(color); }
    void setIcon(kit::ImagePtr image) { icon_->setImage(std::move(image)); }

    kit::Label* label() const { return label_.get(); }
    kit::ImageView* icon() const { return icon_.get(); }

private:
    std::shared_ptr<kit::Label> label_;
    std::shared_ptr<kit::ImageView> icon_;
};

// The drawn row: texts and marks are drawn, the two buttons are its subviews.
class MusicInfoCellView : public kit::View {
public:
    // Where the buttons report: called with the row's index.
    using Operation = std::function<void(int)>;

    // The touch flag is not read.
    MusicInfoCellView(const kit::Rect& frame, bool enableTouch);

    // Stores the orientation for the next layout; lays nothing out by itself.
    void reLayout(int orientation) { orientation_ = orientation; }
    // Sets the texts and lays the row out for the stored orientation; no album lays out three texts.
    void setMusicName(const std::string& name, const std::string& singer, const std::optional<std::string>& album,
                      const std::string& buttonText);
    // The texts are drawn red from now on (the owner's mark for a broken item); the colour goes to
    // the download button's text.
    void setTextColor(const kit::Color& color);
    void resetDefaultTextColor();
    void setIndex(int index) { index_ = index; }
    int index() const { return index_; }
    // The receiver is not kept alive: once it is gone, taps report nothing.
    void setDelegate(std::weak_ptr<void> delegate, Operation operation, Operation demandOperation);
    void setHQ(bool hq) { isHQ_ = hq; }
    void setPELTO(bool pelto);
    void setIconView(kit::ImagePtr image, bool hidden);
    void setIconViewHidden(bool hidden);
    void setHasDownloadButton(bool has) { downloadBtn_->hideIcon(!has); }
    void setDownloadButtonEnable(bool enabled) { downloadBtn_->setEnabled(enabled); }
    // Hides nothing: both buttons become visible, and enabled exactly when `hidden` is false.
    void setDemandButtonHidden(bool hidden);

    // The buttons' actions.
    void toggleButton();
    void onDemandButton();

    // Offered by the row, called by nothing: its own background colour, a selection and data
    // that change nothing, and the row itself.
    void setCellBackgroundColor(const kit::Color& color) { setBackgroundColor(color); }
    void setSelected(bool, bool) {}
    void SetData(const std::any&) {}
    MusicInfoCellView* GetCell() { return this; }

    void draw(cairo_t* cr, const kit::Rect& rect) override;

    const std::optional<std::string>& musicName() const { return musicName_; }
    const std::optional<std::string>& singer() const { return singer_; }
    const std::optional<std::string>& album() const { return album_; }
    const kit::ImagePtr& iconImage() const { return iconImage_; }
    void setIconImage(kit::ImagePtr image) { iconImage_ = std::move(image); }
    bool isHQ() const { return isHQ_; }
    bool isPELTO() const { return isPELTO_; }
    bool isRed() const { return isRed_; }
    bool isShowIcon() const { return isShowIcon_; }
    DownloadButton* downloadBtn() const { return downloadBtn_.get(); }
    kit::Button* demandBtn() const { return demandBtn_.get(); }

    // The places of the last layout.
    struct Places {
        kit::Rect musicName, hq, pelto, singer, album, icon, demand, download;
    };
    const Places& places() const { return places_; }

private:
    std::shared_ptr<DownloadButton> downloadBtn_;
    kit::ButtonPtr demandBtn_;
    std::optional<std::string> musicName_, singer_, album_;
    bool isHQ_ = false;
    bool isPELTO_ = false;
    kit::ImagePtr iconImage_;
    Places places_;
    std::weak_ptr<void> delegate_;
    Operation operation_, demandOperation_;
    int index_ = 0;
    bool isRed_ = false;
    bool isShowIcon_ = false;
    int orientation_ = 0;
};

class MusicInfoCell : public kit::TableViewCell {
public:
    MusicInfoCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier, bool enableTouch);

    MusicInfoCellView* musicInfoView() const { return musicInfoView_.get(); }

    void reLayout(int orientation) { musicInfoView_->reLayout(orientation); }
    void setMusicName(const std::string& name, const std::string& singer, const std::optional<std::string>& album,
                      const std::string& buttonText) {
        musicInfoView_->setMusicName(name, singer, album, buttonText);
    }
    void setTextColor(const kit::Color& color) { musicInfoView_->setTextColor(color); }
    void resetDefaultTextColor() { musicInfoView_->resetDefaultTextColor(); }
    void setIndex(int index) { musicInfoView_->setIndex(index); }
    void setDelegate(std::weak_ptr<void> delegate, MusicInfoCellView::Operation operation,
                     MusicInfoCellView::Operation demandOperation) {
        musicInfoView_->setDelegate(std::move(delegate), std::move(operation), std::move(demandOperation));
    }
    void setHQ(bool hq) { musicInfoView_->setHQ(hq); }
    void setPELTO(bool pelto) { musicInfoView_->setPELTO(pelto); }
    void setIconView(kit::ImagePtr image, bool hidden) { musicInfoView_->setIconView(std::move(image), hidden); }
    void setIconViewHidden(bool hidden) { musicInfoView_->setIconViewHidden(hidden); }
    void setHasDownloadButton(bool has) { musicInfoView_->setHasDownloadButton(has); }
    void setDownloadButtonEnable(bool enabled) { musicInfoView_->setDownloadButtonEnable(enabled); }
    void setDemandButtonHidden(bool hidden) { musicInfoView_->setDemandButtonHidden(hidden); }

    // A new background view filled with the colour.
    void setCellBackgroundColor(const kit::Color& color);
    void setComstorBackgroundColor(const kit::Color& color) { contentView()->setBackgroundColor(color); }
    // The owner's item for this row.
    const std::any& extrData() const { return extrData_; }
    void setExtrData(std::any data) { extrData_ = std::move(data); }
    static double GetRowHeight() { return 40.0; }
    // The cell itself (nothing calls it).
    MusicInfoCell* GetCell() { return this; }

    // A highlight gives a light blue background view and its end a clear one; selection shows nothing.
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool, bool) override {}

private:
    std::shared_ptr<MusicInfoCellView> musicInfoView_;
    std::any extrData_;
};
