#pragma once
// The custom alert dialog: an alert that draws its own picture and carries its own labels, input
// fields and buttons, in eight variants chosen by its factory (0 verification code, 1 logout
// confirmation, 2 message, 3 new list name, 4 lyric search, 5 lyric list, 6 region notice as a
// picture, 7 account form). Openers show it and let go; it keeps itself while it is on screen.
// Going to the background closes every variant but 3 without telling the delegate.
// Main thread only.
#include <memory>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "shell/VariantDialog.h"

class KivoLoginAlertView;

// Each callback answers whether the delegate took the button: then the alert stays open and the
// delegate closes it; the defaults take nothing, and the alert closes itself.
class KivoLoginAlertViewDelegate {
public:
    virtual ~KivoLoginAlertViewDelegate() = default;
    virtual bool leftBtnPressedInAlertView(KivoLoginAlertView*) { return false; }
    virtual bool rightBtnPressedInAlertView(KivoLoginAlertView*) { return false; }
    virtual bool centerBtnPressedInAlertView(KivoLoginAlertView*) { return false; }
};

class KivoLoginAlertView : public kit::AlertView, public VariantDialog {
public:
    using VariantDialog::kVerifyPictureTag;
    // Variants 2, 3 and 4 stand this much taller, their content this much lower.
    static constexpr double kRaise = 55;

    using Delegate = std::weak_ptr<KivoLoginAlertViewDelegate>;
    // Variant 0: the server's verification picture and a code field. The key is not kept.
    static std::shared_ptr<KivoLoginAlertView> initLoginVerifyAlertViewWithImage(kit::ImagePtr picture,
                                                                                 const std::string& key,
                                                                                 Delegate delegate);
    // Variant 1: a logout confirmation.
    static std::shared_ptr<KivoLoginAlertView> initAlertViewWithMsg(const std::string& msg, Delegate delegate);
    // Variant 2: a message with one OK button.
    static std::shared_ptr<KivoLoginAlertView> initOneBtnAlertViewWithMsg(const std::string& msg, Delegate delegate);
    // Variant 3: a new list's name.
    static std::shared_ptr<KivoLoginAlertView> initInputFieldWithDelegate(Delegate delegate);
    // Variant 4: a song and a singer to search lyrics for.
    static std::shared_ptr<KivoLoginAlertView> initInputFieldWithDelegate(Delegate delegate,
                                                                          const std::string& songName,
                                                                          const std::string& singerName);
    // Variant 5: a list of lyrics to choose from (rows added by SetLyricLabel).
    static std::shared_ptr<KivoLoginAlertView> initLyricListWithDelegate(Delegate delegate);
    // Variant 6: the region notice drawn on its picture.
    static std::shared_ptr<KivoLoginAlertView> initForbiddenViewWithDelegate(Delegate delegate);
    // Variant 7: an account form, filled from the remembered credentials.
    static std::shared_ptr<KivoLoginAlertView> initLoginViewWithDelegate(Delegate delegate);

    ~KivoLoginAlertView() override;

    void show() override;
    // Variant 5: shown in the size of its list picture.
    void showList();
    // Gives up the keyboard and dismisses without animation; no delegate is told.
    void close() override;

    std::string GetSingerName() const { return secondFieldText(); }
    using VariantDialog::setMessage;

    const kit::ImagePtr& bgImage() const { return bgImage_; }
    void setBgImage(kit::ImagePtr p) { bgImage_ = std::move(p); }
    kit::TextField* verifyCodetextField() const { return firstField(); }
    kit::TextField* iSingerNameField() const { return secondField(); }
    int iIndex() const { return selectedRow(); }
    Delegate loginAlertDelegate() const { return loginAlertDelegate_; }
    void setLoginAlertDelegate(Delegate d) { loginAlertDelegate_ = std::move(d); }

    void SelectBtnPressed(kit::Control* sender) { selectBtnPressed(sender); }

    // Offered as the class offers them; nothing opens them.
    void changeTitle();
    // Variant 5: one row of the list, for a song and a singer (nil: unknown).
    void SetLyricLabel(const std::optional<std::string>& song, const std::optional<std::string>& singer, int row) {
        addLyricRow(song, singer, row);
    }

    void layoutSubviews() override;
    void didAddSubview(kit::View* view) override;
    void draw(cairo_t* cr, const kit::Rect& rect) override;

    explicit KivoLoginAlertView(int type);

protected:
    bool delegateTakes(Press which) override;
    bool hasDelegate() const override { return !loginAlertDelegate_.expired(); }
    std::shared_ptr<VariantDialog> dialogPtr() override;
    kit::View& contentHost() override { return *this; }

private:
    static std::shared_ptr<KivoLoginAlertView> make(int type, Delegate delegate, kit::ImagePtr picture = nullptr,
                                                    const std::string& message = "", const std::string& song = "",
                                                    const std::string& singer = "");
    void sizeToPicture(bool atLayout);
    void goBackground();

    kit::ImagePtr bgImage_;
    Delegate loginAlertDelegate_;
    kit::Observation background_;
};
