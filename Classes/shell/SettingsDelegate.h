#pragma once
// What the screens of the settings sheet ask of its container. All optional.
#include <cstdint>

class SettingsDelegate {
public:
    virtual ~SettingsDelegate() = default;
    // 0 opens feedback, 2 the about page; other values nothing.
    virtual void settingsDidFinish(int32_t /*which*/) {}
    // The sheet goes without animation.
    virtual void settingsDidCancel() {}
    // The sheet goes, animated.
    virtual void settingsDidClose() {}
    // Back to the screen below.
    virtual void settingsPopup() {}
};
