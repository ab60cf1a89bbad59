// The quality chooser the application shell presents for a song: its sizes, title and enabled
// choices from the download manager's holdings, what each button hands on, and its sheet.
#include <gtest/gtest.h>

#include "library/DownloadChoosingViewController.h"
#include "support/UiTestSupport.h"
#include "LibraryFixture.h"

using namespace kit;

namespace {
// Records the downloads the chooser hands on instead of starting them.
class WatchingDelegate : public LirvoPadAppDelegate {
public:
    // Pairs of song and quality type in the order they were handed on, so a test can check both
    // how many there were and which came last.
    std::vector<std::pair<LvMediaInfoPtr, int32_t>> downloads;
    // Keeps the song and quality and drops the other two arguments. Returning true answers the
    // caller as an accepted download would, so the flow runs on without a real task being created.
    bool doDownloadSong(const LvMediaInfoPtr& song, int32_t qualityType, const std::optional<std::string>&,
                        int32_t) override {
        downloads.emplace_back(song, qualityType);
        return true;
    }
};
}  // namespace

// Runs the chooser inside a launched application, so what a button hands on passes through the
// shell to the delegate that was given at launch.
class QualityChooserTest : public LibraryTest {
protected:
    // The base set-up comes first, and the delegate has to exist before launch, which takes it.
    // The fixture keeps its own pointer so that tests can read the recorded downloads afterwards.
    void SetUp() override {
        LibraryTest::SetUp();
        watcher = std::make_shared<WatchingDelegate>();
        launch(watcher);
    }
    // Sizes are in bytes. An hqType of 0 stands for a song without high quality, and an hqSize of
    // 0 leaves the size off the second button's title.
    static LvMediaInfoPtr song(const std::string& id, int32_t size, int32_t hqType, int32_t hqSize) {
        auto s = std::make_shared<LvMediaInfo>();
        s->setMusicId(id);
        s->setSongName("光辉岁月");
        s->setSingerName("Beyond");
        s->setFileSize(size);
        s->setHqType1(hqType);
        s->setHqSize1(hqSize);
        return s;
    }
    // Null when nothing is presented or when the presented controller is of another class, so the
    // same call checks both that the sheet is open and that it has closed.
    std::shared_ptr<DownloadChoosingViewController> shown() const {
        // A sheet presented in the current context of the stack's first screen hangs on the stack.
        return std::dynamic_pointer_cast<DownloadChoosingViewController>(rootStack()->presentedViewController());
    }
    // Goes through the shell's own entry point and lets the screen settle before looking the sheet
    // up. The result may be null, so callers assert it before use.
    std::shared_ptr<DownloadChoosingViewController> open(const LvMediaInfoPtr& s) {
        app->showDownloadChooing(s);
        driver.settle();
        return shown();
    }
    std::shared_ptr<WatchingDelegate> watcher;
};

TEST_F(QualityChooserTest, SizesReadInKilobytesBelowOneMegabyteAndAHalfKilobyte) {
    struct Case {
        int64_t bytes;
        std::optional<std::string> text;
    };
    // Zero and negative sizes give no text at all. Kilobytes are cut, not rounded: 1023 / 1024
    // gives 0 and 1049599 / 1024 gives 1024. Megabytes start at 1049600, which is 1025 × 1024, and
    // are rounded to two places: 4404019 / 1048576 is just under 4.2 and reads 4.20.
    for (const Case& c : {Case{0, std::nullopt}, Case{-5, std::nullopt}, Case{1023, "0K"}, Case{1049599, "1024K"},
                          Case{1049600, "1.00M"}, Case{4404019, "4.20M"}})
        EXPECT_EQ(DownloadChoosingViewController::sizeTransfer(c.bytes), c.text) << c.bytes;
}

TEST_F(QualityChooserTest, TheChoicesAreEnabledByTheManagersHoldingsAndTheSongsHighQuality) {
    auto& downloads = MusicDownloadManager::getInstance();
    // Held: "901" at standard quality, "902" at high quality (type 2).
    archiveDownloads({downloadTask("901", "Held", DownloadTask::kFinished)},
                     {downloadTask("902", "Waiting", DownloadTask::kWaiting, 2)});
    // A finished and a waiting task both count as held, each under its id together with its
    // quality, where 0 is standard.
    ASSERT_TRUE(downloads.containsTask("901", 0));
    ASSERT_TRUE(downloads.containsTask("902", 2));
    struct Case {
        const char* id;
        int32_t hqType;
        bool standard, high;
    };
    // Holding one quality blocks that quality alone: "901" loses standard and keeps high. For
    // "902" the held type 2 blocks an offer of type 2 but not one of type 3. The second "900" case
    // has no high quality to offer, so that button is off although nothing is held.
    for (const Case& c : {Case{"900", 2, true, true}, Case{"900", 0, true, false}, Case{"901", 2, false, true},
                          Case{"902", 2, true, false}, Case{"902", 3, true, true}}) {
        auto chooser = std::make_shared<DownloadChoosingViewController>();
        // Asked for before the song is set, so that the song is applied to a view that already
        // exists.
        chooser->view();
        chooser->setDownloadingObj(song(c.id, 4404019, c.hqType, 0));
        auto* v = chooser->downloadChoosingView();
        EXPECT_EQ(v->choosingButton1()->isEnabled(), c.standard) << c.id << " " << c.hqType;
        EXPECT_EQ(v->choosingButton2()->isEnabled(), c.high) << c.id << " " << c.hqType;
        EXPECT_EQ(v->titleLabel()->text(), "光辉岁月.mp3");
        EXPECT_EQ(v->choosingButton1()->titleForState(control_state::Normal), "标准品质/4.20M");
        EXPECT_EQ(v->choosingButton2()->titleForState(control_state::Normal), "高品质") << "no size, no slash";
    }
}

TEST_F(QualityChooserTest, TheSheetIsCentredAndEachButtonHandsTheSongOnAtItsQuality) {
    auto s = song("900", 1049599, 2, 9437184);
    auto chooser = open(s);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->downloadingObj(), s);
    View* container = chooser->view()->superview();
    ASSERT_TRUE(container);
    const Rect f = container->frame();
    // The container is the superview of the chooser's own view, so the sheet's size and place are
    // read there. Across the 1024 points of landscape its left edge is at (1024 - 356) / 2 = 334.
    EXPECT_EQ(f.size, (Size{356, 280}));
    // Centred across the frame, at the sheets' height, as the login panel stands.
    EXPECT_EQ(f.x(), (1024 - 356) / 2.0);
    auto* v = chooser->downloadChoosingView();
    // The standard size is the last one still shown in kilobytes. The high one is 9 × 1048576
    // bytes, exactly 9.00M.
    EXPECT_EQ(v->choosingButton1()->titleForState(control_state::Normal), "标准品质/1024K");
    EXPECT_EQ(v->choosingButton2()->titleForState(control_state::Normal), "高品质/9.00M");
    EXPECT_TRUE(testsupport::matchesGolden(driver.capture(), "quality_chooser_landscape"));

    // The same song again changes nothing; nil neither.
    chooser->setDownloadingObj(nullptr);
    EXPECT_EQ(chooser->downloadingObj(), s);

    // Time has to pass after the tap for the sheet to go, since shown() would otherwise still find
    // it.
    ASSERT_TRUE(driver.tap(v->choosingButton2()->self()));
    driver.advance(1);
    ASSERT_EQ(watcher->downloads.size(), 1u);
    // The pair compares the song by pointer, so the very object that was opened must arrive. The 2
    // is the song's high-quality type; the standard button hands on 0.
    EXPECT_EQ(watcher->downloads[0], std::make_pair(s, 2));
    EXPECT_FALSE(shown()) << "closed";

    // The first sheet has closed, so each further choice needs a newly opened one.
    chooser = open(s);
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(driver.tap(chooser->downloadChoosingView()->choosingButton1()->self()));
    driver.advance(1);
    ASSERT_EQ(watcher->downloads.size(), 2u);
    EXPECT_EQ(watcher->downloads[1], std::make_pair(s, 0));
    EXPECT_FALSE(shown());

    chooser = open(s);
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(driver.tapText("取消"));
    driver.advance(1);
    // Cancelling closes the sheet just as a choice does, but the count stays at the two downloads
    // from before.
    EXPECT_EQ(watcher->downloads.size(), 2u);
    EXPECT_FALSE(shown());
}
