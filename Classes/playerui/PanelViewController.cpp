#include "playerui/PanelViewController.h"

#include "shell/OrientationLayout.h"

void PanelViewController::loadView() {
    auto v = makeClearView({0, 576, 1024, 172});
    setView(v);
    auto bg = std::make_shared<kit::ImageView>(kit::Rect{0, -12, 1024, 184});
    bg->setTag(kBackgroundTag);
    bg->setUserInteractionEnabled(true);
    v->addSubview(bg);
    orientation_ = 0;
}

void PanelViewController::viewWillAppear(bool) { reLayout(interfaceOrientation(), 0); }

void PanelViewController::willRotateToInterfaceOrientation(int o, double duration) { reLayout(o, duration); }

void PanelViewController::reLayout(int o, double) {
    if (orientationClassChanges(orientation_, o)) {
        const bool portrait = kit::orientation::isPortrait(o);
        view()->setFrame(portrait ? kit::Rect{0, 834, 768, 172} : kit::Rect{0, 576, 1024, 172});
        if (auto* bg = dynamic_cast<kit::ImageView*>(view()->viewWithTag(kBackgroundTag))) {
            bg->setFrame(portrait ? kit::Rect{0, -12, 768, 184} : kit::Rect{0, -12, 1024, 184});
            bg->setImage(pictureByPath(portrait ? "panel_bg_sp" : "panel_bg"));
        }
    }
    orientation_ = o;
}
