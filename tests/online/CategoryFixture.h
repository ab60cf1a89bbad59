#pragma once
// The online tab's singers and radio pages on a screen, over the fake protocol server of
// OnlineTest: replies shaped as the service gives them, answers posted as the facade posts them,
// the grids pulled as a user pulls them, and (for the singer pictures, which the pages fetch with
// operations of their own) the local service as the session's picture host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Utils/Parser/CCmdBase.h"
#include "online/OnlineFixture.h"
#include "shell/KvFolderCell.h"
#include "shell/KvRadioCell.h"

namespace online_test {

// A hot singer row: gl "30<n>", name "歌手<n>", picture key "pic/c/s<n>_".
struct SingerRow {
    std::string gl, name, info2, icon;
};
std::vector<SingerRow> singerRows(int first, int count);
// A hot singer reply starting at `sin` of a list of `sum`.
std::string singerReply(const std::vector<SingerRow>& rows, int sin, int sum);

// A radio channel row: gl, frequency (the tile shows it with "MHZ"), picture address.
struct ChannelRow {
    std::string gl, frequency, icon;
};
// `count` channels: gl "ch<n>", frequency "<88 + n>.5", picture "http://pics/r<n>.png".
std::vector<ChannelRow> channelRows(int count);
std::string channelReply(const std::vector<ChannelRow>& rows);

class CategoryTest : public OnlineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The tab shown on that page, its first answer not yet given.
    void showSingers(int orientation = kit::orientation::LandscapeRight);
    void showRadio(int orientation = kit::orientation::LandscapeRight);
    HotSingerCategoryVC& singers() const { return *tab->hotSingerVC(); }
    RadioCategoryVC& radio() const { return *tab->radioVC(); }

    // The open requests whose body holds the text, oldest first; the last of them.
    std::vector<std::shared_ptr<testsupport::FakeProtocolServer::Post>> postsWith(const std::string& text) const;
    std::shared_ptr<testsupport::FakeProtocolServer::Post> lastPostWith(const std::string& text) const;
    // The singer list requests and the singers' song requests still open.
    std::vector<std::shared_ptr<testsupport::FakeProtocolServer::Post>> singerListPosts() const {
        return postsWith("<gl>SINGER-0</gl>");
    }
    std::vector<std::shared_ptr<testsupport::FakeProtocolServer::Post>> songPosts() const {
        return postsWith("<cid>102</cid><gt>3</gt>");
    }
    // Answers the post with the singers it asks for of a list of `sum`.
    void answerSingers(const std::shared_ptr<testsupport::FakeProtocolServer::Post>& post, int sum = 180);
    // Posts an answer as the facade does, to that requester.
    void postAnswer(const std::string& notification, int32_t code, const std::shared_ptr<void>& requester,
                    CCmdBase* holder, int32_t cmdId = 7);

    // A user's pulls on a grid: down from its top, up past its end.
    void pullDown(kit::TableView* table);
    void pullUp(kit::TableView* table);
    // The grid rows in sight.
    std::vector<std::shared_ptr<KvFolderCell>> singerRowsShown() const;
    std::vector<std::shared_ptr<KvRadioCell>> radioRowsShown() const;

    // From here on the session's picture host is the local service, which answers the singers'
    // picture keys (reset: faults, stalls and the log).
    void usePictureService();
    // Turns the main loop until `done`, bounded in real time (the picture operations run on the
    // page's queue).
    bool waitFor(const std::function<bool()>& done, double realSeconds = 20);
};

}  // namespace online_test
