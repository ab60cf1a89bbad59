#pragma once
// The dedication flow on a screen: a presenting controller as the window's root, the flow opened
// for a song, and helpers that post the manager's answers (groups, a group's buddies, the recent
// buddies, the dedications left) and the face pictures, as the request layer would.
#include <string>
#include <vector>

#include "Utils/Parser/CCmdHeaderIcon.h"
#include "account/DedicationFixture.h"
#include "account/DemandBuddysVC.h"
#include "account/DemandSongNC.h"
#include "account/DemandSongVC.h"
#include "account/KvBuddyCell.h"
#include "kit/ui/Button.h"
#include "protocol/CActionAlbumImage.h"
#include "shell/RootViewController.h"
#include "shell/ToastView.h"

class BuddyListTest : public DedicationTest {
protected:
    void SetUp() override {
        DedicationTest::SetUp();
        user = logIn("10001");
        presenter = std::make_shared<kit::ViewController>();
        presenter->view()->setBackgroundColor(kit::Color::white());
        // The presenter's view takes the plain root's place.
        root->removeFromSuperview();
        window->setRootViewController(presenter);
        driver.settle();
    }
    void TearDown() override {
        // The screens go before the managers they unregister from are reset.
        presenter->dismissViewControllerAnimated(false);
        list.reset();
        flow.reset();
        kit::NavigationBar::setDrawHook({});
        DedicationTest::TearDown();
    }
    static LvMediaInfoPtr song() {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicId("9");
        s->setSongName("月亮代表我的心");
        return s;
    }
    // Opens the flow (its list asks for the groups as it appears).
    void open() {
        flow = DemandSongNC::createForMedia(song());
        presenter->presentViewController(flow, false);
        driver.settle();
        list = std::dynamic_pointer_cast<DemandBuddysVC>(flow->viewControllers().front());
    }
    // A messenger group with `n` buddies numbered from `first` ("好友<number>", account <number>).
    static KivoGroupPtr group(const std::string& id, const std::string& name, int n = 0, int first = 20001) {
        auto g = std::make_shared<KivoGroup>();
        g->setGroupId(id);
        g->setGroupName(name);
        for (int i = 0; i < n; ++i) {
            auto b = std::make_shared<KivoBuddy>();
            b->setKivoNum(std::to_string(first + i));
            b->setKivoName("好友" + std::to_string(first + i));
            b->setFaceUrl("http://127.0.0.1:9/face/" + std::to_string(first + i) + ".png");
            g->addBuddy(b);
        }
        return g;
    }
    static void answerGroups(std::vector<KivoGroupPtr> groups, bool hasSend, int32_t state = 0) {
        auto info = orderAnswer(7, state);
        if (!groups.empty()) info->addGroups(std::move(groups));
        info->setHasSend(hasSend);
        postOrderAnswer(86, info);
    }
    static void answerBuddies(const KivoGroupPtr& g, int32_t state = 0) {
        auto info = orderAnswer(5, state);
        info->setGroup(g);
        postOrderAnswer(84, info);
    }
    static void answerRecent(const KivoGroupPtr& g) {
        auto info = orderAnswer(6);
        info->setGroup(g);
        postOrderAnswer(85, info);
    }
    static void answerLeft(int32_t count) {
        auto info = orderAnswer(8);
        info->setAvaliableCount(count);
        postOrderAnswer(87, info);
    }
    // A face picture for an account, answered to the list (code 8), or a failure code without one.
    void answerFace(const std::string& account, int32_t code = 8) {
        CCmdHeaderIcon holder;
        auto picture = kit::Image::named("no_artwork.png");
        holder.setPicture(std::make_shared<kit::ImageData>(picture ? picture->data() : kit::ImageData{}));
        holder.setAccount(account);
        auto env = std::make_shared<MsgResponseData>(CActionHeaderIcon::kCmdType, code, list,
                                                     code == 8 ? &holder : nullptr);
        kit::NotificationCenter::defaultCenter().post(kIconNotification, env);
    }
    // Face-picture requests sent so far.
    static size_t facesAsked() {
        size_t n = 0;
        for (const auto& a : LvFacade::SharedInstance().messages()) n += dynamic_cast<CActionHeaderIcon*>(a.get()) != nullptr;
        return n;
    }
    bool tapHeader(int section) { return driver.tap(list->sectionInfoArray().at(section)->headerView()); }
    // What the rows of a section show, top first.
    std::vector<std::string> rows(int section) const {
        std::vector<std::string> out;
        auto* table = list->buddyTableView();
        for (int r = 0; r < table->numberOfRowsInSection(section); ++r)
            if (auto cell = table->cellForRowAtIndexPath({section, r})) {
                if (auto* b = dynamic_cast<KvBuddyCell*>(cell.get())) out.push_back(b->buddyView()->visibleText());
                else if (auto* l = dynamic_cast<KvLoadingCell*>(cell.get())) out.push_back("~" + l->loadingView()->visibleText());
            }
        return out;
    }
    std::vector<std::string> headers() const {
        std::vector<std::string> out;
        for (const auto& s : list->sectionInfoArray())
            out.push_back(s->headerView() ? s->headerView()->titleLabel()->text() : "?");
        return out;
    }
    // The toast shown inside the list's view, when there is one.
    ToastView* toast() const {
        for (const auto& v : list->view()->subviews())
            if (auto* t = dynamic_cast<ToastView*>(v.get())) return t;
        return nullptr;
    }

    UserPtr user;
    std::shared_ptr<kit::ViewController> presenter;
    std::shared_ptr<DemandSongNC> flow;
    std::shared_ptr<DemandBuddysVC> list;
};
