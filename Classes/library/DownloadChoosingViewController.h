#pragma once
// The quality chooser: a small modal dialog offering one song for download in standard or in high
// quality, each button showing the file's size and enabled only while the download manager does
// not hold the song at that quality. A choice hands the song to the application's download entry
// and closes the dialog; "取消" only closes it. The application shell presents it as a 356 x 280
// sheet (LirvoPadAppDelegate::showDownloadChooing).
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LvModel/LvMediaInfo.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

class DownloadChoosingView;

// Every call is optional.
class DownloadChoosingViewDelegate {
public:
    virtual ~DownloadChoosingViewDelegate() = default;
    virtual void choosingButton1Pressed(DownloadChoosingView* /*view*/) {}
    virtual void choosingButton2Pressed(DownloadChoosingView* /*view*/) {}
    virtual void cancelButtonPressed(DownloadChoosingView* /*view*/) {}
};

class DownloadChoosingView : public kit::View {
public:
    // The view with its buttons wired to it (the view must exist as a shared object first).
    static std::shared_ptr<DownloadChoosingView> create(const kit::Rect& frame);
    explicit DownloadChoosingView(const kit::Rect& frame);
    ~DownloadChoosingView() override;

    void setTitle(const std::string& title);
    void setContentForChoosingButton1(const std::string& title, bool enable);
    void setContentForChoosingButton2(const std::string& title, bool enable);

    // The buttons' actions: passed on to the delegate when there is one.
    void onChoosingButton1Pressed();
    void onChoosingButton2Pressed();
    void onCancelButtonPressed();

    // Not retained.
    std::shared_ptr<DownloadChoosingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DownloadChoosingViewDelegate> d) { delegate_ = std::move(d); }

    kit::Label* titleLabel() const { return titleLabel_.get(); }
    kit::Button* choosingButton1() const { return choosingButton1_.get(); }
    kit::Button* choosingButton2() const { return choosingButton2_.get(); }
    kit::Button* cancelButton() const { return cancelButton_.get(); }

private:
    std::shared_ptr<kit::Button> makeButton(const kit::Rect& frame, bool quality, const char* label);

    std::weak_ptr<DownloadChoosingViewDelegate> delegate_;
    std::shared_ptr<kit::ImageView> background_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Button> choosingButton1_, choosingButton2_, cancelButton_;
};

class DownloadChoosingViewController : public kit::ViewController, public DownloadChoosingViewDelegate {
public:
    static constexpr double kWidth = 356, kHeight = 280;

    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation, double duration);

    // The song offered; nil or the same song is ignored, another fills the view.
    const LvMediaInfoPtr& downloadingObj() const { return downloadingObj_; }
    void setDownloadingObj(const LvMediaInfoPtr& song);
    // Title and buttons from the song; nothing without the song or the view.
    void setDownloadChoosingViewInfoWithMediaInfo(const LvMediaInfoPtr& song);

    // A size in bytes as the buttons show it: nil for 0 or less, "%dK" below 1049600 bytes, else
    // "%.2fM".
    static std::optional<std::string> sizeTransfer(int64_t size);

    void choosingButton1Pressed(DownloadChoosingView* view) override;
    void choosingButton2Pressed(DownloadChoosingView* view) override;
    void cancelButtonPressed(DownloadChoosingView* view) override;

    DownloadChoosingView* downloadChoosingView() const { return downloadChoosingView_.get(); }
    int orientation() const { return orientation_; }

private:
    std::shared_ptr<DownloadChoosingView> downloadChoosingView_;
    int orientation_ = 0;
    LvMediaInfoPtr downloadingObj_;
};
