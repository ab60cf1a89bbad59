#pragma once
// What the two small dialogs of eight variants share: the custom alert (KivoLoginAlertView) and
// the global dialog screen (LvGlobalDlg). Both show a title, input fields or a message and OK and
// cancel buttons over their variant's picture, in these variants: 0 verification code, 1 logout
// confirmation, 2 message, 3 new list name, 4 lyric search, 5 lyric list, 6 region notice as a
// picture, 7 account form. Here: building a variant's content with the owner's few layout
// differences, the typing rules, and what the buttons and the return key do. The owner says
// where the content goes, how it closes and whether its delegate takes a button.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

class VariantDialog : public kit::TextFieldDelegate {
public:
    // The verification picture keeps this tag.
    static constexpr int kVerifyPictureTag = 1000001;

    // Where the two owners' layouts differ.
    struct Layout {
        std::string name;  // accessibility labels start with it ("dc" + the class)
        double buttonFontSize;
        // The title and the OK and cancel buttons are made for every variant and hidden where
        // the variant has no use for them.
        bool everyVariantHasTitleAndButtons;
        kit::Rect logoutMessage;
        kit::Font message;
        kit::Color messageColour;
        bool messageShadow;
        kit::Rect newListField;
        double newListFontSize;
        kit::Rect lyricListCancel;
        const char* accountFieldBackground;
    };

    ~VariantDialog() override = default;

    // The variant's own picture.
    static kit::ImagePtr variantPicture(int type);

    int type() const { return type_; }
    // The first field's text, trimmed of white space and line ends at both ends.
    std::string inputContent() const;
    // The second field's text, trimmed the same way.
    std::string secondFieldText() const;
    kit::TextField* firstField() const { return firstField_.get(); }
    kit::TextField* secondField() const { return secondField_.get(); }
    kit::Label* contentLabel() const { return contentLabel_.get(); }
    kit::Label* loginErrorInfo() const { return loginErrorInfo_.get(); }
    kit::Button* leftBtn() const { return leftBtn_.get(); }
    kit::Button* rightBtn() const { return rightBtn_.get(); }
    // The row whose button was pressed last in variant 5.
    int selectedRow() const { return selectedRow_; }
    bool savePwdChecked() const { return savePwdChecked_; }

    // OK: variant 4 wants a song, variant 0 a code, variant 7 a valid account and password (or
    // shows its error). Then the delegate takes it, or the dialog closes itself.
    void leftBtnPressed(kit::Control* sender);
    void rightBtnPressed(kit::Control* sender);
    // Variant 6 always just closes.
    void centerBtnPressed(kit::Control* sender);
    // A row's button in variant 5: keeps the row and reports as cancel.
    void selectBtnPressed(kit::Control* sender);
    void savePwdBtnPressed(kit::Control* sender);
    // The message of variants 1 and 2 (an empty text for nil).
    void setMessage(const std::optional<std::string>& text);
    // Variant 5: one row of the list, for a song and a singer (nil: unknown).
    void addLyricRow(const std::optional<std::string>& song, const std::optional<std::string>& singer, int row);

    bool textFieldShouldChangeCharactersInRange(kit::TextField* field, kit::TextRange range,
                                                const std::string& replacement) override;
    // Gives up the keyboard and acts as OK.
    bool textFieldShouldReturn(kit::TextField* field) override;
    bool textFieldShouldClear(kit::TextField* field) override;

    // Gives up the keyboard of either field that has it, then the owner's own closing.
    virtual void close() = 0;

protected:
    enum class Press { Left, Right, Center };
    VariantDialog(int type, Layout layout) : type_(type), layout_(std::move(layout)) {}

    // Whether the delegate took the button; false without a delegate or callback.
    virtual bool delegateTakes(Press which) = 0;
    virtual bool hasDelegate() const = 0;
    // The owner, kept alive while a button's work runs.
    virtual std::shared_ptr<VariantDialog> dialogPtr() = 0;
    // Where the content goes.
    virtual kit::View& contentHost() = 0;

    // Builds the variant's content: the verification picture (0), the message (1, 2), the
    // song and singer (4).
    void buildContent(kit::ImagePtr picture, const std::string& message, const std::string& song,
                      const std::string& singer);
    void resignFields();

private:
    std::shared_ptr<kit::Label> addTitle(const std::string& text);
    std::shared_ptr<kit::Label> addLabel(const kit::Rect& frame, const std::string& text, const kit::Font& font,
                                         const kit::Color& colour, const std::string& name = "");
    std::shared_ptr<kit::TextField> addField(const kit::Rect& frame, double fontSize, const char* background,
                                             const std::string& name);
    std::shared_ptr<kit::Button> addButton(const kit::Rect& frame, const std::string& title, const char* normal,
                                           const char* highlighted, const std::string& name,
                                           void (VariantDialog::*action)(kit::Control*));
    void addOkCancel(const std::string& okTitle = "确定", const char* okHighlighted = "dlg_btn_hl.png");
    std::shared_ptr<kit::Button> addPictureButton(const kit::Rect& frame, const std::string& name);
    void buildVerify(kit::ImagePtr picture);
    void buildMessage(int type, const std::string& message);
    void buildNewList();
    void buildLyricSearch(const std::string& song, const std::string& singer);
    void buildLyricList();
    void buildForbidden();
    void buildAccountForm();
    void showSpinnerIn(kit::Button* button);

    int type_;
    Layout layout_;
    std::shared_ptr<kit::Label> contentLabel_;
    std::shared_ptr<kit::TextField> firstField_;
    std::shared_ptr<kit::TextField> secondField_;
    std::shared_ptr<kit::Label> loginErrorInfo_;
    std::shared_ptr<kit::Button> leftBtn_;
    std::shared_ptr<kit::Button> rightBtn_;
    bool savePwdChecked_ = false;
    int selectedRow_ = 0;
};
