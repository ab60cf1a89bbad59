#pragma once
// A hardware keyboard attached to the device (the window front end's desktop keyboard): no
// on-screen keyboard comes up while one is, so the keyboard notices are not posted and forms
// stay where they are. Taking it away while a text input edits brings the on-screen keyboard
// up. Main thread; Keyboard::resetForTesting takes it away.
namespace kit {

void setHardwareKeyboard(bool attached);
bool hasHardwareKeyboard();

}  // namespace kit
