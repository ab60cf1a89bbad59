#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/core/RunLoop.h"
#include "kit/store/Files.h"

int main(int argc, char** argv) {
    // The test thread is the main thread of the system under test.
    kit::RunLoop::bindMainThread();
    // Tests without a home of their own, and the programs they start, must never write into the
    // user's real data folder nor share one with test processes running beside them: each test
    // process gets a throw-away data folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string dataHome = std::string(tmp && *tmp ? tmp : "/tmp") + "/lirvo-test-data-XXXXXX";
    if (!::mkdtemp(dataHome.data())) return 2;
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    kit::Files::removeItem(dataHome);
    return rc;
}
