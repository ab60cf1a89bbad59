#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "kit/core/ImageData.h"
#include "kit/core/OperationQueue.h"
#include "kit/core/Utf16.h"

using namespace kit;

TEST(OperationQueue, RespectsConcurrencyLimitAndCancelAll) {
    OperationQueue q(2);
    std::atomic<int> running{0}, peak{0}, done{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 6; ++i)
        q.addOperation([&] {
            int now = ++running;
            int p = peak.load();
            while (now > p && !peak.compare_exchange_weak(p, now)) {}
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
            ++done;
        });
    while (running.load() < 2) std::this_thread::yield();
    EXPECT_EQ(q.operationCount(), 6u);
    q.cancelAllOperations();
    release = true;
    EXPECT_TRUE(q.waitUntilAllOperationsAreFinished(10));
    EXPECT_EQ(peak.load(), 2);
    EXPECT_EQ(done.load(), 2) << "operations that had not started are dropped";
}

TEST(OperationQueue, RunsInOrderWithOneWorker) {
    OperationQueue q(1);
    std::mutex m;
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) q.addOperation([&, i] { std::lock_guard l(m); order.push_back(i); });
    ASSERT_TRUE(q.waitUntilAllOperationsAreFinished(10));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(ImageData, PngRoundTripAndGarbageRejected) {
    ImageData img;
    img.width = 3;
    img.height = 2;
    for (int i = 0; i < 6; ++i) img.rgba.insert(img.rgba.end(), {uint8_t(i * 40), 10, 200, 255});
    std::string png = img.encodePNG();
    ASSERT_TRUE(ImageData::isPNG(png));
    auto back = ImageData::decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->rgba, img.rgba);
    EXPECT_FALSE(ImageData::decode("not a picture"));
    EXPECT_FALSE(ImageData::decode(png.substr(0, 30)));
    EXPECT_FALSE(ImageData::decode("\xFF\xD8\xFF\xE0garbage"));
}

TEST(ImageData, JpegAtBestQualityReadsBackClose) {
    ImageData img;
    img.width = 16;
    img.height = 8;
    for (int i = 0; i < 16 * 8; ++i) img.rgba.insert(img.rgba.end(), {uint8_t(200), 60, 30, 255});
    std::string jpeg = img.encodeJPEG(100);
    ASSERT_TRUE(ImageData::isJPEG(jpeg));
    auto back = ImageData::decode(jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 16);
    EXPECT_EQ(back->height, 8);
    for (size_t i = 0; i < back->rgba.size(); i += 4) {
        EXPECT_NEAR(back->rgba[i], 200, 3);
        EXPECT_NEAR(back->rgba[i + 2], 30, 3);
    }
    EXPECT_EQ(ImageData().encodeJPEG(100), "");
}

TEST(Utf16, CountsUnitsAndNeverCutsCharacters) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("我最爱听"), 4u);
    EXPECT_EQ(utf16Length("a\xF0\x9F\x8E\xB5"), 3u);  // a surrogate pair counts two
    EXPECT_EQ(utf16Prefix("我最爱听", 2), "我最");
    EXPECT_EQ(utf16Prefix("a\xF0\x9F\x8E\xB5z", 2), "a");
    EXPECT_EQ(utf16Substring("我最爱听", 1, 2), "最爱");
}

TEST(Utf16, TellsWellFormedUtf8) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},           {"abc", true},           {"我最爱听", true},    {"a\xF0\x9F\x8E\xB5", true},
        {"\xff", false},      {"\xE6\x88", false},     {"\xC0\xAF", false},  {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\x80", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(isValidUtf8(bytes), valid) << bytes.size();
}
