/*
 * Fills the view with one launch picture that fits the interface orientation. Both appearing and
 * turning end in reLayout, which compares the new orientation with the stored one and swaps frame
 * and picture together.
 */
#include "shell/SplashScreenViewController.h"

#include "kit/ui/Window.h"
#include "shell/OrientationLayout.h"

void SplashScreenViewController::loadView() {
    auto v = kit::View::make(kit::Rect{0, 0, 1024, 748});
    v->setTag(kViewTag);
    v->setBackgroundColor(kit::Color::clear());
    setView(v);
    wholeBG_ = std::make_shared<kit::ImageView>(kit::Rect{0, 0, 1024, 748});
    v->addSubview(wholeBG_);
    // Zero stands for no layout yet, so the first reLayout after loading sets the picture; the
    // image view starts without one.
    orientation_ = 0;
}

void SplashScreenViewController::viewWillAppear(bool) { reLayout(interfaceOrientation(), 0); }

void SplashScreenViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void SplashScreenViewController::viewDidUnload() { wholeBG_.reset(); }

void SplashScreenViewController::reLayout(int o, double) {
    if (orientationClassChanges(orientation_, o)) {
        const bool portrait = kit::orientation::isPortrait(o);
        const kit::Rect frame = portrait ? kit::Rect{0, 0, 768, 1004} : kit::Rect{0, 0, 1024, 748};
        view()->setFrame(frame);
        if (wholeBG_) {
            wholeBG_->setFrame(frame);
            wholeBG_->setImage(pictureByPath(portrait ? "Default-Portrait~ipad" : "Default-Landscape~ipad"));
        }
    }
    orientation_ = o;
}
