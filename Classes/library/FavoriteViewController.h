#pragma once
// The my-music tab: the account's lists and its own login form.
#include "shell/SectionScreen.h"

class FavoriteViewController : public SectionScreen {
public:
    // Puts the focus in the tab's login form; without the form there is nothing to focus.
    void showKeyboard() {}
};
