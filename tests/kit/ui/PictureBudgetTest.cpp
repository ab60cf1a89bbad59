// What a page's pictures may cost together: pictures past either budget are refused.
#include "kit/ui/PictureBudget.h"

#include <gtest/gtest.h>

#include "support/HugePicture.h"

using kit::PictureBudget;

namespace {

TEST(PictureBudget, PicturesPastEitherBudgetAreRefusedAndANewPageStartsAfresh) {
    const std::string big = testsupport::blankPng(400, 200), small = testsupport::blankPng(40, 20);
    struct Case {
        const char* what;
        int64_t kept, source;
        std::vector<bool> read;  // big, big, small, in that order
    } cases[] = {
        {"room for everything", 1 << 20, 1 << 20, {true, true, true}},
        // Kept at 100 x 50: two bigs keep 10,000 pixels, the small one 800 more.
        {"the kept pixels run out", 10000, 1 << 20, {true, true, false}},
        // Two bigs read 160,000 source pixels however small they are kept.
        {"the source pixels run out", 1 << 20, 100000, {true, false, true}},
        {"a refused picture costs nothing", 5800, 1 << 20, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureBudget budget(100, c.kept, c.source);
        std::vector<bool> read;
        for (const std::string* p : {&big, &big, &small}) {
            auto data = budget.read(*p);
            if (data && p == &big) {
                EXPECT_EQ(data->width, 100);
                EXPECT_EQ(data->height, 50);
            }
            read.push_back(data.has_value());
        }
        EXPECT_EQ(read, c.read);
        budget.reset();
        EXPECT_TRUE(budget.read(big).has_value()) << "a new page spends again from nothing";
    }
    PictureBudget budget(100, 1 << 20, 1 << 20);
    EXPECT_FALSE(budget.read("not a picture"));
}

}  // namespace
