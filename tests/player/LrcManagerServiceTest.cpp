// Lyrics end to end: the manager, the facade and the request layer against the local service.
#include <gtest/gtest.h>

#include "LvModel/CMusicDB.h"
#include "LvUtils/FileManager.h"
#include "Utils/Parser/CCmdLyric.h"
#include "account/UserManager.h"
#include "kit/core/RunLoop.h"
#include "player/CLyricParser.h"
#include "player/LrcManager.h"
#include "player/LvPlayEngine.h"
#include "protocol/CSessionMgr.h"
#include "protocol/LvFacade.h"
#include "protocol/ProtocolSettings.h"
#include "service/XmlProtocol.h"
#include "support/ServiceFixture.h"
#include "support/TempHome.h"

namespace {
class Lines : public LrcDelegate {
public:
    std::vector<int32_t> states;
    std::vector<LyricEntry> lines;
    void handleLrcState(int32_t state, const std::optional<std::string>&) override { states.push_back(state); }
    void handleResut(int32_t state, const std::optional<std::string>&, const LyricLineList* l, int32_t) override {
        states.push_back(state);
        lines = *l;
    }
};
}  // namespace

class LrcManagerServiceTest : public lirvo::test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        reset();
        CMusicDB::SharedInstance()->CreateMusicDBIfNeed();
        ProtocolSettings::setRootAddress(svc().baseUrl() + "/");
        lirvo::service::XmlProtocol::of(svc())->setSwitches({});
        observer = std::make_shared<Lines>();
        LrcManager::sharedInstance()->registerService(observer);
    }
    void TearDown() override {
        reset();
        ServiceTest::TearDown();
    }
    void reset() {
        LrcManager::resetForTesting();
        LvFacade::resetForTesting();
        CSessionMgr::resetForTesting();
        UserManager::resetForTesting();
        ProtocolSettings::resetForTesting();
        LvPlayEngine::resetForTesting();
        CMusicDB::resetSharedForTesting();
        FileManager::resetSharedForTesting();
        CLyricParser::ResetSharedForTesting();
        kit::RunLoop::main().runPending();
    }
    LvMediaInfoPtr catalogueSong(int32_t type) {
        const auto& s = lirvo::test::testCatalogue()["songs"][1];
        auto song = std::make_shared<LvMediaInfo>();
        song->setMusicId(std::to_string(s["id"].get<int64_t>()));
        song->setMusicType(type);
        song->setSongName(s["name"].get<std::string>());
        song->setSingerName(s["singer"].get<std::string>());
        song->setAlbumName(s["album"].get<std::string>());
        song->setLrcUrl(s["lyric"].get<std::string>());
        return song;
    }
    size_t expectedLines() {
        return lirvo::test::testCatalogue()["songs"][1]["lyricTimes"].size();
    }

    testsupport::TempHome home;
    std::shared_ptr<Lines> observer;
};

TEST_F(LrcManagerServiceTest, AnOnlineSongsLyricArrivesAsTimedLines) {
    auto song = catalogueSong(0);
    song->setLrcUrl("");  // asked by song through the XML protocol
    LrcManager::sharedInstance()->requestLrc(song);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return observer->states.size() >= 2; }, 10.0));
    EXPECT_EQ(observer->states, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(observer->lines.size(), expectedLines());
}

TEST_F(LrcManagerServiceTest, ALyricFetchedAheadOfADownloadLandsInTheCache) {
    auto song = catalogueSong(1);
    LrcManager::sharedInstance()->forceRequestLrc(song);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([] { return LvFacade::SharedInstance().messages().empty(); }, 10.0));
    EXPECT_TRUE(observer->states.empty());
    EXPECT_EQ(svc().requestsTo("/lrc/").size(), 1u) << "fetched by address from the picture host";

    // Playing the downloaded song later finds the lyric in the cache, with no further request.
    LrcManager::sharedInstance()->requestLrc(song);
    EXPECT_EQ(observer->states, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(observer->lines.size(), expectedLines());
    EXPECT_EQ(svc().requestsTo("/lrc/").size(), 1u);
}
