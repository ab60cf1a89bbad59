#pragma once
// What the four sections under the main screen's tab bar share: the stack that hosts them (their
// father delegate, which opens their list dialogs) and a clear view, so that until a section
// shows content the main screen's background shows through. A section's pages (the online tab's
// five pages) open their dialogs through the section screen, their parent.
// Main thread only.
#include <any>
#include <memory>

#include "kit/ui/ViewController.h"
#include "shell/OrientationLayout.h"
#include "shell/PushAnimationDelegate.h"
#include "shell/Rotate3dAnimationView.h"

class SectionScreen : public kit::ViewController {
public:
    void loadView() override { setView(makeClearView()); }
    // Not retained.
    std::weak_ptr<PushAnimationDelegate> fatherDelegate() const { return fatherDelegate_; }
    void setFatherDelegate(std::weak_ptr<PushAnimationDelegate> d) { fatherDelegate_ = std::move(d); }

    // Opens a list dialog of the section: the father delegate becomes the dialog's push delegate
    // and, when it is a navigation stack, the dialog is pushed on it, animated. The data is not
    // read.
    void showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog, const std::any& /*data*/ = {}) {
        if (!dialog) return;
        auto father = fatherDelegate_.lock();
        dialog->setPushAnimationDelegate(father);
        if (auto stack = std::dynamic_pointer_cast<kit::NavigationController>(father)) stack->pushViewController(dialog, true);
    }

private:
    std::weak_ptr<PushAnimationDelegate> fatherDelegate_;
};

// A page of a section (the online tab's home, charts, singers, radio and music-video pages):
// until it is built it shows a clear view; its parent, the section screen, opens its dialogs.
class SectionPage : public kit::ViewController {
public:
    void loadView() override { setView(makeClearView()); }
    // Not retained; nil for a page that opens no dialog.
    std::weak_ptr<SectionScreen> parent() const { return parent_; }
    void setParent(std::weak_ptr<SectionScreen> p) { parent_ = std::move(p); }

private:
    std::weak_ptr<SectionScreen> parent_;
};
