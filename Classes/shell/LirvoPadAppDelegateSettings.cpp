// The application delegate's presenter of the settings sheet.
#include "shell/LirvoPadAppDelegate.h"
#include "shell/RootViewController.h"
#include "shell/SettingsNC.h"
#include "shell/SettingsVC.h"

void LirvoPadAppDelegate::showSettings() {
    if (!iRootViewController_) return;
    auto settings = SettingsVC::create();
    auto container = SettingsNC::createWithRoot(settings);
    iRootViewController_->presentViewController(container, true);
}
