// Offscreen bitmaps: the bottom-up space, flips, grey-mask clipping and the picture made of them.
#include <gtest/gtest.h>

#include "kit/ui/Bitmap.h"
#include "support/UiTestSupport.h"

using namespace kit;
using testsupport::pixelAt;

namespace {

// A picture whose every row has its own red level (row r: red r) and whose left half is blue.
ImagePtr rowsPicture(int w, int h) {
    ImageData d;
    d.width = w;
    d.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.rgba.insert(d.rgba.end(), {uint8_t(y), 0, uint8_t(x < w / 2 ? 255 : 0), 255});
    return Image::withData(d);
}

}  // namespace

TEST(Bitmap, APictureDrawnIntoTheBottomUpSpaceLandsUpright) {
    BitmapContext b(20, 10);
    auto pic = rowsPicture(20, 10);
    b.drawImage(*pic, {0, 0, 20, 10});
    ImageData out = b.data();
    ASSERT_EQ(out.width, 20);
    ASSERT_EQ(out.height, 10);
    for (int y : {0, 4, 9}) EXPECT_EQ(pixelAt(out, 15, y).r, y);
    EXPECT_EQ(pixelAt(out, 2, 3).b, 255);
    EXPECT_EQ(pixelAt(out, 17, 3).b, 0);
    // A rectangle is placed from the lower-left corner: (15, 0, 5, 5) is the lower right.
    BitmapContext corner(20, 10);
    corner.drawImage(*rowsPicture(5, 5), {15, 0, 5, 5});
    ImageData c = corner.data();
    EXPECT_EQ(pixelAt(c, 17, 7).a, 255);
    EXPECT_EQ(pixelAt(c, 17, 2).a, 0);
    EXPECT_EQ(pixelAt(c, 2, 7).a, 0);
    EXPECT_NE(b.makeImage(), nullptr);
}

TEST(Bitmap, AFlipShowsTheLowestRowsUpsideDown) {
    // A bitmap 4 high with the space flipped shows the picture's last 4 rows, the last one on top.
    BitmapContext b(20, 4);
    b.translate(0, 4);
    b.scale(1, -1);
    b.drawImage(*rowsPicture(20, 10), {0, 0, 20, 10});
    ImageData out = b.data();
    for (int y = 0; y < 4; ++y) EXPECT_EQ(pixelAt(out, 15, y).r, 9 - y) << y;
    EXPECT_EQ(pixelAt(out, 2, 0).b, 255);  // left stays left
}

TEST(Bitmap, AGreyGradientMaskFadesWhatIsDrawnAfterIt) {
    GrayBitmap mask(1, 100);
    mask.fillLinearGradient({0, 0}, {0, 100}, 0.0, 1.0);
    EXPECT_GE(mask.at(0, 0), 250);  // bottom-up: the top row is the white end
    EXPECT_LE(mask.at(0, 99), 5);

    BitmapContext b(30, 100);
    b.clipToMask({0, 0, 30, 100}, mask);
    b.drawImage(*rowsPicture(30, 100), {0, 0, 30, 100});
    ImageData out = b.data();
    EXPECT_GE(pixelAt(out, 10, 0).a, 250);
    EXPECT_LE(pixelAt(out, 10, 99).a, 5);
    int previous = 256;
    for (int y = 0; y < 100; y += 9) {
        const int a = pixelAt(out, 25, y).a;
        EXPECT_LT(a, previous) << y;
        previous = a;
    }
    // Colours keep their value under the fade.
    EXPECT_NEAR(pixelAt(out, 10, 50).r, 50, 2);

    // Outside the mask's rectangle nothing lands; a second mask keeps what both let through.
    BitmapContext half(30, 100);
    GrayBitmap white(1, 1);
    white.fillLinearGradient({0, 0}, {0, 1}, 1.0, 1.0);
    half.clipToMask({0, 0, 30, 50}, white);  // the lower half
    half.clipToMask({0, 0, 30, 100}, mask);
    half.drawImage(*rowsPicture(30, 100), {0, 0, 30, 100});
    ImageData h = half.data();
    EXPECT_EQ(pixelAt(h, 10, 20).a, 0);
    EXPECT_NEAR(pixelAt(h, 10, 60).a, pixelAt(out, 10, 60).a, 2);
}
