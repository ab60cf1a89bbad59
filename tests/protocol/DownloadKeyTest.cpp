// The download-key request and its manager, with posted replies.
#include <gtest/gtest.h>

#include "Utils/Parser/CCmdDownloadKey.h"
#include "protocol/CActionDownloadKey.h"
#include "protocol/DownloadKeyManager.h"
#include "protocol/ProtocolFixture.h"
#include "shell/LirvoPadAppDelegate.h"
#include "support/ReplyFrameBuilder.h"

using testsupport::FakeProtocolServer;

namespace {

// One download as it was handed over, with the key still optional so that a missing one would stay
// visible.
struct Call {
    LvMediaInfoPtr song;
    int32_t quality;
    std::optional<std::string> key;
    int32_t left;
};

// Records the downloads it is asked to build instead of queueing them.
class RecordingApp : public LirvoPadAppDelegate {
public:
    bool doDownloadSong(const LvMediaInfoPtr& song, int32_t quality, const std::optional<std::string>& key,
                        int32_t left) override {
        // Stores the arguments and reports success, so the caller goes on as if the download had
        // been accepted.
        calls.push_back({song, quality, key, left});
        return true;
    }
    std::vector<Call> calls;
};

// Takes the inner elements of the answer and wraps them in the document and frame the parser
// expects, so a case spells out just ret, left and ltk.
std::string keyReply(const std::string& super) {
    return testframe::frame("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><body><super>" + super +
                            "</super></body></root>");
}

}  // namespace

// Puts a recording delegate where the manager looks for the application, so that the effect of an
// answer can be read from app->calls. The manager is reset on both sides because it outlives a
// single test.
class DownloadKeyTest : public ProtocolFixture {
protected:
    void SetUp() override {
        ProtocolFixture::SetUp();
        DownloadKeyManager::resetForTesting();
        LirvoPadAppDelegate::setShareInstance(app);
        // The id comes back in the request body as <id>1000008</id>.
        song->setMusicId(std::string("1000008"));
        song->setSongName("歌");
    }
    void TearDown() override {
        // The shared instance is cleared first, so nothing reaches the recording delegate during
        // the remaining teardown.
        LirvoPadAppDelegate::setShareInstance(nullptr);
        DownloadKeyManager::resetForTesting();
        ProtocolFixture::TearDown();
    }
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    LvMediaInfoPtr song = std::make_shared<LvMediaInfo>();
};

TEST_F(DownloadKeyTest, AnswersStartTheDownloadOnlyWithAKey) {
    openSession("S-9");
    Listener keys(kDownloadKeyNotification);
    // One row for each way a request can end. Code 90 means that an answer was taken in, even one
    // without a key or one that could not be read; 75 and 74 are the missing response and the
    // failed post. A left of -2 is handed on as -1.
    struct Case {
        const char* name;
        std::function<void(FakeProtocolServer::Post&)> answer;
        int code;
        std::optional<std::string> key;
        int32_t left;  // passed on when a key came
    } cases[] = {
        {"a key and 3 left", [](auto& p) { p.reply(keyReply("<ret>0</ret><left>3</left><ltk>Tk+/=</ltk>")); }, 90,
         "Tk+/=", 3},
        {"left -2", [](auto& p) { p.reply(keyReply("<ret>0</ret><left>-2</left><ltk>K2</ltk>")); }, 90, "K2", -1},
        {"no key", [](auto& p) { p.reply(keyReply("<ret>3</ret><left>0</left>")); }, 90, std::nullopt, 0},
        {"unreadable frame", [](auto& p) { p.reply("@\x01"); }, 90, std::nullopt, 0},
        {"no response object", [](auto& p) { p.replyWithoutResponse(); }, 75, std::nullopt, 0},
        {"failure", [](auto& p) { p.fail(); }, 74, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // The delegate is shared by the cases, so its calls are cleared to count those of the
        // current case alone.
        app->calls.clear();
        CCmdDownloadKey seen;
        // Copies the fields while the notification is being delivered. The callback refers to this
        // pass's seen and is replaced at the start of the next one.
        keys.onPost = [&](const kit::Notification& n) {
            if (auto* cmd = n.objectAs<MsgResponseData>()->dataAs<CCmdDownloadKey>()) {
                seen.setRet(cmd->ret());
                seen.setLeft(cmd->left());
                seen.setLtk(cmd->ltk());
                seen.setSong(cmd->song());
            }
        };
        // The quality of 320 does not appear in the body below; it is kept on this side and must
        // turn up again in the download call.
        DownloadKeyManager::sharedInstance()->getTokenKeyForMediaObject(song, 320, std::string("10001"));
        auto post = server.last();
        ASSERT_TRUE(post && post->open()) << c.name;
        // Compared as a whole, since the order of the elements matters as much as their values.
        // "S-9" is the session opened above.
        EXPECT_EQ(post->body,
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>u-1001</uid><sid>S-9</sid><v>171</v>"
                  "<kivo>10001</kivo><cid>127</cid><super><req>4</req><id>1000008</id></super></root>");
        c.answer(*post);
        ASSERT_FALSE(keys.got.empty()) << c.name;
        EXPECT_EQ(keys.got.back().code, c.code) << c.name;
        EXPECT_EQ(keys.got.back().cmdId, 11) << c.name;
        EXPECT_TRUE(keys.got.back().hasHolder) << c.name;
        if (std::string(c.name) == "unreadable frame") {
            // An unreadable answer leaves ret at -1, which tells it apart from the "no key" case,
            // where the service itself sent 3.
            EXPECT_EQ(seen.ret(), -1);
            EXPECT_EQ(seen.left(), 0);
            EXPECT_FALSE(seen.ltk());
        }
        // The song travels with the answer even when the request failed, so a listener can tell
        // which one it concerns.
        EXPECT_EQ(seen.song(), song) << c.name;
        // The key alone decides: two of the cases end in 90 and still start nothing.
        if (c.key) {
            ASSERT_EQ(app->calls.size(), 1u) << c.name;
            EXPECT_EQ(app->calls[0].song, song);
            EXPECT_EQ(app->calls[0].quality, 320);
            EXPECT_EQ(app->calls[0].key, c.key);
            EXPECT_EQ(app->calls[0].left, c.left) << c.name;
        } else {
            EXPECT_TRUE(app->calls.empty()) << c.name;
        }
        // The message must leave the facade however the request ended.
        EXPECT_TRUE(LvFacade::SharedInstance().messages().empty()) << c.name;
    }
}

TEST_F(DownloadKeyTest, OtherRequestersAnswersAndMissingSongsStartNothing) {
    openSession();
    const size_t before = server.count();
    DownloadKeyManager::sharedInstance()->getTokenKeyForMediaObject(nullptr, 320, std::string("10001"));
    EXPECT_EQ(server.count(), before) << "no song, no request";

    // Somebody else's key request: the manager leaves it alone.
    auto other = std::make_shared<int>(5);
    // The song is valid and the reply below holds a key, so the requester is the one thing that
    // can keep the download from starting.
    FacadeRequest r = FacadeDownloadKeyRequest{std::string("10001"), std::string("1"), song, 320};
    LvFacade::sendMessage(CActionDownloadKey::kMessage, other, &r);
    server.last()->reply(keyReply("<ret>0</ret><left>1</left><ltk>K</ltk>"));
    EXPECT_TRUE(app->calls.empty());

    // A request without a record leaves the facade without a word.
    Listener keys(kDownloadKeyNotification);
    // Nothing is posted either, so a sender that forgets the record gets no answer at all.
    LvFacade::sendMessage(CActionDownloadKey::kMessage, other, nullptr);
    EXPECT_TRUE(keys.got.empty());
    EXPECT_TRUE(LvFacade::SharedInstance().messages().empty());

    // Fifteen seconds without an answer: 72, and no download.
    DownloadKeyManager::sharedInstance()->getTokenKeyForMediaObject(song, 320, std::nullopt);
    // A missing kivo is written into the body as the text "(null)".
    EXPECT_NE(server.last()->body.find("<kivo>(null)</kivo>"), std::string::npos);
    clock.advance(15.1);
    // The listener has been there since before the request without a record, so a count of one
    // also confirms that nothing else was posted meanwhile.
    ASSERT_EQ(keys.got.size(), 1u);
    EXPECT_EQ(keys.got[0].code, 72);
    EXPECT_TRUE(app->calls.empty());
}
