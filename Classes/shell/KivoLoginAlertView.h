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

class KivoLoginAlertView : public kit::AlertView, public kit::TextFieldDelegate {
public:
    // The verification picture keeps this tag, so it stays visible among the hidden pictures.
    static constexpr int kVerifyPictureTag = 1000001;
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
    void close();

    // The first field's text, trimmed of white space and line ends at both ends.
    std::string inputContent() const;
    // The second field's text, trimmed the same way.
    std::string GetSingerName() const;

    int type() const { return type_; }
    const kit::ImagePtr& bgImage() const { return bgImage_; }
    void setBgImage(kit::ImagePtr p) { bgImage_ = std::move(p); }
    kit::TextField* verifyCodetextField() const { return verifyCodetextField_.get(); }
    kit::TextField* iSingerNameField() const { return iSingerNameField_.get(); }
    kit::Label* contentLabel() const { return contentLabel_.get(); }
    kit::Label* loginErrorInfo() const { return loginErrorInfo_.get(); }
    kit::Button* leftBtn() const { return leftBtn_.get(); }
    kit::Button* rightBtn() const { return rightBtn_.get(); }
    int iIndex() const { return iIndex_; }
    bool savePwdChecked() const { return savePwdChecked_; }
    Delegate loginAlertDelegate() const { return loginAlertDelegate_; }
    void setLoginAlertDelegate(Delegate d) { loginAlertDelegate_ = std::move(d); }

    void leftBtnPressed(kit::Control* sender);
    void rightBtnPressed(kit::Control* sender);
    void centerBtnPressed(kit::Control* sender);
    void SelectBtnPressed(kit::Control* sender);
    void savePwdBtnPressed(kit::Control* sender);

    // Offered as the class offers them; nothing opens them.
    void setMessage(const std::optional<std::string>& text);
    void changeTitle();
    // Variant 5: one row of the list, for a song and a singer (nil: unknown).
    void SetLyricLabel(const std::optional<std::string>& song, const std::optional<std::string>& singer, int row);

    // Text-field delegate.
    bool textFieldShouldChangeCharactersInRange(kit::TextField* field, kit::TextRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(kit::TextField* field) override;
    bool textFieldShouldClear(kit::TextField* field) override;

    void layoutSubviews() override;
    void didAddSubview(kit::View* view) override;
    void draw(cairo_t* cr, const kit::Rect& rect) override;

    explicit KivoLoginAlertView(int type);

private:
    void start(Delegate delegate);
    // The variant's picture (reset at each show and layout).
    kit::ImagePtr variantPicture() const;
    void sizeToPicture(bool atLayout);
    std::shared_ptr<kit::Label> addTitle(const std::string& text);
    std::shared_ptr<kit::Label> addLabel(const kit::Rect& frame, const std::string& text, const kit::Font& font,
                                         const kit::Color& colour, const std::string& name = "");
    std::shared_ptr<kit::TextField> addField(const kit::Rect& frame, const kit::Font& font, const char* background,
                                             const std::string& name);
    void addOkCancel(const std::string& okTitle = "确定", const char* okHighlighted = "dlg_btn_hl.png");
    std::shared_ptr<kit::Button> addPictureButton(const kit::Rect& frame, const std::string& name);
    void buildVerify(kit::ImagePtr picture);
    void buildLogoutConfirm(const std::string& msg);
    void buildMessage(const std::string& msg);
    void buildNewList();
    void buildLyricSearch(const std::string& song, const std::string& singer);
    void buildLyricList();
    void buildForbidden();
    void buildAccountForm();
    void goBackground();
    void showSpinnerIn(kit::Button* button);

    int type_;
    kit::ImagePtr bgImage_;
    std::shared_ptr<kit::Label> contentLabel_;
    std::shared_ptr<kit::TextField> verifyCodetextField_;
    std::shared_ptr<kit::TextField> iSingerNameField_;
    std::shared_ptr<kit::Label> loginErrorInfo_;
    std::shared_ptr<kit::Button> leftBtn_;
    std::shared_ptr<kit::Button> rightBtn_;
    bool savePwdChecked_ = false;
    int iIndex_ = 0;
    Delegate loginAlertDelegate_;
    kit::Observation background_;
};
