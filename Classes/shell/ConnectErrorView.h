#pragma once
// The load-error panel: an error text and a reload button that calls back its owner.
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

class ConnectErrorView : public kit::View {
public:
    // The standard size, without subviews.
    ConnectErrorView();
    explicit ConnectErrorView(const kit::Rect& frame);

    void setErrorInfo(const std::string& text);
    void setErrorInfoColor(const kit::Color& color);
    void setBackgroundImage(kit::ImagePtr picture);
    // The reload button sends `operation` while `delegate` lives; the owner passes itself and
    // its operation that requests the content again.
    void setDelegate(std::weak_ptr<void> delegate, std::function<void()> operation);
    void pressButton(kit::Control* sender);

    kit::ImageView* bgView() const { return _bgView.get(); }
    kit::Label* contentView() const { return _contentView.get(); }
    kit::Button* reloadButton() const { return _reloadButton.get(); }

private:
    std::shared_ptr<kit::ImageView> _bgView;
    std::shared_ptr<kit::Label> _contentView;
    std::shared_ptr<kit::Button> _reloadButton;
    std::weak_ptr<void> _delegate;
    bool _hasDelegate = false;
    std::function<void()> _operation;
};
