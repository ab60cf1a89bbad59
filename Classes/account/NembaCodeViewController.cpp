/*
 * Runs a code entry from typing to the request to the kit, leaving the parts that differ to
 * virtual hooks. loadView makes the shared controls first and calls buildPanel last, so an
 * override can move or retitle finished controls. The submit button and the return key both end in
 * onSubmit, which trims the code, hands it to checkCode and disables the screen if the request was
 * taken. setScreenEnabled(true) opens it for another try.
 */
#include "account/NembaCodeViewController.h"

#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Window.h"
#include "shell/DialogWidgets.h"

using namespace kit;

void NembaCodeViewController::loadView() {
    auto v = View::make(Rect{0, 0, 768, 1004});
    v->setBackgroundColor(Color::rgb255(226, 232, 238));
    setView(v);
    // The handlers hold the screen weakly: its own views keep these closures, and a strong pointer
    // would form a cycle that keeps the screen from being freed.
    auto me = weakSelf<NembaCodeViewController>();
    v->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([me](GestureRecognizer&) {
        if (auto s = me.lock()) Keyboard::endEditing(s->view().get(), false);
    }));

    panel_ = View::make(Rect{197, 300, 373, 290});
    panel_->setBackgroundColor(Color::clear());
    v->addSubview(panel_);
    auto ground = std::make_shared<ImageView>(Rect{0, 0, 373, 290});
    ground->setImage(Image::named("dialog_bg.png"));
    panel_->addSubview(ground);

    const std::string prefix = "dc" + screenName();
    titleLabel_ = std::make_shared<Label>(Rect{0, 25, 373, 26});
    titleLabel_->setText(title());
    titleLabel_->setFont(Font::system(22));
    titleLabel_->setTextColor(dialog::darkBlue());
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    panel_->addSubview(titleLabel_);

    codeField_ = dialog::makeField({40, 130, 168, 40}, 22, "favorite_code.png", prefix + "codeField", me);
    panel_->addSubview(codeField_);
    refreshButton_ = dialog::makeButton({218, 130, 120, 40}, "", "dlg_btn.png", "dlg_btn_hl.png", 16,
                                        prefix + "refreshButton");
    refreshButton_->addTarget(me, [me](Control* c) {
        if (auto s = me.lock()) s->onRefresh(c);
    }, control_event::TouchUpInside);
    panel_->addSubview(refreshButton_);
    submitButton_ = dialog::makeButton({114, 219, 145, 44}, "确定", "dlg_btn.png", "dlg_btn_hl.png", 16,
                                       prefix + "submitButton");
    submitButton_->addTarget(me, [me](Control* c) {
        if (auto s = me.lock()) s->onSubmit(c);
    }, control_event::TouchUpInside);
    panel_->addSubview(submitButton_);
    buildPanel();
}

void NembaCodeViewController::viewDidLoad() { codeField_->becomeFirstResponder(); }

unsigned NembaCodeViewController::supportedInterfaceOrientations() const {
    return (1u << orientation::Portrait) | (1u << orientation::PortraitUpsideDown);
}

bool NembaCodeViewController::shouldAutorotateToInterfaceOrientation(int o) const { return orientation::isPortrait(o); }

void NembaCodeViewController::setScreenEnabled(bool enabled) {
    // The controls exist only once the view is loaded; an earlier call is dropped, not remembered.
    if (!isViewLoaded()) return;
    // Giving up the focus first takes the keyboard away while the screen waits. Enabling does not
    // bring it back.
    if (!enabled && codeField_->isFirstResponder()) codeField_->resignFirstResponder();
    codeField_->setEnabled(enabled);
    submitButton_->setEnabled(enabled);
    refreshButton_->setEnabled(enabled);
}

void NembaCodeViewController::onSubmit(Control*) {
    if (!isViewLoaded()) return;
    // Keeps the screen alive to the end of the method, even if a call below leads its owner to let
    // go of it.
    auto keep = shared_from_this();
    const std::string code = trimWhitespaceAndNewlines(codeField_->text());
    if (code.empty()) {
        showAlert(emptyCodeText());
        return;
    }
    if (!sdk()) return;
    // Zero means the kit took the request. Any other result is shown at once, and the screen stays
    // enabled so the user can try again.
    if (const int result = checkCode(code); result != 0) {
        showErrorAlert(result);
        return;
    }
    setScreenEnabled(false);
}

void NembaCodeViewController::onRefresh(Control*) {
    auto keep = shared_from_this();
    if (!sdk()) return;
    if (const int result = refreshCode(); result != 0) showErrorAlert(result);
}

bool NembaCodeViewController::textFieldShouldChangeCharactersInRange(TextField* field, TextRange range,
                                                                     const std::string& replacement) {
    // Measures the text as it would be after the edit, in UTF-16 units. With 6 characters typed
    // and 2 of them selected, pasting 3 gives 6 - 2 + 3 = 7 and is refused, while pasting 2 gives
    // 6 and passes. The range must lie within the text, as the subtraction is unsigned.
    return utf16Length(field->text()) - range.length + utf16Length(replacement) <= kCodeMax;
}

bool NembaCodeViewController::textFieldShouldReturn(TextField*) {
    onSubmit(submitButton_.get());
    return true;
}
