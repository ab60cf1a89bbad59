#pragma once
// The song picker's container: a navigation stack with its bar hidden, presented modally over
// the whole interface, that hands the picker's result to its delegate. The delegate is not kept
// alive: once it is gone the result goes nowhere. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ViewController.h"
#include "player/IPodMusicInfoItem.h"

class LirvoPickerNavController;

class ELirvoPickerNavControllerDelegate {
public:
    virtual ~ELirvoPickerNavControllerDelegate() = default;
    // The songs picked for the list of that name (an empty array when none was).
    virtual void didFinishPickingMediaWithInfo(const std::vector<IPodMusicInfoItemPtr>& picked,
                                               const std::string& key) = 0;
    virtual void lirvoPickerNavControllerDidCancel(LirvoPickerNavController*) {}
    // Declared by the picker's protocol; nothing sends it.
    virtual void didCancel() {}
};

class LirvoPickerNavController : public kit::NavigationController {
public:
    // The page becomes the stack's root and learns its container.
    static std::shared_ptr<LirvoPickerNavController> initWithRootViewController(const kit::ViewControllerPtr& page);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void reLayout(int orientation);

    std::weak_ptr<ELirvoPickerNavControllerDelegate> pickerDelegate() const { return pickerDelegate_; }
    void setPickerDelegate(std::weak_ptr<ELirvoPickerNavControllerDelegate> d) { pickerDelegate_ = std::move(d); }

    // The page's result: back to the page, the picker goes away (animated) and the delegate hears
    // of the songs; the flag is not read.
    void selectedMedia(const std::vector<IPodMusicInfoItemPtr>& songs, const std::string& name, bool animated);
    // Tells the delegate the picker was cancelled; no control of the picker calls it.
    void cancelMediaPicker();
    // Back to the page and away, both at once.
    void forceClose();

private:
    std::weak_ptr<ELirvoPickerNavControllerDelegate> pickerDelegate_;
    int _orientation = 0;
};
