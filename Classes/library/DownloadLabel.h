#pragma once
// A tab button of the download lists: its title, a count badge at its right and a small playing
// picture at its left. Main thread only.
#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

class DownloadLabel : public kit::Button {
public:
    explicit DownloadLabel(const kit::Rect& frame);

    // The badge: nothing for 0 or less, the count up to 9 on the small picture, up to 99 on the
    // middle one, "99+" on the large one up to 999; from 1000 on "99+" on the picture it had.
    void setTipNum(int count);
    // Hides (YES) or shows the playing picture.
    void setPlayIndicator(bool hidden);

    kit::ImageView* tipBg() const { return tipBg_.get(); }
    kit::Label* tipLabel() const { return tipLabel_.get(); }
    kit::ImageView* playIndicator() const { return playIndicator_.get(); }

private:
    std::shared_ptr<kit::ImageView> tipBg_, playIndicator_;
    std::shared_ptr<kit::Label> tipLabel_;
};
