#pragma once
// Where remote-control events go (media keys, the desktop's media controls, tours alike): the
// first responder, unless nobody is or it is editing text; then the last responder that took
// first responder without editing text, while it lives. A text field only borrows first
// responder while it edits, so a dialog's fields never keep the media keys, however the dialog
// closes. Main thread; kept by the responder chain.
#include <memory>

namespace kit {

class Responder;

std::shared_ptr<Responder> remoteControlReceiver();

}  // namespace kit
