#pragma once
// The settings sheet: a navigation container presented as a form sheet with its bar shown,
// the settings screen at its root, feedback and the about page pushed above it. Any of its
// screens closes the whole sheet through it. Main thread only.
#include <memory>

#include "kit/ui/ViewController.h"
#include "shell/SettingsDelegate.h"

class SettingsVC;

class SettingsNC : public kit::NavigationController, public SettingsDelegate {
public:
    // The sheet around a settings screen: the bar shown, form-sheet presentation, the container
    // as the screen's parent.
    static std::shared_ptr<SettingsNC> createWithRoot(const std::shared_ptr<SettingsVC>& root);

    void settingsDidFinish(int32_t which) override;
    void settingsDidCancel() override;
    void settingsDidClose() override { close(); }
    void settingsPopup() override;
    void close();

private:
    std::weak_ptr<SettingsDelegate> asParent();
};
