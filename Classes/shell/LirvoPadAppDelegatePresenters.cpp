// The application delegate's presenters of the new-list dialog with its name rule, the song
// picker, voice input and the music-video player.
#include "Utils/Parser/MVItem.h"
#include "kit/core/Application.h"
#include "kit/core/Utf16.h"
#include "library/LirvoPickerNavController.h"
#include "library/LirvoPickerTableController.h"
#include "library/MyListViewController.h"
#include "player/LvPlayEngine.h"
#include "protocol/AppData.h"
#include "protocol/ReachabilityManager.h"
#include "search/AudioSearchController.h"
#include "search/VoiceInputVC.h"
#include "shell/LirvoPadAppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/RootViewController.h"
#include "shell/ToastView.h"

namespace {
constexpr size_t kListNameLimit = 10;
constexpr const char* kNameTaken = "播放列表重名了，再换一个名称吧。";

// A name the user's own lists or the two built-in lists already carry.
bool listNameTaken(const std::string& name) {
    // These two names are refused even when no custom list exists; the match is exact, byte for
    // byte.
    if (name == "本地歌曲" || name == "下载歌曲") return true;
    const auto& lists = AppData::getInstance().customListDictionary();
    return lists && lists->count(name) > 0;
}
}  // namespace

// Opens the type 3 dialog with this object as its weak delegate. The typed name comes back later
// through leftBtnPressed, and the resize runs only when the sheet was really presented.
void LirvoPadAppDelegate::showNewListDlg() {
    if (!iRootViewController_ || iRootViewController_->viewControllers().empty()) return;
    auto dialog = LvGlobalDlg::initInputFieldWithDelegate(std::weak_ptr<LvGlobalDlgDelegate>(shared_from_this()));
    if (presentAsSheet(dialog)) dialog->resizeAfterAll();
}

// Turns typed text into a usable list name, or nullopt when it is empty or taken. The cut comes
// before the duplicate check, so the name tested is the name returned: "abcdefghijkl" becomes
// "abcdefghij", and that is looked up. Length counts UTF-16 units, so a common Chinese character
// counts as one although it takes three bytes in UTF-8.
std::optional<std::string> LirvoPadAppDelegate::acceptedListName(const std::string& input) {
    std::string name = input;
    if (kit::utf16Length(name) > kListNameLimit) name = kit::utf16Prefix(name, kListNameLimit);
    if (name.empty()) return std::nullopt;
    if (listNameTaken(name)) {
        auto toast = std::make_shared<ToastView>();
        toast->initToastWithText(std::string(kNameTaken));
        toast->show(2000);
        return std::nullopt;
    }
    return name;
}

// Only type 3 carries a list name; the other types just close. A refused name closes the dialog
// too, after acceptedListName has shown its toast if the name was taken.
bool LirvoPadAppDelegate::leftBtnPressed(LvGlobalDlg* dialog) {
    if (!dialog) return true;
    if (dialog->type() != 3) {
        dialog->close();
        return true;
    }
    auto name = acceptedListName(dialog->inputContent());
    if (!name) {
        dialog->close();
        return true;
    }
    // The dialog goes at once, without animation, before showPicker presents the next screen from
    // the root controller.
    dialog->closeWithoutAnimation();
    if (auto app = shareInstance()) app->showPicker(*name);
    return true;
}

bool LirvoPadAppDelegate::rightBtnPressed(LvGlobalDlg* dialog) {
    if (dialog) dialog->close();
    return true;
}

bool LirvoPadAppDelegate::centerBtnPressed(LvGlobalDlg* dialog) {
    if (dialog) dialog->close();
    return true;
}

void LirvoPadAppDelegate::showPicker(const std::string& listName) {
    // At least two controllers are needed, because index 1 is read below.
    if (!iRootViewController_ || iRootViewController_->viewControllers().size() <= 1) return;
    pickerNC_.reset();
    auto page = LirvoPickerTableController::initWithTitle(listName);
    pickerNC_ = LirvoPickerNavController::initWithRootViewController(page);
    // The local-music tab makes the list from what is picked.
    if (auto main = std::dynamic_pointer_cast<MainViewController>(iRootViewController_->viewControllers()[1]))
        pickerNC_->setPickerDelegate(main->mylistViewController());
    // Presented after the delegate is set, so picks have a receiver from the start. If the
    // controller at index 1 is not a MainViewController, the picker still appears, with no
    // delegate set here.
    iRootViewController_->presentViewController(pickerNC_, true);
}

void LirvoPadAppDelegate::showPeltoAudioSearchController(std::weak_ptr<VoiceInputVCDelegate> resultDelegate) {
    if (!iRootViewController_ || iRootViewController_->viewControllers().empty()) return;
    auto dialog = VoiceInputVC::initWithDelegate(std::move(resultDelegate));
    dialog->view()->setBackgroundColor(kit::Color::clear());
    // Started before it shows, so the engine is already preparing when the sheet appears.
    dialog->startVoiceInput();
    presentVoiceSheet(dialog);
}

void LirvoPadAppDelegate::showAudioSearchController(std::weak_ptr<AudioSearchDelegate> resultDelegate) {
    auto dialog = AudioSearchController::create();
    dialog->setDelegate(std::move(resultDelegate));
    dialog->view()->setBackgroundColor(kit::Color::clear());
    presentVoiceSheet(dialog);
}

// Shared by both voice dialogs. The sheet must be presented before its container can be adjusted,
// since the container is the view's superview; a failed presentation or a missing container leaves
// everything as it is.
void LirvoPadAppDelegate::presentVoiceSheet(const std::shared_ptr<kit::ViewController>& dialog) {
    if (!presentAsSheet(dialog)) return;
    kit::View* container = dialog->view()->superview();
    if (!container) return;
    container->setAutoresizingMask(kit::autoresizing::FlexibleTopMargin | kit::autoresizing::FlexibleBottomMargin);
    // Centred as if 274 high, in the dialog's own orientation.
    const kit::Rect app = kit::Application::shared().applicationFrame();
    // Orientations 1 and 2 are portrait; the others swap the sides of the application frame. A 768
    // by 1024 frame in orientation 3 gives w = 1024 and h = 768, so the top edge lies at (768 -
    // 274) / 2 = 247.
    const int o = dialog->interfaceOrientation();
    const bool portrait = o == 1 || o == 2;
    const double w = portrait ? app.width() : app.height(), h = portrait ? app.height() : app.width();
    container->setFrame({(w - VoiceInputVC::kWidth) / 2, (h - 274) / 2, VoiceInputVC::kWidth, VoiceInputVC::kHeight});
    container->setBackgroundColor(kit::Color::clear());
    dialog->view()->setFrame({0, 0, VoiceInputVC::kWidth, VoiceInputVC::kHeight});
}

// Wi-Fi plays at once, another network asks first, and no network only shows a toast. The item is
// kept in mvItem_ while the question is open, because the alert's answer brings back just a button
// index.
void LirvoPadAppDelegate::presentMVVCWithMVItem(const std::shared_ptr<MVItem>& item) {
    const auto& network = ReachabilityManager::sharedInstance();
    if (network.isThroughWifi()) {
        doPresentMVVCWithMVItem(item);
    } else if (network.isNetWorkAvailable()) {
        mvItem_ = item;
        auto alert = std::make_shared<kit::AlertView>("提示", "非WiFi网络，是否继续播放？",
                                                      std::weak_ptr<kit::AlertViewDelegate>(shared_from_this()),
                                                      std::vector<std::string>{"取消", "确定"});
        alert->show();
    } else {
        ToastView::popToastWithText(std::string("无网络，请检查网络设置！"));
    }
}

void LirvoPadAppDelegate::alertViewClickedButtonAtIndex(kit::AlertView*, int index) {
    // Index 1 is the second title given to the alert, "确定"; any other index plays nothing.
    if (index == 1) doPresentMVVCWithMVItem(mvItem_);
}

void LirvoPadAppDelegate::doPresentMVVCWithMVItem(const std::shared_ptr<MVItem>& item) {
    // The song is paused before the video starts, so the two don't sound together.
    auto engine = LvPlayEngine::sharePlayEngine();
    if (engine && engine->isPlaying()) engine->pause();
    // A missing item or a missing address becomes an empty string, which is still passed on to the
    // player.
    const std::string url = item && item->href6() ? *item->href6() : std::string();
    // The controller is created once and reused while mvVC_ holds it. The address given at
    // creation therefore serves only the first video, and the item and stream are set again on
    // every call.
    if (!mvVC_) {
        mvVC_ = MVViewController::initWithURL(url);
        mvVC_->setRemoveDelegate(std::weak_ptr<MVRemoveProtocol>(shared_from_this()));
    }
    mvVC_->setItem(item);
    mvVC_->playMovieStream(url);
    if (iRootViewController_) iRootViewController_->presentViewController(mvVC_, true);
}
