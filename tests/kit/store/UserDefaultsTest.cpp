/*
 * Checks that the user defaults keep absent, zero and empty apart, bring back each kind of value
 * used here after a relaunch, and save themselves after a delay. Values go into memory first and
 * reach the file by `synchronize` or by the autosave timer, and `relaunch` drops whatever was not
 * written. The credential store is checked last: it keeps its own private file, and its changes
 * need no separate save.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"
#include "kit/store/UserDefaults.h"
#include "support/TempHome.h"

using namespace kit;

// `integerForKey` answers 0 both for an absent key and for a stored 0, so callers who care must
// ask `hasKey` or look for a null object.
TEST(UserDefaults, AbsentKeyIsToldApartFromZeroAndEmpty) {
    testsupport::TempHome home;
    auto& d = UserDefaults::standard();
    EXPECT_FALSE(d.hasKey("n"));
    EXPECT_TRUE(d.objectForKey("n").isNull());
    EXPECT_EQ(d.integerForKey("n"), 0);
    EXPECT_EQ(d.stringForKey("s"), std::nullopt);

    d.setInteger("n", 0);
    d.setString("s", "");
    EXPECT_TRUE(d.hasKey("n"));
    EXPECT_EQ(d.objectForKey("n"), Value(0));
    EXPECT_EQ(d.stringForKey("s"), std::optional<std::string>(""));
    d.removeObjectForKey("n");
    EXPECT_FALSE(d.hasKey("n"));
}

TEST(UserDefaults, EveryKindSurvivesARelaunch) {
    testsupport::TempHome home;
    auto& d = UserDefaults::standard();
    d.setInteger("i", -7);
    d.setBool("b", true);
    d.setDouble("x", 2.5);
    d.setString("s", "歌手 'x'");
    // Holds a zero byte and 0xff, which is never valid in UTF-8, so the file format may not treat
    // data as text.
    d.setObject("data", Data{std::string("\0\x01\xff", 3)});
    // The milliseconds do not fit in 32 bits and end in 123, so rounding to seconds or narrowing
    // the number would show.
    d.setObject("date", Date{1767225600123});
    // Keys that begin with a dollar sign are ordinary keys. The dictionary with `$date` below must
    // come back as a dictionary and not as a date.
    d.setObject("a", Array{Value("one"), Value(2), Value(Dictionary{{"$k", Value(true)}})});
    d.setObject("dict", Dictionary{{"$date", Value(1)}, {"k", Value("v")}});
    ASSERT_TRUE(d.synchronize());
    home.relaunch();

    auto& again = UserDefaults::standard();
    EXPECT_NE(&again, &d);
    EXPECT_EQ(again.integerForKey("i"), -7);
    EXPECT_EQ(again.objectForKey("b"), Value(true));
    EXPECT_EQ(again.objectForKey("x"), Value(2.5));
    EXPECT_EQ(again.stringForKey("s"), std::optional<std::string>("歌手 'x'"));
    EXPECT_EQ(again.dataForKey("data")->bytes, std::string("\0\x01\xff", 3));
    EXPECT_EQ(again.objectForKey("date").date()->ms, 1767225600123);
    EXPECT_EQ(again.objectForKey("a"), Value(Array{Value("one"), Value(2), Value(Dictionary{{"$k", Value(true)}})}));
    EXPECT_EQ(again.objectForKey("dict"), Value(Dictionary{{"$date", Value(1)}, {"k", Value("v")}}));
}

// The first half shows that a change alone writes nothing; the second that it is written once the
// delay has passed, without a call to `synchronize`.
TEST(UserDefaults, UnsavedChangesAreLostOnCrashButTheTimerSavesThem) {
    testsupport::TempHome home;
    ManualClock clock;
    UserDefaults::standard().setInteger("early", 1);
    home.relaunch();
    EXPECT_FALSE(UserDefaults::standard().hasKey("early")) << "nothing was written yet";

    UserDefaults::standard().setInteger("late", 2);
    // One pass before the clock moves lets waiting work run, then the clock goes 0.1 past the
    // delay, and the second pass lets the save that is now due run.
    RunLoop::main().runPending();
    clock.advance(UserDefaults::kAutosaveDelay + 0.1);
    RunLoop::main().runPending();
    home.relaunch();
    EXPECT_EQ(UserDefaults::standard().integerForKey("late"), 2);
}

// Registered values are a fallback: `integerForKey` gives 5 while `hasKey` still says no, and a
// value that was set wins over them.
TEST(UserDefaults, RegisteredDefaultsAnswerForMissingKeysOnly) {
    testsupport::TempHome home;
    auto& d = UserDefaults::standard();
    d.registerDefaults({{"r", Value(5)}});
    EXPECT_EQ(d.integerForKey("r"), 5);
    EXPECT_FALSE(d.hasKey("r"));
    d.setInteger("r", 6);
    EXPECT_EQ(d.integerForKey("r"), 6);
}

TEST(UserDefaults, DamagedFileReadsEmpty) {
    testsupport::TempHome home;
    UserDefaults::standard().setInteger("k", 1);
    UserDefaults::standard().synchronize();
    auto path = UserDefaults::standard().path();
    auto bytes = *Files::readFile(path);
    // Two bytes short, the file must count as damaged as a whole, so `k` reads as absent.
    ASSERT_TRUE(Files::writeAtomically(path, bytes.substr(0, bytes.size() - 2)));
    home.relaunch();
    EXPECT_FALSE(UserDefaults::standard().hasKey("k"));
}

TEST(UserDefaults, ThreadsWriteAndReadTogether) {
    testsupport::TempHome home;
    // Each thread's lambda copies the shared pointer, so the defaults stay alive for as long as a
    // thread uses them.
    auto d = UserDefaults::standardShared();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([d, t] {
            for (int i = 0; i < 200; ++i) {
                d->setInteger("t" + std::to_string(t), i);
                (void)d->integerForKey("t0");
                // Saves at 0, 50, 100 and 150, while other threads write. Changes after the last
                // of these reach the file for certain only through the save after the joins, which
                // is why 199 is expected for each thread.
                if (i % 50 == 0) d->synchronize();
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(d->synchronize());
    home.relaunch();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(UserDefaults::standard().integerForKey("t" + std::to_string(t)), 199);
}

// Data must come back as data and text as text. The reference `c` is used on after `setHome`, so
// that call has to leave the shared store in place.
TEST(CredentialStore, KeepsKindInAPrivateFile) {
    testsupport::TempHome home;
    auto& c = CredentialStore::shared();
    EXPECT_TRUE(c.get("pw").isNull());
    ASSERT_TRUE(c.set("pw", Data{"secret"}));
    ASSERT_TRUE(c.set("text", Value("abc")));
    Sandbox::setHome(home.path());  // a relaunch reads the file again
    EXPECT_EQ(c.get("pw"), Value(Data{"secret"}));
    EXPECT_EQ(c.get("text"), Value("abc"));
    EXPECT_TRUE(c.remove("text"));
    // False the second time, as the key is already gone.
    EXPECT_FALSE(c.remove("text"));
    EXPECT_TRUE(c.get("text").isNull());

    struct stat dir, file;
    ASSERT_EQ(::stat(Sandbox::credentialsPath().c_str(), &dir), 0);
    ASSERT_EQ(::stat((Sandbox::credentialsPath() + "/credentials").c_str(), &file), 0);
    // Owner only, for the folder as well as for the file in it; the mask drops the bits for the
    // file type.
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(UserDefaults::standard().objectForKey("pw"), Value()) << "never in the defaults";
}
