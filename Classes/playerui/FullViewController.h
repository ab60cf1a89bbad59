#pragma once
// The full-screen player: the container the root stack shows above the main screen while the
// user looks at the song now playing. It hosts the upper part (cover, names, buttons, lyric),
// the control bar and, when the list was a radio channel at its making, the channel dial; it adds
// the back button and the lyric-search button. A new one is made each time the screen opens, so
// nothing of an earlier opening carries over. It forwards its appear and rotation calls to the
// parts it hosts. Main thread only.
#include <memory>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"
#include "shell/KivoLoginAlertView.h"
#include "shell/LvGlobalDlg.h"

class FullMainViewController;
class FullPanelViewController;
class CycleViewController;

class FullViewController : public kit::ViewController, public LvGlobalDlgDelegate, public KivoLoginAlertViewDelegate {
public:
    static constexpr int kViewTag = 2004;
    static constexpr int kBackgroundTag = 100060;

    FullViewController();
    ~FullViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override { return 30; }
    // Lays out the container's own views when no layout was made yet or the orientation class changes.
    void reLayout(int orientation, double duration);

    void onBack(kit::Button*);
    void searchLyric(kit::Button*) { searchLyricByUser(); }
    // Opens the lyric-search dialog pre-filled with the playing song; nothing while no player has
    // been set up or the region is refused.
    void searchLyricByUser();
    void requestLyricByUser(const std::string& song, const std::string& singer);
    // The lyric-search dialog, and the custom alert's song-and-singer variant (nothing opens it
    // from this screen): OK asks for the lyric by the dialog's words; every button closes it.
    bool leftBtnPressed(LvGlobalDlg* dialog) override { return answerLyricSearch(dialog, true); }
    bool rightBtnPressed(LvGlobalDlg* dialog) override { return answerLyricSearch(dialog, false); }
    bool centerBtnPressed(LvGlobalDlg* dialog) override { return answerLyricSearch(dialog, false); }
    bool leftBtnPressedInAlertView(KivoLoginAlertView* alert) override { return answerLyricSearch(alert, true); }
    bool rightBtnPressedInAlertView(KivoLoginAlertView* alert) override { return answerLyricSearch(alert, false); }
    bool centerBtnPressedInAlertView(KivoLoginAlertView* alert) override { return answerLyricSearch(alert, false); }

    FullMainViewController* mainViewController() const { return mainViewController_.get(); }
    FullPanelViewController* panelViewController() const { return panelViewController_.get(); }
    CycleViewController* cycleViewController() const { return cycleViewController_.get(); }
    kit::Button* backButton() const { return backButton_.lock().get(); }
    kit::Button* searchLyricBtn() const { return searchLyricBtn_.get(); }

private:
    bool answerLyricSearch(VariantDialog* dialog, bool ok);

    std::shared_ptr<FullMainViewController> mainViewController_;
    std::shared_ptr<FullPanelViewController> panelViewController_;
    std::shared_ptr<CycleViewController> cycleViewController_;
    // Held by the view tree only.
    std::weak_ptr<kit::Button> backButton_;
    kit::ButtonPtr searchLyricBtn_;
    int orientation_ = 0;
    kit::Observation searchObservation_;
};
