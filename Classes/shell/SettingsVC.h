#pragma once
// The settings screen, the root of the settings sheet: a grouped table with the sleep timer (a
// switch and, while it is on, a minutes slider) and four link rows (feedback, rating the
// application, the about page, the usage guide), with a bubble that shows the minutes above the
// slider while it is dragged. It listens to the sleep timer from its creation until it goes.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "shell/CountDownCell.h"
#include "shell/CountDownSwitchCell.h"
#include "shell/CountDownTimerManager.h"
#include "shell/SettingsDelegate.h"

class SettingsVC : public kit::ViewController,
                   public kit::TableViewDataSource,
                   public kit::TableViewDelegate,
                   public CountDownSwitchCellDelegate,
                   public timeSliderDelegate,
                   public CountDownTimerDelegate {
public:
    static constexpr int kSliderTag = 1000;
    static constexpr double kSwitchRowHeight = 45, kSliderRowHeight = 114, kLinkRowHeight = 45;
    // The bubble's x follows the slider's value: value × kBubbleSlope + kBubbleOffset.
    static constexpr double kBubbleSlope = 5.124, kBubbleOffset = 2.876;
    static constexpr double kFadeInDuration = 0.2, kFadeOutDuration = 0.5;

    // The address of the application's rating page, opened outside the application; by default
    // "/i/rating.html" on the service's web host.
    static std::string ratingAddress();
    // An empty address restores the default.
    static void setRatingAddress(std::string address);

    // The screen, registered with the sleep timer, titled "设置", with its close button.
    static std::shared_ptr<SettingsVC> create();
    ~SettingsVC() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override { _settingsTableView.reset(); }

    void close();
    // Reloads the given rows of the table.
    void updateGroups(const std::vector<kit::IndexPath>& rows);

    // Table.
    int numberOfSectionsInTableView(kit::TableView*) override { return 2; }
    int numberOfRowsInSection(kit::TableView*, int section) override;
    kit::TableViewCellPtr cellForRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(kit::TableView*, const kit::IndexPath& ip) override;
    std::optional<double> heightForHeaderInSection(kit::TableView*, int) override { return 0.0; }
    void didSelectRowAtIndexPath(kit::TableView* table, const kit::IndexPath& ip) override;
    void scrollViewDidScroll(kit::ScrollView&) override { timeIndicatorFadeOut(); }

    // The sleep timer.
    void setCountDownSwitch(bool on) override;
    void onSlideBegin(TimeSlider* slider) override;
    void onSliding(TimeSlider* slider) override;
    void onSlideEnd(TimeSlider* slider) override;
    void updateCountDownMin(int32_t minutes) override;
    void updateCountDownTime(int32_t minutes);
    void timeIndicatorFadeIn();
    void timeIndicatorFadeOut();

    std::shared_ptr<SettingsDelegate> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<SettingsDelegate> p) { parent_ = std::move(p); }
    kit::TableView* settingsTableView() const { return _settingsTableView.get(); }
    bool isClockOpen() const { return _isClockOpen; }
    kit::ImageView* timeIndicator() const { return timeIndicator_.get(); }
    kit::Label* timeLabel() const { return timeLabel_.get(); }

private:
    SettingsVC() = default;
    std::shared_ptr<SettingsVC> me() { return std::static_pointer_cast<SettingsVC>(selfPtr()); }
    static CountDownTimerManager& timer() { return *CountDownTimerManager::shareCountDownTimerManager(); }
    // The first slider row in sight, if any.
    CountDownCell* visibleSliderCell() const;
    static void showMinutes(CountDownCell& cell, int32_t minutes);
    kit::TableViewCellPtr linkCell(kit::TableView* table, const std::string& text);

    std::shared_ptr<kit::TableView> _settingsTableView;
    std::weak_ptr<SettingsDelegate> parent_;
    bool _isClockOpen = false;
    std::shared_ptr<kit::ImageView> timeIndicator_;
    std::shared_ptr<kit::Label> timeLabel_;
};
