#pragma once
// The login form's look, shared by the my-music tab's form and the login kit's password screen:
// a 628 x 414 picture with the account and password fields on it and the login button with its
// spinner, resting at one place per orientation and rising out of the keyboard's way in
// landscape. Main thread only.
#include <memory>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/TextField.h"

namespace login_form {

// The form's top while the keyboard shows in landscape.
inline constexpr double kRaisedTop = -57;
// The form's own slides (not with the keyboard) take this long.
inline constexpr double kSlide = 0.3;

// Where the form rests: (198, 63) in landscape, (70, 213) in portrait, 628 x 414.
kit::Rect restingFrame(int orientation);
// Where it stands while the keyboard shows: raised in landscape, resting in portrait.
kit::Rect keyboardFrame(const kit::Rect& rest, int orientation);

struct Views {
    std::shared_ptr<kit::ImageView> background;
    std::shared_ptr<kit::TextField> account, password;
    std::shared_ptr<kit::Button> login;
    std::shared_ptr<kit::ActivityIndicatorView> spinner;
};

// Builds the ground, the fields and the login button (its spinner inside) into `into`; the labels
// are the prefix followed by the three names.
struct Names {
    std::string account, password, login;
};
Views build(kit::View& into, const std::string& prefix, const Names& names,
            std::weak_ptr<kit::TextFieldDelegate> delegate);
// Busy: the fields give up the keyboard and are disabled with the button, the spinner runs.
void setBusy(const Views& v, bool busy);

// The form's move for a keyboard notice, with the keyboard's duration and curve: up on will-show
// in landscape, back to rest on will-hide.
void followKeyboard(kit::View& form, const kit::Rect& rest, int orientation, const kit::Notification& notice);
// A move of its own, in kSlide seconds.
void slide(kit::View& form, const kit::Rect& to);

}  // namespace login_form
