#pragma once
// Shared by the shell's screens: the rule for laying out again on a turn, and loading a
// background picture by path.
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/SharedPicture.h"
#include "kit/ui/Window.h"

// Lay out again only when no layout was made yet (the stored orientation is not 1 to 4) or the
// turn crosses between portrait (1, 2) and landscape (3, 4); a turn within a class changes nothing.
inline bool orientationClassChanges(int stored, int next) {
    return !kit::orientation::isValid(stored) || kit::orientation::isPortrait(stored) != kit::orientation::isPortrait(next);
}

// One item's frame in landscape and in portrait, as the layout tables give them.
struct Place {
    kit::Rect land, port;
    const kit::Rect& of(bool portrait) const { return portrait ? port : land; }
};

// A "png" resource read by path, not kept by the picture cache once no view holds it.
inline kit::ImagePtr pictureByPath(const std::string& name) { return kit::sharedResourcePicture(name); }

// An empty view with a clear background, for a screen whose content comes later: the screen
// behind it shows through.
inline kit::ViewPtr makeClearView(const kit::Rect& frame = {0, 0, 1024, 627}) {
    auto v = kit::View::make(frame);
    v->setBackgroundColor(kit::Color::clear());
    return v;
}

// Runs the changes, inside one view animation of `duration` seconds when asked to.
template <class Changes>
void animateIf(bool animated, double duration, Changes changes) {
    if (!animated) {
        changes();
        return;
    }
    kit::View::beginAnimations();
    kit::View::setAnimationDuration(duration);
    changes();
    kit::View::commitAnimations();
}
