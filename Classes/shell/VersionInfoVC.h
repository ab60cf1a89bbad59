#pragma once
// The about page, pushed inside the settings sheet: the terms of use in two paragraphs and the
// maker's rights notice at the foot; "  返回" goes back to settings, "关闭" closes the sheet.
// Main thread only.
#include <memory>
#include <string>

#include "kit/ui/Control.h"
#include "kit/ui/ViewController.h"
#include "shell/SettingsDelegate.h"

class VersionInfoVC : public kit::ViewController {
public:
    // The text of the page and of its foot.
    static std::string termsText();
    static constexpr const char* kRightsNotice = "Copyright © 2012 Lirvo. 版权所有";

    // The page with its title and both bar buttons.
    static std::shared_ptr<VersionInfoVC> create();

    void loadView() override;

    void close();
    void back();
    void onSent(kit::Control*) { close(); }

    std::shared_ptr<SettingsDelegate> parent() const { return parent_.lock(); }
    void setParent(std::weak_ptr<SettingsDelegate> p) { parent_ = std::move(p); }

private:
    VersionInfoVC() = default;
    std::weak_ptr<SettingsDelegate> parent_;
};
