/*
 * Builds the login form's controls and moves the form about, keeping no state of its own. build
 * puts the controls into a given view and returns them in a Views, which the caller keeps and
 * hands to setBusy. The resting rectangle also stays with the caller: followKeyboard derives the
 * raised place from it and returns the form to it when the keyboard goes.
 */
#include "account/LoginFormLayout.h"

#include "kit/ui/Keyboard.h"
#include "kit/ui/Window.h"
#include "shell/OrientationLayout.h"

using namespace kit;

namespace login_form {

namespace {
const Color kFieldText = Color::rgb255(102, 118, 135);

std::shared_ptr<TextField> field(View& into, const Rect& frame, const std::string& label,
                                 std::weak_ptr<TextFieldDelegate> delegate) {
    auto f = std::make_shared<TextField>(frame);
    f->setAccessibilityLabel(label);
    f->setFont(Font::system(24));
    f->setTextColor(kFieldText);
    f->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    f->setAutocorrectionType(TextAutocorrectionType::No);
    f->setDelegate(std::move(delegate));
    into.addSubview(f);
    return f;
}
}  // namespace

Rect restingFrame(int orientation) {
    // Centred across the screen: 70 + 628 + 70 = 768 in portrait, 198 + 628 + 198 = 1024 in
    // landscape. A value that is not portrait gets the landscape place.
    return orientation::isPortrait(orientation) ? Rect{70, 213, 628, 414} : Rect{198, 63, 628, 414};
}

Rect keyboardFrame(const Rect& rest, int orientation) {
    if (!orientation::isLandscape(orientation)) return rest;
    return {rest.x(), kRaisedTop, rest.width(), rest.height()};
}

Views build(View& into, const std::string& prefix, const Names& names, std::weak_ptr<TextFieldDelegate> delegate) {
    Views v;
    v.background = std::make_shared<ImageView>(Rect{0, 0, 628, 414});
    v.background->setImage(Image::named("favorite_login_bg.png"));
    into.addSubview(v.background);

    v.account = field(into, {214, 132, 311, 26}, prefix + names.account, delegate);
    v.account->setKeyboardType(KeyboardType::NumberPad);
    v.password = field(into, {214, 200, 311, 29}, prefix + names.password, delegate);
    v.password->setSecureTextEntry(true);
    v.password->setKeyboardType(KeyboardType::ASCIICapable);
    v.password->setReturnKeyType(ReturnKeyType::Done);

    auto normal = Image::named("favorite_agree.png");
    // The button takes its size from the normal picture; without that picture it is zero-sized.
    const Size size = normal ? normal->size() : Size{};
    v.login = std::make_shared<Button>(ButtonType::Custom, Rect{{196, 268}, size});
    v.login->setIsAccessibilityElement(true);
    v.login->setAccessibilityLabel(prefix + names.login);
    v.login->setBackgroundImage(normal, control_state::Normal);
    v.login->setBackgroundImage(Image::named("favorite_agree_hl.png"), control_state::Highlighted);
    v.login->setBackgroundImage(Image::named("favorite_agree_disable.png"), control_state::Disabled);
    for (unsigned state : {control_state::Normal, control_state::Highlighted, control_state::Disabled})
        v.login->setTitle("登录", state);
    v.login->titleLabel()->setFont(Font::system(22));
    v.login->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
    into.addSubview(v.login);

    v.spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    // Has to come before the bounds are read, since the spinner's place is worked out from its
    // fitted size.
    v.spinner->sizeToFit();
    const Size s = v.spinner->bounds().size;
    // In the button's own coordinates: 20 in from its right edge and centred in height. A button
    // of 236 by 56 with a 20 by 20 spinner would put it at 196, 18.
    v.spinner->setFrame({size.width - 20 - s.width, (size.height - s.height) / 2, s.width, s.height});
    v.login->addSubview(v.spinner);
    return v;
}

void setBusy(const Views& v, bool busy) {
    // build fills all the views together, so a missing button means the form is not built yet and
    // there is nothing to switch.
    if (!v.login) return;
    for (auto* f : {v.account.get(), v.password.get()}) {
        // Focus is given up before the field is disabled, so the keyboard does not stay up for a
        // field that takes no input. Going idle again does not bring the focus back.
        if (busy && f->isFirstResponder()) f->resignFirstResponder();
        f->setEnabled(!busy);
    }
    v.login->setEnabled(!busy);
    if (busy) v.spinner->startAnimating();
    else v.spinner->stopAnimating();
}

void followKeyboard(View& form, const Rect& rest, int orientation, const Notification& notice) {
    // A notice of any other name counts as hiding.
    const bool showing = notice.name == kKeyboardWillShowNotification;
    // In portrait the form stays where it is.
    if (showing && !orientation::isLandscape(orientation)) return;
    const Rect to = showing ? keyboardFrame(rest, orientation) : rest;
    // The block holds the form and the target by reference, so it must run before this function
    // returns.
    Keyboard::animateAlongside(notice, [&] { form.setFrame(to); });
}

void slide(View& form, const Rect& to) {
    // For moves that have no keyboard notice to take their timing from.
    animateIf(true, kSlide, [&] { form.setFrame(to); });
}

}  // namespace login_form
