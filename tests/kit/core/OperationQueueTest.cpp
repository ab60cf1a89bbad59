/*
 * Checks three separate pieces: how an operation queue limits, orders and drops work; how pictures
 * are encoded, decoded and read smaller; and how UTF-8 text is measured and cut in UTF-16 units.
 * The queue tests hold their workers with atomics or a mutex, while the picture tests build pixels
 * in memory, encode them and compare what is read back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "kit/core/ImageDecode.h"
#include "kit/core/ImageData.h"
#include "kit/core/OperationQueue.h"
#include "kit/core/Utf16.h"
#include "support/HugePicture.h"

using namespace kit;

TEST(OperationQueue, RespectsConcurrencyLimitAndCancelAll) {
    OperationQueue q(2);
    std::atomic<int> running{0}, peak{0}, done{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 6; ++i)
        q.addOperation([&] {
            int now = ++running;
            int p = peak.load();
            // A failed exchange reloads p with the current peak, so the loop ends once this thread
            // has stored its count or another has stored one at least as high.
            while (now > p && !peak.compare_exchange_weak(p, now)) {}
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
            ++done;
        });
    while (running.load() < 2) std::this_thread::yield();
    // Running operations count too: two held at the release flag and four waiting.
    EXPECT_EQ(q.operationCount(), 6u);
    // Must come before release is set. Otherwise a worker that finishes could take a waiting
    // operation, and done would pass 2.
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
    // The lock keeps push_back sound even if operations overlapped; the order itself comes from
    // the single worker.
    for (int i = 0; i < 20; ++i) q.addOperation([&, i] { std::lock_guard l(m); order.push_back(i); });
    ASSERT_TRUE(q.waitUntilAllOperationsAreFinished(10));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(ImageData, PngRoundTripAndGarbageRejected) {
    ImageData img;
    img.width = 3;
    img.height = 2;
    // Red goes 0, 40, 80 up to 200, so it fits a byte and differs in each pixel, which makes a
    // misplaced pixel show.
    for (int i = 0; i < 6; ++i) img.rgba.insert(img.rgba.end(), {uint8_t(i * 40), 10, 200, 255});
    std::string png = img.encodePNG();
    ASSERT_TRUE(ImageData::isPNG(png));
    auto back = ImageData::decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->rgba, img.rgba);
    EXPECT_FALSE(ImageData::decode("not a picture"));
    // Thirty bytes keep the PNG signature but end inside the header chunk, so recognising the
    // format is not enough to decode it.
    EXPECT_FALSE(ImageData::decode(png.substr(0, 30)));
    EXPECT_FALSE(ImageData::decode("\xFF\xD8\xFF\xE0garbage"));
}

// Reading smaller: whole source pixels averaged into each target pixel, weighted by their
// alpha, the aspect kept; never larger than the picture.
TEST(ImageData, ReadSmallerAveragesWholePixelsAndKeepsTheAspect) {
    ImageData img;
    img.width = 40;
    img.height = 20;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // The left half is opaque red. The right half alternates clear and opaque blue
            // columns, so a 4x4 block there has eight pixels of each.
            if (x < 20) img.rgba.insert(img.rgba.end(), {200, 0, 0, 255});
            else img.rgba.insert(img.rgba.end(), {0, 0, 200, uint8_t(x % 2 ? 255 : 0)});
        }
    const std::string png = img.encodePNG();
    auto size = imageDimensions(png);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 40);
    EXPECT_EQ(size->height, 20);
    // Forty by twenty into a 10x10 box is limited by the width: a factor of 4 gives 10x5, and each
    // target pixel averages a 4x4 block.
    auto small = decodeImage(png, 10, 10);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 10);
    EXPECT_EQ(small->height, 5);
    auto at = [&](int x, int y) { return &small->rgba[size_t(y * small->width + x) * 4]; };
    EXPECT_EQ((std::vector<int>{at(1, 1)[0], at(1, 1)[2], at(1, 1)[3]}), (std::vector<int>{200, 0, 255}));
    // Half clear, half opaque blue: the colour of the opaque ones, half the alpha.
    EXPECT_EQ((std::vector<int>{at(8, 3)[0], at(8, 3)[2], at(8, 3)[3]}), (std::vector<int>{0, 200, 127}));
    auto same = decodeImage(png, 100, 100);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->rgba, img.rgba) << "never made larger";

    ImageData flat;
    flat.width = 64;
    flat.height = 32;
    for (int i = 0; i < 64 * 32; ++i) flat.rgba.insert(flat.rgba.end(), {uint8_t(30), 160, 90, 255});
    const std::string jpeg = flat.encodeJPEG(100);
    ASSERT_EQ(imageDimensions(jpeg)->width, 64);
    // The factor is again 4, giving 16x8. JPEG is lossy, so the green value is compared with a
    // tolerance.
    auto shrunk = decodeImage(jpeg, 16, 16);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->width, 16);
    EXPECT_EQ(shrunk->height, 8);
    EXPECT_NEAR(shrunk->rgba[1], 160, 4);
    EXPECT_FALSE(decodeImage("not a picture", 10, 10));
    // Unlike a cut inside the header, 60 bytes still hold the full dimensions, so the failure has
    // to come from the missing pixel data.
    EXPECT_FALSE(decodeImage(png.substr(0, 60), 10, 10)) << "cut short";
}

// A picture of 64 megapixels in a few hundred kilobytes is read at the size asked without ever
// holding its whole size in memory.
TEST(ImageData, AHugePictureIsReadAtTheSizeAskedInLittleMemory) {
    // That is 67,108,864 pixels; at four bytes each the full picture would take 256 MiB for its
    // pixels alone.
    const std::string png = testsupport::blankPng(8192, 8192);
    auto small = decodeImage(png, 240, 240);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 240);
    EXPECT_EQ(small->height, 240);
    EXPECT_LT(testsupport::peakMegabytes(), 300);
    // One more column adds 8192 pixels, so 8192x8192 is accepted and the next width is already
    // refused.
    EXPECT_FALSE(decodeImage(testsupport::blankPng(8193, 8192), 240, 240)) << "more pixels than a picture may declare";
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
    // Steps by whole pixels of four bytes and compares red and blue within 3, since even quality
    // 100 is not lossless.
    for (size_t i = 0; i < back->rgba.size(); i += 4) {
        EXPECT_NEAR(back->rgba[i], 200, 3);
        EXPECT_NEAR(back->rgba[i + 2], 30, 3);
    }
    // A picture without pixels encodes to an empty string, not to a file of zero size.
    EXPECT_EQ(ImageData().encodeJPEG(100), "");
}

TEST(Utf16, CountsUnitsAndNeverCutsCharacters) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("我最爱听"), 4u);
    EXPECT_EQ(utf16Length("a\xF0\x9F\x8E\xB5"), 3u);  // a surrogate pair counts two
    EXPECT_EQ(utf16Prefix("我最爱听", 2), "我最");
    // Two units would end between the halves of the surrogate pair, so the whole character is left
    // out and the result is one unit shorter than asked.
    EXPECT_EQ(utf16Prefix("a\xF0\x9F\x8E\xB5z", 2), "a");
    EXPECT_EQ(utf16Substring("我最爱听", 1, 2), "最爱");
}

TEST(Utf16, TellsWellFormedUtf8) {
    // The invalid cases are a byte never used in UTF-8, a cut sequence, overlong forms of two and
    // three bytes, a surrogate, a value past U+10FFFF and a lone continuation byte.
    const std::pair<std::string, bool> cases[] = {
        {"", true},           {"abc", true},           {"我最爱听", true},    {"a\xF0\x9F\x8E\xB5", true},
        {"\xff", false},      {"\xE6\x88", false},     {"\xC0\xAF", false},  {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\x80", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(isValidUtf8(bytes), valid) << bytes.size();
}
