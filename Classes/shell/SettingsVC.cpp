/*
 * Builds the settings table and keeps it in step with the sleep timer in both directions. The
 * switch and slider cells report to this screen, which passes the change to the shared timer; the
 * timer reports remaining minutes back through updateCountDownMin. _isClockOpen decides whether
 * the slider row exists, so it has to change before the first section is reloaded. Link rows act
 * through the weakly held parent, the sheet's container, or directly on the application.
 */
#include "shell/SettingsVC.h"

#include <optional>

#include "kit/core/Application.h"
#include "protocol/ProtocolSettings.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/OrientationLayout.h"
#include "shell/SheetPage.h"

using namespace kit;

namespace {
constexpr const char* kSwitchCellId = "ClockSwitchCell";
constexpr const char* kSliderCellId = "SliderCell";
constexpr const char* kLinkCellId = "LinkCell";
constexpr const char* kLinks[] = {"我要反馈", "给LirvoHD打分", "关于LirvoHD2.7", "使用帮助"};
enum LinkRow { kFeedbackRow = 0, kRatingRow = 1, kAboutRow = 2, kGuideRow = 3 };
// Over the minutes slider: the grouped table's spacing above its first card puts the slider's
// row 10 points below where the table's own place alone would, and the bubble goes with it.
const Rect kBubbleFrame{465, 56, 67, 45};

// One value for the whole process, shared by all settings screens. While it is unset,
// ratingAddress builds the default on each call, so that default follows the current web host.
std::optional<std::string>& ratingAddressSetting() {
    static std::optional<std::string> address;
    return address;
}

std::string minutesText(int32_t minutes) { return std::to_string(minutes) + "'"; }
}  // namespace

std::string SettingsVC::ratingAddress() {
    if (const auto& set = ratingAddressSetting()) return *set;
    return "http://" + ProtocolSettings::host(ProtocolSettings::Host::Web) + "/i/rating.html";
}

void SettingsVC::setRatingAddress(std::string address) {
    if (address.empty()) ratingAddressSetting().reset();
    else ratingAddressSetting() = std::move(address);
}

std::shared_ptr<SettingsVC> SettingsVC::create() {
    // The constructor is private, which rules out make_shared. Registration needs the finished
    // shared pointer, so it happens here and not in the constructor.
    std::shared_ptr<SettingsVC> vc(new SettingsVC());
    timer().registerCountDownService(vc);
    vc->setTitle("设置");
    vc->navigationItem().rightItem =
        sheet::barButton({0, 0, 76, 32}, "dlg_close", "关闭", "dcSettingsVCcloseButton", sheet::weakly(vc, &SettingsVC::close));
    return vc;
}

// Unregisters by raw pointer, because weak references to this object have already expired when its
// destructor runs.
SettingsVC::~SettingsVC() { timer().unregisterCountDownService(this); }

void SettingsVC::loadView() {
    auto root = View::make(Rect{0, 0, 540, 576});
    setView(root);

    // The table reaches 20 points past the root on the left and right and 10 above it. The
    // picture's offset of 20, 10 inside the background view cancels that, so the picture covers
    // the root's 540 by 576 exactly.
    _settingsTableView = std::make_shared<TableView>(Rect{-20, -10, 580, 586}, TableViewStyle::Grouped);
    _settingsTableView->setAccessibilityLabel("dcSettingsVC_settingsTableView");
    _settingsTableView->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    _settingsTableView->setSeparatorColor(Color::rgb255(192, 192, 192));
    _settingsTableView->setBackgroundColor(Color::clear());
    auto ground = View::make(Rect{0, 0, 580, 586});
    auto picture = std::make_shared<ImageView>(Rect{20, 10, 540, 576});
    picture->setImage(pictureByPath("diange_bg"));
    ground->addSubview(picture);
    _settingsTableView->setBackgroundView(ground);
    // The table is owned by this screen, so it gets weak references back; strong ones would form a
    // cycle.
    _settingsTableView->setDataSource(std::weak_ptr<TableViewDataSource>(me()));
    _settingsTableView->setDelegate(std::weak_ptr<TableViewDelegate>(me()));
    root->addSubview(_settingsTableView);

    // Added to the root after the table, so that the bubble lies in front of the rows. It stays
    // hidden until the first drag, and its x is recomputed on each slider move.
    timeIndicator_ = std::make_shared<ImageView>(kBubbleFrame);
    timeIndicator_->setAccessibilityLabel("dcSettingsVCtimeIndicator");
    timeIndicator_->setImage(Image::named("tc_window.png"));
    timeLabel_ = std::make_shared<Label>(Rect{0, 2, 67, 30});
    timeLabel_->setText("14'");
    timeLabel_->setTextColor(Color::white());
    timeLabel_->setBackgroundColor(Color::clear());
    timeLabel_->setFont(Font::system(18));
    timeLabel_->setTextAlignment(TextAlignment::Center);
    timeLabel_->setNumberOfLines(0);
    timeIndicator_->addSubview(timeLabel_);
    timeIndicator_->setHidden(true);
    root->addSubview(timeIndicator_);
}

// Takes over the timer's state, so a countdown that is already on gives the first section its
// slider row.
void SettingsVC::viewDidLoad() { _isClockOpen = timer().switchOn(); }

void SettingsVC::close() {
    if (auto p = parent()) p->settingsDidClose();
}

void SettingsVC::updateGroups(const std::vector<IndexPath>& rows) {
    // There is no table before loadView and after viewDidUnload; the request is then dropped.
    if (_settingsTableView) _settingsTableView->reloadRowsAtIndexPaths(rows, TableViewRowAnimation::Fade);
}

int SettingsVC::numberOfRowsInSection(TableView*, int section) {
    // The slider row exists only while the clock is open; reloading section 0 after a change of
    // _isClockOpen adds or removes it.
    if (section == 0) return _isClockOpen ? 2 : 1;
    return section == 1 ? int(std::size(kLinks)) : 0;
}

std::optional<double> SettingsVC::heightForRowAtIndexPath(TableView*, const IndexPath& ip) {
    if (ip.section == 0) return ip.row == 0 ? kSwitchRowHeight : kSliderRowHeight;
    return kLinkRowHeight;
}

TableViewCellPtr SettingsVC::linkCell(TableView* table, const std::string& text) {
    auto cell = table->dequeueReusableCellWithIdentifier(kLinkCellId);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kLinkCellId);
        cell->contentView()->setBackgroundColor(Color::clear());
        Label* label = cell->textLabel();
        label->setFont(Font::system(17));
        // The group's outline shows through around the text.
        label->setBackgroundColor(Color::clear());
        label->setTextColor(sheet::textColor());
        label->setHighlightedTextColor(sheet::textColor());
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    }
    // Set on every call, since a reused cell still carries the text of the row it served before.
    cell->textLabel()->setText(text);
    return cell;
}

void SettingsVC::showMinutes(CountDownCell& cell, int32_t minutes) {
    cell.setSliderThumbImageWithValue(minutes);
    cell.setSliderValue(minutes);
}

TableViewCellPtr SettingsVC::cellForRowAtIndexPath(TableView* table, const IndexPath& ip) {
    if (ip.section == 1) return linkCell(table, ip.row >= 0 && ip.row < int(std::size(kLinks)) ? kLinks[ip.row] : "");
    if (ip.row == 0) {
        // The cast gives null both when no cell is waiting for reuse and when it has another type;
        // either way a new one is made.
        auto cell = std::dynamic_pointer_cast<CountDownSwitchCell>(table->dequeueReusableCellWithIdentifier(kSwitchCellId));
        if (!cell) {
            cell = CountDownSwitchCell::create(TableViewCellStyle::Default, kSwitchCellId);
            cell->setFrame({0, 0, 150, 50});
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            cell->setDelegate(std::weak_ptr<CountDownSwitchCellDelegate>(me()));
        }
        // Outside the creation branch, so that a reused cell also shows the current state.
        cell->setSwitch(_isClockOpen);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<CountDownCell>(table->dequeueReusableCellWithIdentifier(kSliderCellId));
    if (!cell) {
        cell = CountDownCell::create(TableViewCellStyle::Default, kSliderCellId);
        cell->setFrame({0, 0, 150, 150});
        // visibleSliderCell finds the slider's cell by this tag.
        cell->setTag(kSliderTag);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setDelegate(std::weak_ptr<timeSliderDelegate>(me()));
    }
    // Until the cell reports its guide animation as shown, the animation is started in place of
    // setting the minutes; later requests show the timer's remaining minutes.
    if (cell->timeSliderAnimationIsShowed()) showMinutes(*cell, timer().currentRemainMin());
    else cell->showSliderGuideAnimation();
    return cell;
}

void SettingsVC::didSelectRowAtIndexPath(TableView* table, const IndexPath& ip) {
    if (ip.section == 0) {
        table->deselectRowAtIndexPath(ip, false);
        return;
    }
    table->deselectRowAtIndexPath(ip, true);
    // The local shared pointer keeps the container alive through the call that dismisses it.
    auto p = parent();
    switch (ip.row) {
        case kFeedbackRow:
            if (p) p->settingsDidFinish(0);
            break;
        case kRatingRow:
            // The sheet is dismissed without animation before the application is left. If the
            // parent is gone, the address is opened all the same.
            if (p) p->settingsDidCancel();
            Application::shared().openURL(ratingAddress());
            break;
        case kAboutRow:
            if (p) p->settingsDidFinish(2);
            break;
        case kGuideRow:
            if (p) p->settingsDidCancel();
            if (auto app = LirvoPadAppDelegate::shareInstance()) app->showOperationGuideView();
            break;
        default:
            break;
    }
}

void SettingsVC::setCountDownSwitch(bool on) {
    // Must precede the reload at the end, which asks numberOfRowsInSection again: switching on
    // takes the section from 1 row to 2, switching off back to 1.
    _isClockOpen = on;
    timer().setSwitchOn(on);
    if (on) timer().startCountDownDefault();
    else timer().stopCountDown();
    if (_settingsTableView) _settingsTableView->reloadSections({0}, TableViewRowAnimation::Fade);
}

void SettingsVC::timeIndicatorFadeIn() {
    if (!timeIndicator_) return;
    // Made transparent before it is unhidden, so the bubble does not flash at full strength before
    // the fade.
    timeIndicator_->setAlpha(0);
    timeIndicator_->setHidden(false);
    auto bubble = timeIndicator_;
    View::animate(kFadeInDuration, [bubble] { bubble->setAlpha(1); });
}

void SettingsVC::timeIndicatorFadeOut() {
    if (!timeIndicator_) return;
    // The animation holds its own reference, so the bubble outlives a screen that closes during
    // the fade. Afterwards it is transparent but not hidden. Scrolling the table also ends up
    // here.
    auto bubble = timeIndicator_;
    View::animate(kFadeOutDuration, [bubble] { bubble->setAlpha(0); });
}

void SettingsVC::onSlideBegin(TimeSlider*) { timeIndicatorFadeIn(); }

void SettingsVC::onSliding(TimeSlider* slider) {
    if (!slider) return;
    const double v = slider->value();
    // The text and the timer get whole minutes, while the bubble follows the unrounded value so
    // that it moves smoothly. A value of 20.5 gives 20 minutes, the text 20' and an x of 20.5 ×
    // 5.124 + 2.876 = 107.918.
    const int32_t m = static_cast<int32_t>(v);
    updateCountDownTime(m);
    if (timeLabel_) timeLabel_->setText(minutesText(m));
    if (timeIndicator_)
        timeIndicator_->setFrame({v * kBubbleSlope + kBubbleOffset, kBubbleFrame.y(), kBubbleFrame.width(),
                                  kBubbleFrame.height()});
}

void SettingsVC::onSlideEnd(TimeSlider* slider) {
    timeIndicatorFadeOut();
    if (!slider) return;
    const int32_t m = static_cast<int32_t>(slider->value());
    updateCountDownTime(m);
    // Dragging only changes the remaining minutes; the countdown itself is stopped and started
    // again once, from the final value, when the drag ends.
    timer().stopCountDown();
    timer().startCountDownFrom(m);
}

void SettingsVC::updateCountDownTime(int32_t minutes) { timer().setCountDownMinRemain(minutes); }

CountDownCell* SettingsVC::visibleSliderCell() const {
    // Gives null when there is no table, the clock is off or the row is scrolled out of sight. The
    // table owns the cell, so the pointer is for immediate use and must not be stored.
    if (!_settingsTableView) return nullptr;
    for (const auto& cell : _settingsTableView->visibleCells())
        if (cell->tag() == kSliderTag) return dynamic_cast<CountDownCell*>(cell.get());
    return nullptr;
}

void SettingsVC::updateCountDownMin(int32_t minutes) {
    CountDownCell* cell = visibleSliderCell();
    if (!cell) return;
    if (minutes <= 0) {
        // Time is up: with the flag cleared, the reload removes the slider row and sets the switch
        // cell to off. The cell is a raw pointer, so its last use comes before that reload.
        _isClockOpen = false;
        showMinutes(*cell, timer().currentRemainMin());
        _settingsTableView->reloadSections({0}, TableViewRowAnimation::Fade);
    } else {
        showMinutes(*cell, minutes);
    }
}
