#pragma once
// The container of the dedication flow, presented as a form sheet with its navigation bar shown:
// the buddy list at the bottom, the message page pushed above it for a chosen buddy; closing it
// ends the flow. Main thread.
#include <memory>

#include "account/DemandSongVCDelegate.h"
#include "kit/ui/ViewController.h"

// Nothing in the system sets or reads the container's delegate.
class DemandSongNCDelegate {
public:
    virtual ~DemandSongNCDelegate() = default;
};

class DemandSongNC : public kit::NavigationController, public DemandSongVCDelegate {
public:
    // The flow for a song: the buddy list as root, the bar shown, form-sheet presentation, the
    // container as the list's parent.
    static std::shared_ptr<DemandSongNC> createForMedia(const LvMediaInfoPtr& media);

    void demandBuddyDidFinishWithBuddy(const KivoBuddyPtr& buddy, const LvMediaInfoPtr& media) override;
    void demandSongPopup() override;
    void demandSongDidCancel() override { close(); }
    void close();

    std::shared_ptr<DemandSongNCDelegate> dsDelegate() const { return _dsDelegate.lock(); }
    void setDsDelegate(std::weak_ptr<DemandSongNCDelegate> d) { _dsDelegate = std::move(d); }

private:
    std::weak_ptr<DemandSongNCDelegate> _dsDelegate;
};
