#pragma once
// What the login kit's two code screens share: a panel with a title, a code field of at most six
// characters that takes the focus when the screen loads, a refresh button and a submit button. A
// tap on the background gives up the keyboard; the screens turn only to portrait. Submitting asks
// the kit to check the code, and the screen waits, disabled, for the kit's answer. Main thread only.
#include <memory>
#include <string>

#include "account/NembaScreen.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

class NembaCodeViewController : public NembaScreen, public kit::TextFieldDelegate {
public:
    static constexpr size_t kCodeMax = 6;

    void loadView() override;
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    void onSubmit(kit::Control* sender);
    void onRefresh(kit::Control* sender);
    // Enabled: the code may be typed and sent again.
    virtual void setScreenEnabled(bool enabled);

    kit::TextField* codeField() const { return codeField_.get(); }
    kit::Button* submitButton() const { return submitButton_.get(); }
    kit::Button* refreshButton() const { return refreshButton_.get(); }
    kit::View* panel() const { return panel_.get(); }

    bool textFieldShouldChangeCharactersInRange(kit::TextField* field, kit::TextRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

protected:
    // The screen's own parts: its name for the labels, title, empty-code alert, the kit's check
    // and refresh, and the pieces it adds to the panel.
    virtual std::string screenName() const = 0;
    virtual std::string title() const = 0;
    virtual std::string emptyCodeText() const = 0;
    virtual int checkCode(const std::string& code) = 0;
    virtual int refreshCode() = 0;
    virtual void buildPanel() {}

    kit::ViewPtr panel_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::TextField> codeField_;
    std::shared_ptr<kit::Button> refreshButton_, submitButton_;
};
