/*
 * Wraps the picker page in a navigation stack, fits the stack's view to the orientation and
 * carries the page's result out. A page of the picker's own type is given a link back to the
 * stack, through which it reports its songs; the stack then returns to its root, dismisses itself
 * and calls the delegate last.
 */
#include "library/LirvoPickerNavController.h"

#include "kit/ui/Window.h"
#include "library/LirvoPickerTableController.h"

using namespace kit;

std::shared_ptr<LirvoPickerNavController> LirvoPickerNavController::initWithRootViewController(const ViewControllerPtr& page) {
    auto nav = std::make_shared<LirvoPickerNavController>();
    // The page draws its own title bar.
    nav->setNavigationBarHidden(true);
    nav->setRootViewController(page);
    if (auto picker = std::dynamic_pointer_cast<LirvoPickerTableController>(page)) picker->setParent(nav);
    return nav;
}

void LirvoPickerNavController::loadView() {
    NavigationController::loadView();
    reLayout(Display::shared().statusBarOrientation());
}

void LirvoPickerNavController::viewWillAppear(bool animated) {
    reLayout(Display::shared().statusBarOrientation());
    NavigationController::viewWillAppear(animated);
}

void LirvoPickerNavController::willRotateToInterfaceOrientation(int o, double duration) {
    reLayout(o);
    if (auto top = topViewController()) top->willRotateToInterfaceOrientation(o, duration);
}

void LirvoPickerNavController::reLayout(int o) {
    // The frame changes just when the turn crosses between portrait and landscape; a turn from one
    // landscape side to the other merely updates the stored orientation.
    if (orientation::changesClass(_orientation, o) && isViewLoaded())
        view()->setFrame(orientation::isPortrait(o) ? Rect{0, 0, 768, 1004} : Rect{0, 0, 1024, 748});
    _orientation = o;
}

void LirvoPickerNavController::selectedMedia(const std::vector<IPodMusicInfoItemPtr>& songs, const std::string& name,
                                             bool) {
    // Dismissing may release the last outside reference to the stack, and the delegate is still to
    // be called after it.
    auto keep = std::static_pointer_cast<LirvoPickerNavController>(selfPtr());
    if (!viewControllers().empty()) popToViewController(viewControllers().front().get(), false);
    dismissViewControllerAnimated(true);
    // The delegate gets a copy, independent of the caller's array.
    if (auto d = pickerDelegate_.lock()) d->didFinishPickingMediaWithInfo(std::vector<IPodMusicInfoItemPtr>(songs), name);
}

void LirvoPickerNavController::cancelMediaPicker() {
    if (auto d = pickerDelegate_.lock()) d->lirvoPickerNavControllerDidCancel(this);
}

void LirvoPickerNavController::forceClose() {
    auto keep = std::static_pointer_cast<LirvoPickerNavController>(selfPtr());
    if (!viewControllers().empty()) popToViewController(viewControllers().front().get(), false);
    // May be called while the picker isn't on screen, hence the check.
    if (presentingViewController()) dismissViewControllerAnimated(false);
}
