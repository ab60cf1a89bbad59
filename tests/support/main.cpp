#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"

int main(int argc, char** argv) {
    // The test thread is the main thread of the system under test.
    kit::RunLoop::bindMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
