#pragma once
// What the four sections under the main screen's tab bar share: the stack that hosts them (their
// father delegate, which opens their list dialogs) and a clear view, so that until a section
// shows content the main screen's background shows through.
#include <memory>

#include "kit/ui/ViewController.h"
#include "shell/OrientationLayout.h"
#include "shell/PushAnimationDelegate.h"

class SectionScreen : public kit::ViewController {
public:
    void loadView() override { setView(makeClearView()); }
    // Not retained.
    std::weak_ptr<PushAnimationDelegate> fatherDelegate() const { return fatherDelegate_; }
    void setFatherDelegate(std::weak_ptr<PushAnimationDelegate> d) { fatherDelegate_ = std::move(d); }

private:
    std::weak_ptr<PushAnimationDelegate> fatherDelegate_;
};
