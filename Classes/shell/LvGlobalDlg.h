#pragma once
// The global dialog: a small screen presented as a 356 x 280 form sheet, in the eight variants
// of VariantDialog chosen by its factory. The application delegate opens variant 3 (a new
// list's name), the full-screen player variant 4 (lyric search). Buttons go to its delegate; the
// dialog stays open while the delegate takes a button and closes itself otherwise. Going to the
// background dismisses every variant but 3 without animation and without telling the delegate.
// Main thread only.
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"
#include "shell/VariantDialog.h"

class LvGlobalDlg;

// Each callback answers whether the delegate took the button: then the dialog stays open and
// the delegate closes it; the defaults take nothing, and the dialog closes itself.
class LvGlobalDlgDelegate {
public:
    virtual ~LvGlobalDlgDelegate() = default;
    virtual bool leftBtnPressed(LvGlobalDlg*) { return false; }
    virtual bool rightBtnPressed(LvGlobalDlg*) { return false; }
    virtual bool centerBtnPressed(LvGlobalDlg*) { return false; }
};

class LvGlobalDlg : public kit::ViewController, public VariantDialog {
public:
    static constexpr double kWidth = 356, kHeight = 280;
    using Delegate = std::weak_ptr<LvGlobalDlgDelegate>;

    // Variant 0: the verification picture and a code field; the key is not kept.
    static std::shared_ptr<LvGlobalDlg> initLoginVerifyWithImage(kit::ImagePtr picture, const std::string& key,
                                                                 Delegate delegate);
    // Variant 1: a logout confirmation.
    static std::shared_ptr<LvGlobalDlg> initWithMsg(const std::string& msg, Delegate delegate);
    // Variant 2: a message with one button.
    static std::shared_ptr<LvGlobalDlg> initOneBtnWithMsg(const std::string& msg, Delegate delegate);
    // Variant 3: a new list's name.
    static std::shared_ptr<LvGlobalDlg> initInputFieldWithDelegate(Delegate delegate);
    // Variant 4: a song and a singer to search a lyric for, each shown when given.
    static std::shared_ptr<LvGlobalDlg> initInputFieldWithDelegate(Delegate delegate, const std::string& song,
                                                                   const std::string& singer);
    // Variant 5: a list of lyrics (rows added by setLyricLabel); the array is not used.
    static std::shared_ptr<LvGlobalDlg> initLyricListWithDelegate(Delegate delegate, const std::any& lyricInfoArray);
    // Variant 6: the region notice picture.
    static std::shared_ptr<LvGlobalDlg> initForbiddenViewWithDelegate(Delegate delegate);
    // Variant 7: an account form filled from the remembered credentials; the account and password
    // given are kept, not shown.
    static std::shared_ptr<LvGlobalDlg> initLoginViewWithDelegate(Delegate delegate, const std::string& kivo,
                                                                  const std::string& pwd);

    explicit LvGlobalDlg(int type);
    ~LvGlobalDlg() override;

    // Right after presenting, variants 3 and 4 only: the sheet becomes 356 x 280, centred
    // horizontally, its y kept, flexible at top and bottom, with clear backgrounds. The
    // background picture keeps its own size.
    void resizeAfterAll();
    // The second field's text, trimmed of white space and line ends at both ends.
    std::string getSingerName() const { return secondFieldText(); }
    // Gives up the keyboard of either field, then dismisses with animation.
    void close() override;
    // Dismisses without animation, keeping the keyboard as it is.
    void closeWithoutAnimation();

    const kit::ImagePtr& bgImage() const { return bgImage_; }
    void setBgImage(kit::ImagePtr p) { bgImage_ = std::move(p); }
    const kit::ImagePtr& imgData() const { return imgData_; }
    void setImgData(kit::ImagePtr p) { imgData_ = std::move(p); }
    const std::string& showStr1() const { return showStr1_; }
    void setShowStr1(std::string s) { showStr1_ = std::move(s); }
    const std::string& showStr2() const { return showStr2_; }
    void setShowStr2(std::string s) { showStr2_ = std::move(s); }
    Delegate dlgDelegate() const { return dlgDelegate_; }
    void setDlgDelegate(Delegate d) { dlgDelegate_ = std::move(d); }
    kit::TextField* verifyCodetextField() const { return firstField(); }
    kit::TextField* singerNameField() const { return secondField(); }

    // Offered as the class offers them; nothing in the system calls them.
    void changeTitle() { setTitle("setTitle..."); }
    void setLyricLabel(const std::optional<std::string>& song, const std::optional<std::string>& singer, int row) {
        addLyricRow(song, singer, row);
    }

    void loadView() override;
    // Variants 0, 3, 4 and 7 put the keyboard on their first field.
    void viewDidLoad() override;

protected:
    bool delegateTakes(Press which) override;
    bool hasDelegate() const override { return !dlgDelegate_.expired(); }
    std::shared_ptr<VariantDialog> dialogPtr() override;
    kit::View& contentHost() override { return *view(); }

private:
    static std::shared_ptr<LvGlobalDlg> make(int type, Delegate delegate);
    void goBackground();

    kit::ImagePtr bgImage_;
    kit::ImagePtr imgData_;
    std::string showStr1_;
    std::string showStr2_;
    Delegate dlgDelegate_;
    std::shared_ptr<kit::ImageView> background_;
    kit::Observation backgroundObservation_;
};
