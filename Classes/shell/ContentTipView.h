#pragma once
// The content tip: a framed panel with a multi-line text, shown in place of an empty list.
#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

class ContentTipView : public kit::View {
public:
    explicit ContentTipView(const kit::Rect& frame);

    void setText(const std::string& text);

    kit::ImageView* bgView() const { return _bgView.get(); }
    kit::Label* contentView() const { return _contentView.get(); }

private:
    std::shared_ptr<kit::ImageView> _bgView;
    std::shared_ptr<kit::Label> _contentView;
};
