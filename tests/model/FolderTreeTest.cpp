/*
 * Checks how the application's folder tree under the documents directory is named, created,
 * verified and rebuilt. Tests run in a temporary home, ask for paths through the file helpers and
 * then look at the disk to see which calls create folders. Log output is captured line by line,
 * because the order of the messages shows the order of the checks.
 */
#include <gtest/gtest.h>

#include "LvUtils/FileHelper.h"
#include "LvUtils/LirvoFileManager.h"
#include "kit/core/Log.h"
#include "kit/store/Files.h"
#include "shell/LvGlobals.h"
#include "support/TempHome.h"

namespace {

class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The system version is a process-wide global, so the old value is kept and put back in
        // TearDown.
        saved = gSystemVersion;
        gSystemVersion = "6.0";
        LirvoFileManager::resetForTesting();
        kit::log::setSink([this](kit::log::Level, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be removed before the fixture is destroyed; a
        // later log line would otherwise write into a dead vector.
        kit::log::setSink({});
        LirvoFileManager::resetForTesting();
        gSystemVersion = saved;
    }
    std::string inApp(const std::string& name) const { return home.documents() + "/" + name; }

    testsupport::TempHome home;
    std::optional<std::string> saved;
    std::vector<std::string> lines;
};

}  // namespace

// A path is refused with an empty string if it climbs out, is absolute, is empty or resolves to
// the folder itself, as a/.. does. Dots inside a name, as in a..b/c, are not a parent step and
// pass.
TEST_F(FolderTreeTest, FullPathsStayInsideTheApplicationFolder) {
    const struct {
        const char* name;
        bool inside;
    } cases[] = {{"a/b", true}, {"iMusic", true}, {"a..b/c", true}, {"../x", false},
                 {"a/../../x", false}, {"a/..", false}, {"/etc/x", false}, {"..", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(FileHelper::getFullFilePath(c.name), c.inside ? inApp(c.name) : std::string()) << c.name;
}

TEST_F(FolderTreeTest, KeptFoldersAreMadeOnceOthersOnEveryCall) {
    std::string banner = LirvoFileManager::getBannerDirPath();
    EXPECT_EQ(banner, inApp("iBanner"));
    EXPECT_TRUE(kit::Files::isDirectory(banner));
    // Deleting the folder behind the manager's back shows whether a second call touches the disk
    // or only returns the remembered path.
    kit::Files::removeItem(banner);
    EXPECT_EQ(LirvoFileManager::getBannerDirPath(), banner);
    EXPECT_FALSE(kit::Files::exists(banner)) << "a kept path is not checked again";

    for (auto get : {&LirvoFileManager::getFlashScreenDirPath, &LirvoFileManager::getAppRecommendDirPath}) {
        std::string path = get();
        ASSERT_TRUE(kit::Files::isDirectory(path)) << path;
        kit::Files::removeItem(path);
        EXPECT_EQ(get(), path);
        EXPECT_TRUE(kit::Files::isDirectory(path)) << "made again: " << path;
    }

    // Asking for the artist folder also creates its big subfolder, before that path has been
    // requested.
    EXPECT_EQ(LirvoFileManager::getArtistDirPath(), inApp("iArtist"));
    EXPECT_TRUE(kit::Files::isDirectory(inApp("iArtist/big")));
    EXPECT_EQ(LirvoFileManager::getArtistBigDirPath(), inApp("iArtist/big"));
    EXPECT_EQ(LirvoFileManager::getChannelImageDirPath(), inApp("iChannel/image"));
    EXPECT_TRUE(kit::Files::isDirectory(inApp("iChannel/image")));

    EXPECT_EQ(LirvoFileManager::getMusicKivoFriendImgFolder(123), inApp("iTemp/123"));
    EXPECT_FALSE(kit::Files::exists(inApp("iTemp"))) << "a name only";
    EXPECT_EQ(LirvoFileManager::sharedLirvoFileManager()->getDBPath(), home.documents() + "/lirvo.sqlite");
}

TEST_F(FolderTreeTest, CheckingAndResettingTheTree) {
    auto fm = LirvoFileManager::sharedLirvoFileManager();
    // With these four folders present the database file is the only thing missing, so exactly one
    // line is logged.
    for (const char* d : {"iMusic", "iTemp", "iCluster", "iLyric"}) kit::Files::createDirectories(inApp(d));
    lines.clear();
    EXPECT_FALSE(fm->validateLirvoDirs());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("数据库文件不存在"), std::string::npos) << lines[0];

    // The folder message comes first, so folders are checked before the database file. The check
    // also repairs: the missing folder exists afterwards.
    kit::Files::removeItem(inApp("iLyric"));
    lines.clear();
    fm->validateLirvoDirs();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("创建保存歌词文件目录"), std::string::npos);
    EXPECT_TRUE(kit::Files::isDirectory(inApp("iLyric")));

    // A marker file shows that createLirvoDir empties an existing music folder instead of keeping
    // it. It also leaves a database file of zero bytes, which is enough for the following check to
    // pass.
    kit::Files::createFile(inApp("iMusic/song.mp3"), "x");
    fm->createLirvoDir();
    EXPECT_TRUE(kit::Files::isDirectory(inApp("iMusic")));
    EXPECT_FALSE(kit::Files::exists(inApp("iMusic/song.mp3")));
    EXPECT_EQ(kit::Files::fileSize(fm->getDBPath()), 0u);
    EXPECT_TRUE(fm->validateLirvoDirs());
    EXPECT_TRUE(fm->validateISHaveFile(fm->getDBPath()));
    EXPECT_FALSE(fm->validateISHaveFile(""));
}
