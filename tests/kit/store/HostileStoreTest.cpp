// Stored files that are not what a store wrote: a FIFO, a link to an endless device, a folder,
// a file far too large, a file that cannot be read; temporaries a crash left; links where the
// app appends or sets up its private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "kit/store/CredentialStore.h"
#include "kit/store/Files.h"
#include "kit/store/KeyedArchive.h"
#include "kit/store/Sandbox.h"
#include "kit/store/UserDefaults.h"
#include "support/TempHome.h"

using namespace kit;

namespace {

// One way to spoil a stored file. `make` needs the parent folder to exist and nothing to lie at
// the path yet, since mkfifo and symlink fail on a name that is taken. `kind` is compared again
// after the save, against the entry set aside.
struct Hostile {
    const char* name;
    std::function<void(const std::string&)> make;
    mode_t kind;  // what lstat sees at the path afterwards
};

std::vector<Hostile> hostileFiles() {
    return {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, S_IFIFO},
        {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, S_IFLNK},
        {"folder", [](const std::string& p) { ASSERT_TRUE(Files::createDirectories(p)); }, S_IFDIR},
        {"sparse file of 300 MiB", [](const std::string& p) {
             // Truncating upwards sets the length to 300 × 2^20 = 314,572,800 bytes without
             // writing any, so the file is cheap to make but would be costly to read whole.
             ASSERT_TRUE(Files::createFile(p));
             ASSERT_EQ(::truncate(p.c_str(), 300ll << 20), 0);
         }, S_IFREG},
    };
}

// Uses lstat so that a link is reported as a link and not as what it points to; with stat, the
// link to /dev/zero would show as a character device. Returns 0 when nothing is there, which
// equals none of the kinds compared here.
mode_t kindAt(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// The three stores behind one set of calls, so that the same steps run on each. The calls are
// meant to run in the order `readsEmpty`, `save`, `readsSaved`, because the save must meet the
// spoilt file that the read has just met.
struct Store {
    const char* name;
    std::function<std::string()> path;
    std::function<bool()> readsEmpty;  // opens the store as a new process would
    std::function<bool()> save;
    std::function<bool()> readsSaved;
};

// The user defaults lambdas hold `home` by reference, as do those of the credentials, so the list
// must not outlive the TempHome it was built with.
std::vector<Store> stores(testsupport::TempHome& home) {
    return {
        {"user defaults", [] { return Sandbox::preferencesPath() + "/lirvopad.defaults"; },
         [&home] {
             // Without the relaunch the answer could come from values still in memory; after it,
             // the defaults have to open the file again.
             home.relaunch();
             return !UserDefaults::standard().hasKey("k");
         },
         [] {
             UserDefaults::standard().setInteger("k", 7);
             return UserDefaults::standard().synchronize();
         },
         [&home] {
             home.relaunch();
             return UserDefaults::standard().integerForKey("k") == 7;
         }},
        {"credentials", [] { return Sandbox::credentialsPath() + "/credentials"; },
         [&home] {
             // Setting the same home again stands for a relaunch here: the credentials are then
             // read from their file and not from memory.
             Sandbox::setHome(home.path());
             return CredentialStore::shared().get("k").isNull();
         },
         [] { return CredentialStore::shared().set("k", Value("secret")); },
         [&home] {
             Sandbox::setHome(home.path());
             return CredentialStore::shared().get("k") == Value("secret");
         }},
        {"keyed archive", [] { return Sandbox::documentsPath() + "/list.archive"; },
         [] { return KeyedUnarchiver::unarchiveObjectWithFile(Sandbox::documentsPath() + "/list.archive").isNull(); },
         [] { return KeyedArchiver::archiveRootObject(Value("row"), Sandbox::documentsPath() + "/list.archive"); },
         [] { return KeyedUnarchiver::unarchiveObjectWithFile(Sandbox::documentsPath() + "/list.archive") == Value("row"); }},
    };
}

}  // namespace

// Each spoilt kind gets a fresh home, and the three stores share it because their paths differ. A
// store has to read as empty, leave the entry alone until something is saved, then move it aside
// and write a plain file in its place.
TEST(HostileStore, AnythingButAPlainFileReadsAsDamagedAndIsKeptAsideBeforeReplacing) {
    for (const Hostile& h : hostileFiles()) {
        testsupport::TempHome home;
        for (const Store& s : stores(home)) {
            SCOPED_TRACE(std::string(s.name) + " / " + h.name);
            const std::string path = s.path();
            // Cuts the path at its last slash to get the parent folder; the makers do not create
            // it themselves.
            ASSERT_TRUE(Files::createDirectories(path.substr(0, path.find_last_of('/'))));
            Files::makePrivateFolder(Sandbox::credentialsPath());
            h.make(path);
            // Reaching the next line is half of the check: opening a FIFO for reading waits for a
            // writer that never comes, and /dev/zero has no end to read to.
            EXPECT_TRUE(s.readsEmpty()) << "starts empty, without blocking or reading for ever";
            EXPECT_EQ(kindAt(path), h.kind) << "opening leaves the file untouched";
            ASSERT_TRUE(s.save());
            EXPECT_TRUE(s.readsSaved());
            EXPECT_EQ(kindAt(path), static_cast<mode_t>(S_IFREG));
            // The kind must be that of the entry itself, so a FIFO stays a FIFO and a link a link.
            // Copying the contents into a new file would give a plain file and fail here for all
            // but the sparse one.
            EXPECT_EQ(kindAt(path + Files::kDamagedSuffix), h.kind) << "the damaged file is kept beside once";
        }
    }
}

// Unreadable is treated differently from damaged: the contents may still be good, so nothing is
// set aside and nothing overwritten. Changes live in memory until the file can be read, and then
// both sets of values must end up in it.
TEST(HostileStore, AFileThatCannotBeReadIsLeftAloneAndTheStoreWorksInMemory) {
    testsupport::TempHome home;
    struct Case {
        const char* name;
        std::string path;
        std::function<bool()> set;       // a change, answered as stored
        std::function<bool()> reread;    // a relaunch sees the value
        std::function<bool()> kept;      // the value from the file survives the merge
    };
    const std::string prefs = Sandbox::preferencesPath() + "/lirvopad.defaults";
    const std::string creds = Sandbox::credentialsPath() + "/credentials";
    std::vector<Case> cases = {
        {"user defaults", prefs,
         [] {
             UserDefaults::standard().setInteger("new", 2);
             // The result is ignored on purpose, as the file may be unreadable at this point; what
             // counts is that the value set is answered from memory.
             UserDefaults::standard().synchronize();
             return UserDefaults::standard().integerForKey("new") == 2;
         },
         [&] {
             home.relaunch();
             return UserDefaults::standard().integerForKey("new") == 2;
         },
         [] { return UserDefaults::standard().integerForKey("old") == 1; }},
        {"credentials", creds,
         [] { return CredentialStore::shared().set("new", Value("2")) && CredentialStore::shared().get("new") == Value("2"); },
         [&] {
             Sandbox::setHome(home.path());
             return CredentialStore::shared().get("new") == Value("2");
         },
         [] { return CredentialStore::shared().get("old") == Value("1"); }},
    };
    // What each store wrote when all was well.
    UserDefaults::standard().setInteger("old", 1);
    // Both files are written before either is moved away, so each case starts from a file holding
    // `old`.
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    ASSERT_TRUE(CredentialStore::shared().set("old", Value("1")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = c.path + ".saved";
        // The good file steps aside under another name, which frees the path for the link and
        // keeps its bytes for the second half.
        ASSERT_EQ(::rename(c.path.c_str(), saved.c_str()), 0);
        // A link to itself: there, but every open fails (ELOOP), as a file the user may not read
        // or a disk that fails would.
        ASSERT_EQ(::symlink(c.path.c_str(), c.path.c_str()), 0);
        // Both stores are made to forget what they hold, whichever the case is about, so the next
        // access has to try the unreadable path.
        home.relaunch();
        Sandbox::setHome(home.path());
        EXPECT_TRUE(c.set());
        EXPECT_EQ(kindAt(c.path), static_cast<mode_t>(S_IFLNK)) << "never overwritten while unreadable";
        // No copy beside it: the store must not take a failed open for damaged contents.
        EXPECT_FALSE(Files::exists(c.path + Files::kDamagedSuffix));
        // Readable again: the next write merges the file's values under the new ones.
        ASSERT_EQ(::unlink(c.path.c_str()), 0);
        ASSERT_EQ(::rename(saved.c_str(), c.path.c_str()), 0);
        // There is no relaunch before this call, so the store still holds what it gathered while
        // the file was out of reach. Writing now must give a file with `old` = 1 and `new` = 2.
        EXPECT_TRUE(c.set());
        UserDefaults::standard().synchronize();
        // The order matters: `reread` reopens the store, so `kept` then looks at what the file
        // holds and not at what memory held.
        EXPECT_TRUE(c.reread());
        EXPECT_TRUE(c.kept());
    }
}

// Clearing up happens when a store opens, and it must go by the exact form of the name, so that
// neighbours which merely look similar survive.
TEST(HostileStore, AStoreRemovesItsOwnStaleTemporariesWhenItOpens) {
    testsupport::TempHome home;
    const std::string prefs = Sandbox::preferencesPath() + "/lirvopad.defaults";
    const std::string creds = Sandbox::credentialsPath() + "/credentials";
    ASSERT_TRUE(Files::createDirectories(Sandbox::preferencesPath()));
    ASSERT_TRUE(Files::makePrivateFolder(Sandbox::credentialsPath()));
    // The first two names carry six characters after `.tmp` and must go. `.tmpshort` carries five
    // and `.other` has no such part, so both must stay.
    for (const std::string& p : {prefs + ".tmpA1b2C3", creds + ".tmpZz9Yy8", prefs + ".tmpshort", prefs + ".other"})
        ASSERT_TRUE(Files::createFile(p, "old secret"));
    // The relaunch alone opens nothing that this relies on; the lookup after it makes the defaults
    // open their file. Its answer is of no interest, and the same goes for the credentials below.
    home.relaunch();
    (void)UserDefaults::standard().hasKey("k");
    Sandbox::setHome(home.path());
    (void)CredentialStore::shared().get("k");
    EXPECT_FALSE(Files::exists(prefs + ".tmpA1b2C3"));
    EXPECT_FALSE(Files::exists(creds + ".tmpZz9Yy8"));
    EXPECT_TRUE(Files::exists(prefs + ".tmpshort")) << "only names the atomic write gives";
    EXPECT_TRUE(Files::exists(prefs + ".other"));
}

// Following a link here would let a write or a change of mode land outside the app's folders, so
// both calls must answer false and leave the target as it was.
TEST(HostileStore, AppendsAndThePrivateFolderRefuseLinks) {
    testsupport::TempHome home;
    const std::string outside = home.path() + "/outside";
    ASSERT_TRUE(Files::createDirectories(outside));
    // Set outright, because the mode of a new folder depends on the umask and the last check
    // compares with exactly 0755.
    ASSERT_EQ(::chmod(outside.c_str(), 0755), 0);
    ASSERT_TRUE(Files::createFile(outside + "/target", "mine"));

    const std::string link = Sandbox::documentsPath() + "/stats";
    ASSERT_TRUE(Files::createDirectories(Sandbox::documentsPath()));
    ASSERT_EQ(::symlink((outside + "/target").c_str(), link.c_str()), 0);
    EXPECT_FALSE(Files::append(link, "line\r\n"));
    EXPECT_EQ(Files::readFile(outside + "/target"), "mine");
    const std::string fifo = Sandbox::documentsPath() + "/fifo";
    // With no reader at the other end, a plain open for writing would wait for ever, so the append
    // has to return false without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(Files::append(fifo, "line\r\n")) << "never blocks on a FIFO";
    // The counterpart to the refusals: a name not there yet is accepted and the line appended.
    EXPECT_TRUE(Files::append(Sandbox::documentsPath() + "/plain", "line\r\n"));

    const std::string folderLink = home.path() + "/private";
    ASSERT_EQ(::symlink(outside.c_str(), folderLink.c_str()), 0);
    EXPECT_FALSE(Files::makePrivateFolder(folderLink));
    struct stat st;
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "the folder behind the link keeps its mode";
}
