#pragma once
// The global login panel's view: account number and password (or, when the server asks, the
// verification picture and its code), an inline error line, OK with its spinner, and cancel. It
// checks what was typed and chooses the digest to send: the remembered one while the pre-filled
// password is untouched, else the MD5 of what was typed. The digest stands in for the password:
// it is kept only in memory here and in the credential store. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"

class KivoGlobalLoginView;

class KivoGlobalLoginViewDelegate {
public:
    virtual ~KivoGlobalLoginViewDelegate() = default;
    virtual void leftBtnPressedInGlobalLoginView(KivoGlobalLoginView*) {}
    virtual void rightBtnPressedInGlobalLoginView(KivoGlobalLoginView*) {}
};

class KivoGlobalLoginView : public kit::View, public kit::TextFieldDelegate {
public:
    static constexpr double kWidth = 350, kHeight = 274;
    // The most the password field takes (OK sends at most login_input::kPasswordMax).
    static constexpr size_t kPasswordFieldMax = 20;

    // Builds, pre-fills from the remembered credentials, shows a running login when one is under
    // way, and gives the account field the keyboard.
    static std::shared_ptr<KivoGlobalLoginView> initWithFrame(const kit::Rect& frame,
                                                              std::weak_ptr<KivoGlobalLoginViewDelegate> delegate);
    explicit KivoGlobalLoginView(const kit::Rect& frame);

    // 0: account and password; 1: the verification code. Other values are only stored.
    int loginViewState() const { return loginViewState_; }
    void setLoginViewState(int state);
    void setSecurityImage(kit::ImagePtr picture, const std::optional<std::string>& key);

    void leftBtnPressed(kit::Control* sender);
    void rightBtnPressed(kit::Control* sender);
    void showKeyboard();
    void hideKeyboard();
    void savePwdBtnPressed(kit::Control* sender);
    // The lower-case hexadecimal MD5 of the text's UTF-8 bytes; nil for nil.
    static std::optional<std::string> MD5(const std::optional<std::string>& text);

    const std::string& kivoNum() const { return kivoNum_; }
    const std::string& kivoPwd() const { return kivoPwd_; }
    // The digest to send. A secret: never logged or shown.
    const std::string& kivoPwdMD5() const { return kivoPwdMD5_; }
    const std::optional<std::string>& originPwd() const { return originPwd_; }
    const std::optional<std::string>& securityKey() const { return securityKey_; }
    const std::optional<std::string>& securityCode() const { return securityCode_; }
    bool savePwdChecked() const { return savePwdChecked_; }

    kit::Label* titleLabel() const { return titleLabel_.get(); }
    kit::Label* loginErrorInfo() const { return loginErrorInfo_.get(); }
    kit::Button* leftBtn() const { return leftBtn_.get(); }
    kit::Button* rightBtn() const { return rightBtn_.get(); }
    kit::ActivityIndicatorView* indicatorView() const { return indicatorView_.get(); }
    kit::TextField* kivoNumtextField() const { return kivoNumtextField_.get(); }
    kit::TextField* pwdtextField() const { return pwdtextField_.get(); }
    kit::TextField* securityCodeField() const { return securityCodeField_.get(); }
    kit::ImageView* securityImageView() const { return securityImageView_.get(); }

    // Text-field delegate.
    bool textFieldShouldChangeCharactersInRange(kit::TextField* field, kit::TextRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldBeginEditing(kit::TextField*) override { return true; }
    void textFieldDidBeginEditing(kit::TextField* field) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

private:
    void build();
    void prefill();
    std::shared_ptr<kit::Label> addLabel(const kit::Rect& frame, const std::string& text, double size,
                                         const std::string& name);
    std::shared_ptr<kit::TextField> addField(const kit::Rect& frame, double size, const char* background,
                                             const std::string& name);
    std::shared_ptr<kit::Button> addButton(const kit::Rect& frame, const std::string& title, const std::string& name);
    void stopRunning();

    int loginViewState_ = 0;
    std::shared_ptr<kit::ImageView> bgImageView_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::weak_ptr<KivoGlobalLoginViewDelegate> delegate_;
    std::shared_ptr<kit::Label> loginErrorInfo_;
    std::shared_ptr<kit::Button> leftBtn_;
    std::shared_ptr<kit::Button> rightBtn_;
    std::shared_ptr<kit::ActivityIndicatorView> indicatorView_;
    std::shared_ptr<kit::Label> tKivoNumlabel_, tPwdlabel_;
    std::shared_ptr<kit::TextField> kivoNumtextField_, pwdtextField_;
    std::shared_ptr<kit::TextField> securityCodeField_;
    std::shared_ptr<kit::Label> securityCodeLabel_;
    std::shared_ptr<kit::ImageView> securityImageView_;
    bool savePwdChecked_ = true;
    std::string kivoNum_, kivoPwd_, kivoPwdMD5_;
    std::optional<std::string> originPwd_;
    std::optional<std::string> securityKey_, securityCode_;
};
