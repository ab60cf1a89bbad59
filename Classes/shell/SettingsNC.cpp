/*
 * Wraps the settings screen in a form sheet and carries out what the sheet's pages ask of their
 * parent: pushing a page, popping one, or dismissing the whole sheet.
 */
#include "shell/SettingsNC.h"

#include "shell/FeedbackVC.h"
#include "shell/SettingsVC.h"
#include "shell/VersionInfoVC.h"

std::shared_ptr<SettingsNC> SettingsNC::createWithRoot(const std::shared_ptr<SettingsVC>& root) {
    auto nc = std::make_shared<SettingsNC>();
    nc->setRootViewController(root);
    nc->setNavigationBarHidden(false);
    nc->setModalPresentationStyle(kit::ModalPresentationStyle::FormSheet);
    // The root gets only a weak link back, since the container already owns it and a strong one
    // would keep both alive.
    if (root) root->setParent(nc->asParent());
    return nc;
}

std::weak_ptr<SettingsDelegate> SettingsNC::asParent() {
    return std::static_pointer_cast<SettingsNC>(selfPtr());
}

void SettingsNC::settingsDidFinish(int32_t which) {
    if (which == 0) {
        auto page = FeedbackVC::create();
        // Set before the push, so the page has its parent by the time it shows.
        page->setParent(asParent());
        pushViewController(page, true);
    } else if (which == 2) {
        auto page = VersionInfoVC::create();
        page->setParent(asParent());
        pushViewController(page, true);
    }
}

void SettingsNC::settingsDidCancel() { dismissViewControllerAnimated(false); }

void SettingsNC::settingsPopup() { popViewControllerAnimated(true); }

void SettingsNC::close() { dismissViewControllerAnimated(true); }
