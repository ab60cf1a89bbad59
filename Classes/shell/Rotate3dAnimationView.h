#pragma once
// The base of the list dialogs a section opens over its first screen. Holds the stack that
// showed it, to go back to the section's first screen when it closes.
#include <memory>

#include "kit/ui/ViewController.h"
#include "shell/PushAnimationDelegate.h"

class Rotate3dAnimationView : public kit::ViewController {
public:
    std::weak_ptr<PushAnimationDelegate> pushAnimationDelegate() const { return pushAnimationDelegate_; }
    void setPushAnimationDelegate(std::weak_ptr<PushAnimationDelegate> d) { pushAnimationDelegate_ = std::move(d); }

private:
    std::weak_ptr<PushAnimationDelegate> pushAnimationDelegate_;
};
