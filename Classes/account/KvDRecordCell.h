#pragma once
// A row of the dedication history drawn as a chat bubble: a received dedication on the left (the
// buddy's face, name and time at the left edge), a sent one on the right (the user's), the bubble
// holding a song bar with a play or pause mark and the message in as many lines as it needs. A
// tap on the song bar asks the touch delegate to play the song; in edit mode the row shows a
// delete mask at its right end. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "account/KvDemandRecord.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

// Who plays a row's song.
class KvDRecordTouchDelegate {
public:
    virtual ~KvDRecordTouchDelegate() = default;
    virtual void handlePlayMedia(const LvMediaInfoPtr& media) = 0;
};

class KvDRecordCellView : public kit::View {
public:
    static constexpr int kTapViewTag = 30001;
    // The width of the table the row lies in, by orientation class.
    static constexpr double kPortraitWidth = 576, kLandscapeWidth = 832;

    explicit KvDRecordCellView(const kit::Rect& frame);

    // Keeps the row; it shows the delete mask when `forceEdit` or its own isEditing is set.
    void setRecord(KvDemandRecordPtr record, bool forceEdit);
    // The orientation the next layout of a sent row uses.
    void reLayout(int orientation) { _orientation = orientation; }
    void caclRect();
    void draw(cairo_t* cr, const kit::Rect& rect) override;

    const KvDemandRecordPtr& record() const { return record_; }
    // Not retained.
    void setTouchDelegate(std::weak_ptr<KvDRecordTouchDelegate> d) { touchDelegate_ = std::move(d); }

    // The computed places, for the history's layout and its tests.
    struct Places {
        kit::Rect icon, nickName, time, top, musicNameBg, playbtn, musicName, bottom, more, editMask;
    };
    const Places& places() const { return places_; }
    bool isEdit() const { return _isEdit; }
    // The message text of a row cut into the lines the row draws (397 wide, 16 points); the
    // history sizes its rows by it.
    static std::vector<std::string> messageLinesOf(const KvDemandRecord& row);
    // The message as the row draws it, one text a line.
    const std::vector<std::string>& messageLines() const { return lines_; }

private:
    void onTap();

    Places places_;
    kit::Size _middleSize{443, 37}, _bottomSize{443, 21}, _moodSize{397, 20};
    bool _isEdit = false;
    int _orientation = 0;
    KvDemandRecordPtr record_;
    std::weak_ptr<KvDRecordTouchDelegate> touchDelegate_;
    kit::ViewPtr tapView_;
    std::vector<std::string> lines_;
};

class KvDRecordCell : public kit::TableViewCell {
public:
    KvDRecordCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setRecord(KvDemandRecordPtr record, bool forceEdit) { recordView_->setRecord(std::move(record), forceEdit); }
    void reLayout(int orientation) { recordView_->reLayout(orientation); }
    void setViewDelegate(std::weak_ptr<KvDRecordTouchDelegate> d) { recordView_->setTouchDelegate(std::move(d)); }
    const std::shared_ptr<KvDRecordCellView>& recordView() const { return recordView_; }

private:
    std::shared_ptr<KvDRecordCellView> recordView_;
};
