/*
 * Tests the file helpers and the device facts on real files inside a temporary home. Each test
 * creates its own home first, as the sandbox paths and the stored device identifier both live
 * below it. The file tests check the contents as well as the returned flag, since a failed call
 * must not change or lose data.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/store/Device.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"
#include "support/TempHome.h"

using namespace kit;

TEST(Files, SandboxFoldersUnderHome) {
    testsupport::TempHome home;
    EXPECT_EQ(Sandbox::documentsPath(), home.path() + "/Documents");
    EXPECT_EQ(Sandbox::cachesPath(), home.path() + "/Library/Caches");
    EXPECT_TRUE(Files::isDirectory(Sandbox::documentsPath()));
    EXPECT_TRUE(Files::isDirectory(Sandbox::cachesPath()));
    EXPECT_TRUE(Files::isDirectory(Sandbox::preferencesPath()));
}

TEST(Files, MoveOntoAnExistingFileFailsAndKeepsBoth) {
    testsupport::TempHome home;
    std::string a = Files::join(home.documents(), "a.mp3"), b = Files::join(home.caches(), "a.mp3");
    ASSERT_TRUE(Files::createFile(a, "new"));
    ASSERT_TRUE(Files::createFile(b, "old"));
    // A move never overwrites: it fails, and both files keep their contents. Only after the target
    // has been removed does the same call succeed.
    EXPECT_FALSE(Files::moveItem(a, b));
    EXPECT_EQ(Files::readFile(a), std::optional<std::string>("new"));
    EXPECT_EQ(Files::readFile(b), std::optional<std::string>("old"));

    ASSERT_TRUE(Files::removeItem(b));
    EXPECT_TRUE(Files::moveItem(a, b));
    EXPECT_FALSE(Files::exists(a));
    EXPECT_EQ(Files::readFile(b), std::optional<std::string>("new"));
    EXPECT_FALSE(Files::moveItem(a, b)) << "a missing source";
}

TEST(Files, ListCreateRemoveAppendAndSizes) {
    testsupport::TempHome home;
    std::string dir = home.documents() + "/x/y/z";
    // The folders x and x/y do not exist yet and are created along the way.
    ASSERT_TRUE(Files::createDirectories(dir));
    ASSERT_TRUE(Files::createFile(dir + "/f"));
    EXPECT_EQ(Files::fileSize(dir + "/f"), std::optional<uint64_t>(0));
    ASSERT_TRUE(Files::append(dir + "/f", "ab"));
    ASSERT_TRUE(Files::append(dir + "/f", "c"));
    EXPECT_EQ(Files::readFile(dir + "/f"), std::optional<std::string>("abc"));
    // The listing holds bare names, not paths. A missing folder gives nullopt, so it cannot be
    // mistaken for an empty one.
    EXPECT_EQ(*Files::contentsOfDirectory(home.documents() + "/x/y"), std::vector<std::string>{"z"});
    EXPECT_EQ(Files::contentsOfDirectory(home.documents() + "/nope"), std::nullopt);
    // Copying takes the whole tree, down to the file three folders below.
    ASSERT_TRUE(Files::copyItem(home.documents() + "/x", home.caches() + "/x"));
    EXPECT_EQ(Files::readFile(home.caches() + "/x/y/z/f"), std::optional<std::string>("abc"));
    EXPECT_TRUE(Files::removeItem(home.documents() + "/x"));
    EXPECT_FALSE(Files::exists(home.documents() + "/x"));
    // Removing what is already gone counts as a failure.
    EXPECT_FALSE(Files::removeItem(home.documents() + "/x"));
    auto free = Files::freeSpace(home.documents());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
}

TEST(Files, SkipBackupMarkIsReadBackWhereSupported) {
    testsupport::TempHome home;
    std::string f = home.documents() + "/m";
    ASSERT_TRUE(Files::createFile(f, "x"));
    // Not each file system can store the mark, so the test does not insist on success, only that
    // reading it back agrees with what setting it reported.
    bool set = Files::setSkipBackup(f);
    EXPECT_EQ(Files::hasSkipBackup(f), set);
    EXPECT_FALSE(Files::setSkipBackup(home.documents() + "/missing"));
}

TEST(Device, FactsAndStableIdentifier) {
    testsupport::TempHome home;
    EXPECT_EQ(Device::systemVersion(), "6.0");
    Device::setSystemVersion("5.0");
    EXPECT_EQ(Device::systemVersion(), "5.0");
    EXPECT_FALSE(Device::machineName().empty());
    std::string id = Device::identifier();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(Device::identifier(), id);
    // The second home takes over while the first still exists. The identifier has to follow the
    // current home, so a value remembered from the first would fail here.
    testsupport::TempHome other;
    EXPECT_NE(Device::identifier(), id) << "a new install gets a new identifier";
    EXPECT_FALSE(Device::appVersion().empty());
}

// Whatever stands where the identifier is kept, the device gets a stable one and nothing that was
// there is lost: a FIFO or a link to /dev/zero neither blocks nor grows, and is kept aside.
TEST(Device, AnythingButAnIdentifierFileIsKeptAsideAndReplaced) {
    for (std::string kind : {"fifo", "zero", "text"}) {
        testsupport::TempHome home;
        std::string path = Sandbox::libraryPath() + "/device-identifier";
        // Opening a FIFO for reading normally blocks until a writer comes, and reading /dev/zero
        // never reaches an end. Neither may happen while the identifier is looked up.
        if (kind == "fifo") ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        if (kind == "zero") ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        if (kind == "text") ASSERT_TRUE(Files::writeAtomically(path, "not an identifier"));
        std::string id = Device::identifier();
        EXPECT_EQ(id.size(), 36u) << kind;
        EXPECT_EQ(Device::identifier(), id) << kind;
        // The path itself must now hold the new identifier, so the next start finds the same one.
        EXPECT_EQ(Files::readFile(path), id) << kind;
        struct stat st {};
        // lstat looks at the entry itself, so a link that was moved aside is found as a link and
        // not followed to its target.
        EXPECT_EQ(::lstat((path + Files::kDamagedSuffix).c_str(), &st), 0) << kind;
    }
}
