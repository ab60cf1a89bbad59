#pragma once
// Alerts: a modal view shown in a window over everything. One alert shows at a time; an alert
// shown while another is up waits its turn and is never dropped. A shown alert keeps itself
// alive until it is dismissed, so callers may let go of it right after show().
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView*, int) {}
    virtual void alertViewDidDismiss(AlertView*, int) {}
};

class AlertView : public View {
public:
    explicit AlertView(const std::string& title = "", const std::string& message = "",
                       std::weak_ptr<AlertViewDelegate> delegate = {}, std::vector<std::string> buttonTitles = {});
    ~AlertView() override;

    virtual void show();
    virtual void dismissWithClickedButtonIndex(int index, bool animated);
    // On screen now (not waiting).
    bool isVisible() const;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& t);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& m);
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    int numberOfButtons() const { return int(buttons_.size()); }

    void layoutSubviews() override;

    // The alert on screen, the number waiting, and a reset for tests.
    static std::shared_ptr<AlertView> visibleAlert();
    static size_t waitingCount();
    static void resetForTesting();

protected:
    // The stock look: a panel picture, title, message and buttons. Added when first shown.
    void addStockViews();

private:
    friend struct AlertPresenter;
    void buttonPressed(int index);
    std::string title_, message_;
    std::vector<std::string> buttonTitles_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::shared_ptr<ImageView> stockBackground_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    bool stockAdded_ = false;
};

}  // namespace kit
