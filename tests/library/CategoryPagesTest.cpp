// The local-music tab's singer and album pages over a music folder of tagged tones: the tiles in
// index order, the rows per orientation, the build's copy of the grouping, the play mark (heard
// through the capture sink), the song page a tile opens, and the covers looked up at the local
// service by the names of each key's first song.
#include <gtest/gtest.h>

#include <set>

#include "LvUtils/LvUtilMediaListConvert.h"
#include "Utils/Parser/Base64.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/AudioOutput.h"
#include "kit/net/Reachability.h"
#include "protocol/CActionAlbumImage.h"
#include "protocol/CSessionMgr.h"
#include "protocol/MsgResponseData.h"
#include "protocol/ProtocolSettings.h"
#include "support/AudioTestFiles.h"
#include "support/ServiceFixture.h"
#include "LibraryFixture.h"

using namespace kit;

// Drives the singer page as segment 1 and the album page as segment 2. A test writes its tagged
// files first, then calls launchAndScan, and only then shows a segment, because the pages are
// built from the scanned grouping.
class CategoryPagesTest : public LibraryTest {
protected:
    // The service is shared between tests, so requests still held are released and the faults
    // removed before the base fixture is taken down; otherwise they would carry over into the next
    // test.
    void TearDown() override {
        auto& svc = lirvo::test::testService();
        svc.releaseStalls();
        svc.clearFaults();
        LibraryTest::TearDown();
    }
    // A tone of `seconds` tagged with the names.
    void song(const std::string& file, const std::string& title, const std::string& singer, const std::string& album,
              int seconds = 1) {
        testlib::writeMp3(music / file, seconds, libtest::tags(title, singer, album));
    }
    // Sets the index and calls the action by hand, as a tap on the control would. It does not wait
    // for the page's build, which lets a test act while the build is still under way.
    void select(int segment) {
        auto* control = tab()->iSongCategoryNaviPanel().get();
        control->setSelectedSegmentIndex(segment);
        tab()->onSongCategoryNaviAction(control);
    }
    // Shows the segment's page, built.
    LocalCategoryVC& show(int segment) {
        select(segment);
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and this
        // function has to return a reference.
        EXPECT_TRUE(tab()->joinPageBuildsForTesting());
        driver.settle();
        return page(segment);
    }
    // Any segment other than 1 gives the album page. The cast gives both branches the common base
    // type, which the conditional operator needs.
    LocalCategoryVC& page(int segment) const {
        return segment == 1 ? static_cast<LocalCategoryVC&>(*tab()->singerCategoryVC()) : *tab()->albumCategoryVC();
    }
    // Keeps the tiles' order, so comparing the result with a list checks the sorting as well as
    // the names.
    static std::vector<std::string> captions(const LocalCategoryVC& p) {
        std::vector<std::string> out;
        for (const auto& t : p.itemsArray()) out.push_back(t->line1String());
        return out;
    }
    // Looks a tile up by its key and not by its caption, since two albums may share a caption.
    // Gives null when there is no such tile.
    static KvFolderPtr tileOf(const LocalCategoryVC& p, const std::string& key) {
        for (const auto& t : p.itemsArray())
            if (t->identification() == key) return t;
        return nullptr;
    }
    // The tile view showing the model, in a row in sight.
    static std::shared_ptr<KvFolderCellView> viewOf(const LocalCategoryVC& p, const KvFolderPtr& tile) {
        // Only visible rows are searched and hidden tile views are passed over, so a tile scrolled
        // out of sight gives null and cannot be tapped.
        for (const auto& row : p.visibleRows())
            for (const auto& v : row->folderViews())
                if (!v->isHidden() && v->folder() == tile) return v;
        return nullptr;
    }
    // Taps the point (148, 147) of the tile view, where the play button lies, while pressCover
    // uses (90, 80) on the cover. A failed assertion here leaves only the helper; the calling test
    // goes on.
    void pressPlay(const LocalCategoryVC& p, const std::string& key) {
        auto v = viewOf(p, tileOf(p, key));
        ASSERT_TRUE(v) << key;
        driver.tapAt(v->convertPointTo({148, 147}, nullptr));
        driver.settle();
    }
    void pressCover(const LocalCategoryVC& p, const std::string& key) {
        auto v = viewOf(p, tileOf(p, key));
        ASSERT_TRUE(v) << key;
        driver.tapAt(v->convertPointTo({90, 80}, nullptr));
        driver.settle();
    }
};

TEST_F(CategoryPagesTest, TilesStandInIndexOrderOnePerKeyWithTheAlbumsNameAsCaption) {
    // Seven files make six singers, as Beyond has two songs, and six albums, as Greatest counts
    // once for each of its two singers. The set also has an empty singer, an empty album and an
    // album name that contains the key separator itself.
    song("a.mp3", "One", "Zoe", "Greatest");
    song("b.mp3", "Two", "Beyond", "海阔天空");
    song("c.mp3", "Three", "Beyond", "海阔天空");
    song("d.mp3", "Four", "周杰伦", "Greatest");
    song("e.mp3", "Five", "蔡依林", "");
    song("f.mp3", "Six", "1TYM", "Album+_+Two");
    song("g.mp3", "Seven", "", "Zero");
    launchAndScan();
    auto& singers = show(1);
    // Chinese names stand among the Latin ones by their pinyin: "zhou" before "zoe".
    EXPECT_EQ(captions(singers), (std::vector<std::string>{"Beyond", "蔡依林", "未知歌手", "周杰伦", "Zoe", "1TYM"}));
    std::vector<int32_t> sections;
    for (const auto& t : singers.itemsArray()) sections.push_back(t->sectionNum());
    // Sections are letters counted from zero, so B is 1 and C is 2. 未知歌手 is filed by its pinyin
    // under W, 22, and a name starting with a digit goes to 26, after Z.
    EXPECT_EQ(sections, (std::vector<int32_t>{1, 2, 22, 25, 25, 26}));
    auto beyond = tileOf(singers, "Beyond");
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->line2String(), "2首歌曲");
    EXPECT_EQ(beyond->itemCount(), 2);
    EXPECT_EQ(beyond->itemType(), 4);
    EXPECT_TRUE(beyond->isShowSelected());
    EXPECT_FALSE(beyond->iconImage());

    // Two albums of one name by two singers are two tiles; the caption ends at the first "+_+".
    auto& albums = show(2);
    // The same pinyin rule places 海阔天空 under H, between Greatest and 未知专辑, which is under W.
    EXPECT_EQ(captions(albums), (std::vector<std::string>{"Album", "Greatest", "Greatest", "海阔天空", "未知专辑", "Zero"}));
    EXPECT_NE(tileOf(albums, "Greatest+_+Zoe"), nullptr);
    EXPECT_NE(tileOf(albums, "Greatest+_+周杰伦"), nullptr);
    EXPECT_EQ(tileOf(albums, "海阔天空+_+Beyond")->line2String(), "2首歌曲");
    // The key is the album, the separator and the singer, so this one holds the separator twice.
    // The tile keeps the whole key for lookups and cuts only the caption.
    EXPECT_EQ(tileOf(albums, "Album+_+Two+_+1TYM")->line1String(), "Album");
    for (const auto& t : albums.itemsArray()) EXPECT_EQ(t->itemType(), 5);

    // A key without a name is filed under "#", after every letter.
    SingerCategoryVC unnamed;
    // Feeds a grouping straight into a page of its own, without library or tab; takeBuiltTiles
    // then waits for nothing else and hands the built tiles to the page.
    unnamed.loadSingerData({{"", {}}, {"Moon", {}}, {"1999", {}}});
    unnamed.takeBuiltTiles();
    EXPECT_EQ(captions(unnamed), (std::vector<std::string>{"Moon", "", "1999"}));
    EXPECT_EQ(unnamed.itemsArray()[1]->sectionNum(), 26);
}

TEST_F(CategoryPagesTest, EightAlbumsMakeTwoRowsEitherWayAndNineThreeUpright) {
    for (int i = 0; i < 9; ++i) song("s" + std::to_string(i) + ".mp3", "Song", "Adele", "Album " + std::to_string(i));
    launchAndScan();
    auto& albums = show(2);
    ASSERT_EQ(albums.itemsArray().size(), 9u);
    // Rows are the tiles divided by the tiles per line, rounded up: nine make 2 rows of five in
    // landscape and 3 rows of four in portrait.
    auto rows = [&] { return albums.numberOfRowsInSection(albums.contentTable(), 0); };
    EXPECT_EQ(albums.itemCountPerLine(), 5);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(albums.view()->frame(), (Rect{0, 40, 1024, 506}));
    // The table is inset equally on both sides: 1024 - 2 * 18 = 988 here, and 768 - 2 * 12 = 744
    // upright.
    EXPECT_EQ(albums.contentTable()->frame(), (Rect{18, 0, 988, 506}));
    driver.turn(orientation::Portrait);
    driver.settle();
    EXPECT_EQ(albums.itemCountPerLine(), 4);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(albums.view()->frame(), (Rect{0, 40, 768, 766}));
    EXPECT_EQ(albums.contentTable()->frame(), (Rect{12, 0, 744, 766}));
    // The second row of four, and the ninth tile alone in the third.
    auto shown = albums.visibleRows();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2]->getFolderArray().size(), 1u);

    // One album less: two rows upright too.
    std::filesystem::remove(music / "s8.mp3");
    // Removing the file is not enough: the index learns of it only through a new sync, and the
    // page only through the build that show starts afterwards.
    LvIPodMediaMgr::shareLvIPodMediaMgr()->synciPodLibrary();
    finishScan();
    auto& again = show(2);
    ASSERT_EQ(again.itemsArray().size(), 8u);
    EXPECT_EQ(again.numberOfRowsInSection(nullptr, 0), 2);
    driver.turn(orientation::LandscapeLeft);
    driver.settle();
    EXPECT_EQ(again.numberOfRowsInSection(nullptr, 0), 2);
    // Eight tiles at five per line leave 8 - 5 = 3 in the last row.
    EXPECT_EQ(again.visibleRows().back()->getFolderArray().size(), 3u);
}

TEST_F(CategoryPagesTest, TheBuildReadsTheCopyTakenBeforeItAndTheEmptyGroupingKeepsTheTiles) {
    song("a.mp3", "One", "Adele", "A");
    song("b.mp3", "Two", "Beyond", "B");
    launchAndScan();
    auto library = LvIPodMediaMgr::shareLvIPodMediaMgr();
    // Only selects, without joining, so that the change to the library below falls between the
    // start of the build and the taking of its tiles.
    select(1);
    // The grouping changes while the build runs (a finished download joins it): the build does
    // not see it.
    library->addDLMusic(downloadTask("701", "Fetched", DownloadTask::kFinished));
    // Shows that the live grouping already has the third singer, so the two captions checked below
    // can only come from the earlier copy.
    ASSERT_EQ(library->iPodMusicSingerDict().size(), 3u);
    ASSERT_TRUE(tab()->joinPageBuildsForTesting());
    driver.settle();
    auto& singers = page(1);
    EXPECT_EQ(captions(singers), (std::vector<std::string>{"Adele", "Beyond"}));
    EXPECT_FALSE(singers.view()->isHidden());
    EXPECT_EQ(singers.visibleRows().size(), 1u);

    // An empty grouping builds nothing: the page keeps its tiles.
    singers.loadData({});
    // Even when asked to take tiles, the page has none to take and must not clear what it shows.
    singers.takeBuiltTiles();
    EXPECT_EQ(captions(singers), (std::vector<std::string>{"Adele", "Beyond"}));

    // A build that ends while another segment shows: tiles taken, page hidden, no appearance (so
    // no playing mark computed).
    const auto played = LvUtilMediaListConvert::getLvMediaInfoArrayWithIPodArray(library->iPodMusicArray());
    ASSERT_TRUE(played);
    // Gives the engine an album list, type 5 titled B, so that the tile for B has a reason to be
    // marked as soon as the page works out its marks.
    LvPlayEngine::sharePlayEngine()->setPlayList(*played, 5, std::string("B"), std::string("103"));
    // Leaves the album segment before its build has been joined, so the tiles arrive while another
    // segment is selected.
    select(2);
    select(0);
    ASSERT_TRUE(tab()->joinPageBuildsForTesting());
    driver.settle();
    auto& albums = page(2);
    // This build started after the download joined the library, so its copy includes Fetched.
    EXPECT_EQ(captions(albums), (std::vector<std::string>{"A", "B", "Fetched"}));
    EXPECT_TRUE(albums.view()->isHidden());
    EXPECT_FALSE(tileOf(albums, "B+_+Beyond")->isSelected());
    select(2);
    // The mark is worked out on appearance, not when tiles are taken; the same tile was unmarked a
    // moment ago with the same list in the engine.
    albums.viewWillAppear(false);
    EXPECT_TRUE(tileOf(albums, "B+_+Beyond")->isSelected());
}

TEST_F(CategoryPagesTest, PlayButtonsPlayTheKeysSongsFromTheFirstAndMarkOnlyThatTile) {
    song("a.mp3", "Apple", "Adele", "Hello");
    song("b.mp3", "Blue", "Adele", "Hello");
    song("c.mp3", "Cloud", "Adele", "21");
    song("d.mp3", "稻香", "周杰伦", "Hello Again");
    launchAndScan();
    auto engine = LvPlayEngine::sharePlayEngine();
    // The device songs' tile lit first.
    ASSERT_TRUE(driver.tap(tile("本地歌曲")->iPlayBtn()->self()));
    // Makes sure the list tile is lit to begin with; otherwise finding it dark after the first
    // press would prove nothing.
    ASSERT_TRUE(tile("本地歌曲")->iPlayBtnHL());

    struct Case {
        int segment;
        const char* key;
        int32_t type;
        const char* title;
        const char* id;
        std::vector<std::string> songs;
    };
    // The singer's list runs across both albums, so it has Cloud from 21; the album's list stops
    // at the two songs of Hello. The title handed to the engine is the caption, not the key, so
    // the second case expects Hello.
    for (const Case& c : {Case{1, "Adele", 4, "Adele", "102", {"Apple", "Blue", "Cloud"}},
                          Case{2, "Hello+_+Adele", 5, "Hello", "103", {"Apple", "Blue"}}}) {
        auto& p = show(c.segment);
        pressPlay(p, c.key);
        EXPECT_EQ(engine->playListType(), c.type) << c.key;
        EXPECT_EQ(engine->getListTitle(), std::optional<std::string>(c.title));
        EXPECT_EQ(engine->getListFolderID(), std::optional<std::string>(c.id));
        std::vector<std::string> names;
        for (const auto& s : engine->getPlayMusicInfoList()) names.push_back(s->songName());
        EXPECT_EQ(names, c.songs);
        ASSERT_TRUE(engine->getPlayItem());
        EXPECT_EQ(engine->getPlayItem()->songName(), c.songs[0]);
        // Compares each tile's mark with whether it is the pressed one, so a missing mark and a
        // stray one both fail.
        for (const auto& t : p.itemsArray()) EXPECT_EQ(t->isSelected(), t->identification() == c.key) << t->identification();
        // Play_Not_FolderNotification: the list tile goes dark.
        EXPECT_FALSE(tile("本地歌曲")->iPlayBtnHL());
    }
    // The singer page, appearing again, loses its mark: another list plays.
    auto& singers = page(1);
    // The last round started an album list, so the singer tile no longer matches what plays. The
    // page finds that out when it appears again.
    singers.viewWillAppear(false);
    EXPECT_FALSE(tileOf(singers, "Adele")->isSelected());
}

TEST_F(CategoryPagesTest, ATileOpensItsSongPageOnceUntilThatPageCloses) {
    // Both songs share the album name, so on the album page the two tiles have one caption and
    // only their keys tell them apart.
    song("a.mp3", "Apple", "Adele", "Hello");
    song("b.mp3", "稻香", "周杰伦", "Hello");
    launchAndScan();
    for (int segment : {1, 2}) {
        auto& p = show(segment);
        const std::string key = segment == 1 ? "Adele" : "Hello+_+Adele";
        const std::string other = segment == 1 ? "周杰伦" : "Hello+_+周杰伦";
        pressCover(p, key);
        driver.advance(1);
        auto songPage = p.mediaDetailVC();
        ASSERT_TRUE(songPage) << segment;
        EXPECT_TRUE(p.isHasOpenPage());
        EXPECT_EQ(songPage->listType(), segment == 1 ? 4 : 5);
        EXPECT_EQ(songPage->kvfolder(), tileOf(p, key));
        // A second tap while it is open does nothing.
        p.handleFolderOpened(tileOf(p, other));
        // Compares pointers: the page must still be the very object opened first, still bound to
        // the first tile.
        EXPECT_EQ(p.mediaDetailVC(), songPage);
        EXPECT_EQ(songPage->kvfolder(), tileOf(p, key));
        // Another page's end is not this one's.
        p.onExitRotate3dAnimationEnd(std::make_shared<MediaDetailViewController>());
        // The end of an animation counts only when it names the page that is open; accepting any
        // page here would let a second one open over the first.
        EXPECT_TRUE(p.isHasOpenPage());
        // Closing runs on the manual clock, so the clock is advanced before the page is expected
        // to be gone.
        songPage->onClose();
        driver.advance(1);
        EXPECT_FALSE(p.isHasOpenPage());
        EXPECT_FALSE(p.mediaDetailVC());
        driver.settle();
    }
}

TEST_F(CategoryPagesTest, ASingerTilesPlayButtonPlaysThatSingersFirstFile) {
    // The first file lasts 2 seconds so that 1.5 seconds of progress can be reached inside it. The
    // files differ in length, and Cloud belongs to another singer.
    song("a.mp3", "Apple", "Adele", "X", 2);
    song("b.mp3", "Blue", "Adele", "X", 3);
    song("c.mp3", "Cloud", "Beyond", "Y", 1);
    AudioOutput::shared().resetForTesting();
    // The capture takes the place of the output before anything is launched, so that the first
    // stream it holds belongs to the song started by the press.
    auto capture = AudioOutput::shared().useCapture({}, false);
    launchAndScan();
    auto& singers = show(1);
    pressPlay(singers, "Adele");
    auto engine = LvPlayEngine::sharePlayEngine();
    ASSERT_TRUE(engine->getPlayItem());
    ASSERT_TRUE(testlib::playUntil([&] { return !capture->queueStreams().empty() && engine->progressTime() >= 1.5; }, 10));
    // Playback is stopped before the captured streams are read and compared.
    engine->stop();
    auto streams = capture->queueStreams();
    ASSERT_GE(streams.size(), 1u);
    auto direct = testaudio::decodeDirect((music / "a.mp3").string());
    EXPECT_EQ(long(streams[0].sampleRate), direct.rate);
    EXPECT_EQ(int(streams[0].channels), direct.channels);
    // What was queued so far is the start of the file, sample for sample.
    ASSERT_GT(streams[0].samples.size(), size_t(direct.rate));
    // This form of std::equal does not check the end of its second range, so the capture must not
    // be longer than the direct decode. The lower bound above keeps the comparison from passing on
    // a nearly empty capture.
    ASSERT_LE(streams[0].samples.size(), direct.samples.size());
    EXPECT_TRUE(std::equal(streams[0].samples.begin(), streams[0].samples.end(), direct.samples.begin()));
    AudioOutput::shared().resetForTesting();
}

// ---- Covers ----

class CategoryCoversTest : public CategoryPagesTest {
protected:
    // The session's picture host is the local service, which answers lookups by names.
    void openSession() {
        auto& svc = lirvo::test::testService();
        // The network kind and the root address are set before the session is reset and checked,
        // so that the check goes to the local service.
        ReachabilityMonitor::setOverride(NetworkKind::WiFi);
        ProtocolSettings::setRootAddress(svc.baseUrl() + "/");
        CSessionMgr::resetForTesting();
        struct Waiter : MCheckSession {
            // -1 stands for no answer yet, which lets the wait below tell a pending check from one
            // that ended with another flag; 1 is the flag the tests need.
            int flag = -1;
            void ResponseCallBack(unsigned f) override { flag = int(f); }
        };
        auto waiter = std::make_shared<Waiter>();
        CSessionMgr::SharedInstance().CheckSession(waiter);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return waiter->flag != -1; }, 20));
        ASSERT_EQ(waiter->flag, 1);
        // The session's own requests are dropped from the log, leaving only what the pages ask
        // for.
        svc.clearLog();
    }
    // The singers named in the service's picture lookups, in order.
    static std::vector<std::string> lookedUpSingers() {
        std::vector<std::string> out;
        const std::string cid = "<cid>" + std::to_string(CActionAlbumImage::kLookupCid) + "</cid>";
        for (const auto& r : lirvo::test::testService().requestsTo("/")) {
            // Other commands are posted to the same path, so only bodies with the cover lookup's
            // cid count. The singer is base64 text inside its tag, and 8 is the length of the
            // opening tag.
            if (r.body.find(cid) == std::string::npos) continue;
            const auto from = r.body.find("<singer>") + 8;
            out.push_back(base64DecodeString(r.body.substr(from, r.body.find("</singer>") - from)));
        }
        return out;
    }
    bool waitFor(const std::function<bool()>& done) {
        // The outcome is kept first, so the driver settles whether the condition came true or the
        // 20 seconds ran out.
        const bool ok = RunLoop::main().runUntil(done, 20);
        driver.settle();
        return ok;
    }
    // Two files tagged with catalogue songs, one with names the catalogue lacks.
    void writeTaggedSongs() {
        const auto& songs = lirvo::test::testCatalogue()["songs"];
        // Takes catalogue songs 0 and 7 and remembers their singers in that order, for the tests
        // to look up their tiles.
        for (int i = 0; i < 2; ++i) {
            const auto& s = songs[size_t(i * 7)];
            song("c" + std::to_string(i) + ".mp3", s["name"], s["singer"], s["album"]);
            catalogued.push_back(s["singer"]);
        }
        song("u.mp3", "无人知晓", "无名歌手", "无名专辑");
    }
    std::vector<std::string> catalogued;
};

TEST_F(CategoryCoversTest, OnlyTilesInSightWithoutACoverAreLookedUpByTheirFirstSongsNames) {
    writeTaggedSongs();
    // Two songs by one singer would share a tile, and the counts of three tiles and two covers
    // below would not hold.
    ASSERT_NE(catalogued[0], catalogued[1]);
    launchAndScan();
    openSession();
    auto& singers = show(1);
    ASSERT_EQ(singers.itemsArray().size(), 3u);
    // Covers are not asked for as soon as the page shows but after this delay, which passes only
    // when the manual clock is moved.
    driver.advance(LocalCategoryVC::kCoverDelay);
    ASSERT_TRUE(waitFor([&] { return singers.imageLimitArray().size() == 2; }));
    // Two covers on the page do not mean that the third lookup has ended, so the queue is waited
    // for before the log is read.
    ASSERT_TRUE(singers.queue()->waitUntilAllOperationsAreFinished(20));
    driver.settle();
    auto asked = lookedUpSingers();
    // Compared as a multiset because the lookups may reach the service in any order, while a
    // singer asked for twice would still show.
    EXPECT_EQ(std::multiset<std::string>(asked.begin(), asked.end()),
              (std::multiset<std::string>{catalogued[0], catalogued[1], "无名歌手"}));
    for (const auto& name : catalogued) {
        auto t = tileOf(singers, name);
        ASSERT_TRUE(t && t->iconImage()) << name;
        EXPECT_EQ(viewOf(singers, t)->iconView()->image(), t->iconImage()) << "redrawn";
    }
    EXPECT_FALSE(tileOf(singers, "无名歌手")->iconImage());

    // Asked again, only the bare tile is looked up.
    lirvo::test::testService().clearLog();
    // Calls the request directly, so no delay has to pass. The two tiles with covers are skipped.
    singers.requestVisibleFolderImages();
    ASSERT_TRUE(singers.queue()->waitUntilAllOperationsAreFinished(20));
    driver.settle();
    EXPECT_EQ(lookedUpSingers(), (std::vector<std::string>{"无名歌手"}));

    // The album page asks by the same names and files the covers under album and singer.
    lirvo::test::testService().clearLog();
    auto& albums = show(2);
    driver.advance(LocalCategoryVC::kCoverDelay);
    ASSERT_TRUE(waitFor([&] { return albums.imageLimitArray().size() == 2; }));
    ASSERT_TRUE(albums.queue()->waitUntilAllOperationsAreFinished(20));
    const auto& songs = lirvo::test::testCatalogue()["songs"];
    EXPECT_TRUE(tileOf(albums, songs[0]["album"].get<std::string>() + "+_+" + catalogued[0])->iconImage());
    EXPECT_FALSE(tileOf(albums, "无名专辑+_+无名歌手")->iconImage());
}

TEST_F(CategoryCoversTest, EveryScrollCancelsTheQueueAndALateLoadReachesNobody) {
    writeTaggedSongs();
    launchAndScan();
    openSession();
    // Stalls the service's answers to the lookups, so that the operations are still in the queue
    // when the scroll comes.
    lirvo::test::testService().addFault({.pathPrefix = "/", .stall = true, .method = "POST"});
    auto& singers = show(1);
    driver.advance(LocalCategoryVC::kCoverDelay);
    // Holds on to the operations themselves, since they must still be inspected after the scroll
    // has cancelled them.
    auto first = singers.queue()->operations();
    ASSERT_EQ(first.size(), 3u);
    // A tile that has its cover by now is not asked for again.
    auto covered = singers.itemsArray()[0];
    covered->setIconImage(Image::named("favorite_cover.png"));
    singers.scrollViewDidScroll(*singers.contentTable());
    for (const auto& op : first) EXPECT_TRUE(op->isCancelled());
    size_t live = 0;
    // Cancelled operations may still stand in the queue beside the new ones, so only the others
    // are counted: three tiles less the covered one make 2.
    for (const auto& op : singers.queue()->operations()) {
        if (op->isCancelled()) continue;
        ++live;
        EXPECT_NE(std::static_pointer_cast<ImageLoaderOperation>(op)->obj, covered);
    }
    EXPECT_EQ(live, 2u);
    // The page's view goes while its loads are on their way: they are detached and end unheard.
    singers.viewDidUnload();
    // The answers are let through only after the view has gone, so they arrive with the page no
    // longer listening. The empty lists below show that none of them put anything back.
    lirvo::test::testService().releaseStalls();
    RunLoop::main().runPending();
    driver.advance(1);
    EXPECT_TRUE(singers.imageLimitArray().empty());
    EXPECT_TRUE(singers.itemsArray().empty());
}

TEST_F(CategoryCoversTest, TheHundredAndFirstCoverDropsTheFirstAndLeavingDropsThoseNotInSight) {
    // Numbers from 1000 to 1119 all have four digits, so sorting by name is also sorting by number
    // and the tile at index i belongs to file i.
    for (int i = 0; i < 120; ++i) song("s" + std::to_string(i) + ".mp3", "Song", "Singer " + std::to_string(1000 + i), "A");
    launchAndScan();
    auto& singers = show(1);
    ASSERT_EQ(singers.itemsArray().size(), 120u);
    auto picture = std::make_shared<ImageData>();
    picture->width = picture->height = 2;
    // 2 x 2 pixels of four bytes each make 16.
    picture->rgba.assign(16, 200);
    // Plays the part of a finished load: builds an operation naming the tile and calls the page's
    // callback directly, without queue or network. The operation lives until the call returns.
    auto report = [&](size_t index) {
        auto op = ImageLoaderOperation::initWithSessionID(std::nullopt, std::nullopt, std::nullopt);
        op->obj = singers.itemsArray()[index];
        op->keyArtist = singers.itemsArray()[index]->identification();
        singers.imageLoaderOperation(op.get(), picture, 0);
    };
    const auto& tiles = singers.itemsArray();
    // From 119 down to 19 is 101 reports, one more than the page keeps. It starts from the far end
    // so that the dropped cover is that of tile 119, the first reported.
    for (size_t i = 119; i >= 19; --i) report(i);
    EXPECT_EQ(singers.imageLimitArray().size(), 100u);
    EXPECT_FALSE(tiles[119]->iconImage()) << "the 101st cover drops the first one's";
    EXPECT_TRUE(tiles[118]->iconImage());
    EXPECT_TRUE(tiles[19]->iconImage());
    // A report without a picture changes nothing.
    auto failed = ImageLoaderOperation::initWithSessionID(std::nullopt, std::nullopt, std::nullopt);
    failed->obj = tiles[0];
    singers.imageLoaderOperation(failed.get(), nullptr, 75);
    EXPECT_FALSE(tiles[0]->iconImage());
    // The tiles in sight take theirs and show them.
    for (size_t i = 0; i < 10; ++i) report(i);
    EXPECT_EQ(viewOf(singers, tiles[0])->iconView()->image(), tiles[0]->iconImage());

    // The second path: a facade answer for the page, by the tile it names or else by names.
    auto answer = [&](const KvFolderPtr& named, const std::string& singer) {
        // The answer does not own its holder; the post is synchronous.
        CCmdAlbum holder;
        holder.setSingerName(singer);
        holder.setPicture(picture);
        if (named) holder.setAttachedObject(std::shared_ptr<void>(named));
        auto env = std::make_shared<MsgResponseData>(int32_t(CActionAlbumImage::kCmdType), 63, tab()->singerCategoryVC(), &holder);
        NotificationCenter::defaultCenter().post(Notification{kAlbumNotification, env, nullptr, {}});
    };
    // Cleared first, so that the cover checked below can only come from the answer.
    tiles[12]->setIconImage(nullptr);
    answer(tiles[12], "");
    EXPECT_TRUE(tiles[12]->iconImage());
    tiles[13]->setIconImage(nullptr);
    // No tile is named here, so the page has to find it by the singer, which on this page is the
    // tile's key.
    answer(nullptr, tiles[13]->identification());
    EXPECT_TRUE(tiles[13]->iconImage());

    singers.viewDidDisappear(false);
    std::set<KvFolderPtr> inSight;
    for (const auto& r : singers.visibleRows())
        for (const auto& t : r->getFolderArray()) inSight.insert(t);
    // Three rows of five are in sight, tiles 0 to 14.
    ASSERT_EQ(inSight.size(), 15u);
    for (const auto& t : tiles)
        if (!inSight.count(t)) EXPECT_FALSE(t->iconImage()) << t->line1String();
    // Of the tiles in sight, 0 to 9 had reports and 12 and 13 had answers, which makes the 12
    // covers left. Tiles 10, 11 and 14 never got one, and the earlier covers from 19 upwards are
    // out of sight and dropped.
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13}) EXPECT_TRUE(tiles[i]->iconImage()) << i;
    EXPECT_EQ(singers.imageLimitArray().size(), 12u);
}

TEST_F(CategoryCoversTest, GoldensOfBothPagesInBothOrientations) {
    writeTaggedSongs();
    song("d.mp3", "Moon River", "Zoe Lin", "Night Songs");
    song("e.mp3", "稻香", "周杰伦", "魔杰座");
    song("f.mp3", "晴天", "周杰伦", "叶惠美");
    song("g.mp3", "Fly Away With Me Tonight", "A Singer With A Very Long Name Indeed", "An Album Whose Name Runs On");
    // Has neither singer nor album, so the pictures also show the captions used for unknown names.
    song("h.mp3", "2046", "", "");
    song("i.mp3", "Hello", "Adele", "25");
    launchAndScan();
    openSession();
    driver.advance(10);  // the network's toast runs out
    auto& singers = show(1);
    pressPlay(singers, "周杰伦");
    LvPlayEngine::sharePlayEngine()->stop();
    for (int segment : {1, 2}) {
        auto& p = show(segment);
        const std::string name = segment == 1 ? "library_singers_" : "library_albums_";
        for (int o : {orientation::LandscapeRight, orientation::Portrait}) {
            driver.turn(o);
            driver.advance(LocalCategoryVC::kCoverDelay);
            // At least two, for the two catalogue songs; the wait on the queue that follows lets
            // the remaining lookups end before the picture is taken.
            ASSERT_TRUE(waitFor([&] { return p.imageLimitArray().size() >= 2; }));
            ASSERT_TRUE(p.queue()->waitUntilAllOperationsAreFinished(20));
            driver.settle();
            EXPECT_TRUE(testsupport::matchesGolden(driver.capture(),
                                                   name + (o == orientation::Portrait ? "portrait" : "landscape")));
        }
        // Goes back to landscape so that the album page is first shown the same way as the singer
        // page was.
        driver.turn(orientation::LandscapeRight);
        driver.settle();
    }
}
