#pragma once
// The control bar at the bottom of the full-screen player: elapsed and remaining time with a
// progress slider, previous, play/pause and next, the four play-mode segments and the system
// volume. A reduced twin of the docked panel's controls (the same code drives both): no names,
// picture, lyric, small buttons or dedication poll, and a chosen play mode shows no tip. The
// full-screen container makes one each time it opens and forwards its appear and rotation
// calls. Main thread only.
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "playerui/PlayerControls.h"

class FullPanelViewController : public PlayerControlsViewController {
public:
    FullPanelViewController();
    ~FullPanelViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return 30; }
    // Lays out when no layout was made yet or the orientation class changes; then the radio rule.
    void reLayout(int orientation, double duration);

    // The shared choice, without a tip.
    void onModelChanged(CustomSegmentedControl* control) { choosePlayMode(control); }
    // The heart beat: unless the slider is held, the time texts and the slider follow the engine.
    void onUpdateCurrentTime() { refreshProgress(); }
    void handle_SP_PlaybackStateChanged() { showPlaybackState(); }
    // The radio rule; it fills no song information.
    void handlePlayListChanged() { applyRadioRule(); }
    void registerNotifications();
    void removeNotifications();

private:
    int orientation_ = 0;
    std::vector<kit::Observation> observations_;
};
