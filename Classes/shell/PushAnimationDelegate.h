#pragma once
// What a section's stack offers the list dialogs it shows: open one (pushed, animated) and go
// back to the section's first screen.
#include <any>
#include <memory>

class Rotate3dAnimationView;

class PushAnimationDelegate {
public:
    virtual ~PushAnimationDelegate() = default;
    virtual void showSongList(const std::shared_ptr<Rotate3dAnimationView>& dialog, const std::any& data) = 0;
    virtual void popToRoot(bool animated) = 0;
};
