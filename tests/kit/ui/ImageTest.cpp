/*
 * Checks how pictures are found, shared, sized and drawn. Lookups by name go through a cache,
 * lookups by path read a file, and a shared resource lives just as long as someone holds it.
 * Drawing is checked on pixels: small pictures are built in memory as RGBA bytes, then drawn
 * through cairo or through an ImageView and render::view, and single points are read back. The
 * other tests depend on the resource pictures, whose sizes must fit the positions the screens use.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/SharedPicture.h"
#include "kit/ui/Renderer.h"
#include "support/UiTestSupport.h"

using namespace kit;
using testsupport::pixelAt;

TEST(Image, NamedWithOrWithoutExtensionIsCachedAndMissingIsNull) {
    auto a = Image::named("toast_bg.png");
    ASSERT_NE(a, nullptr);
    // The pointers are compared, so both spellings must lead to one cache entry and not to two
    // equal pictures.
    EXPECT_EQ(Image::named("toast_bg"), a);
    EXPECT_EQ(a->size(), (Size{360, 90}));
    EXPECT_EQ(Image::named("no_such_picture.png"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
    // Names never leave the resource folders.
    EXPECT_EQ(Image::pathForResource("../pictures/toast_bg", "png"), "");
    EXPECT_NE(Image::pathForResource("content_load_error_bg", "png"), "");
    EXPECT_NE(Image::withContentsOfFile(Image::pathForResource("content_load_error_bg", "png")), nullptr);
    EXPECT_EQ(Image::withContentsOfFile("/nonexistent/file.png"), nullptr);
}

// The picture has to be one that nothing else holds, or letting go of it here would not free it.
// The tests here load content_load_error_bg by path or as a shared resource, not through
// Image::named.
TEST(Image, ASharedResourceIsOnePictureWhileHeldAndReadAgainOnceLetGo) {
    auto a = sharedResourcePicture("content_load_error_bg");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sharedResourcePicture("content_load_error_bg"), a);
    // A weak pointer watches the picture without keeping it alive, so it expires as soon as the
    // last owner lets go.
    std::weak_ptr<Image> letGo = a;
    a.reset();
    EXPECT_TRUE(letGo.expired());  // no cache keeps it
    auto b = sharedResourcePicture("content_load_error_bg");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size(), Image::withContentsOfFile(Image::pathForResource("content_load_error_bg", "png"))->size());
    EXPECT_EQ(sharedResourcePicture("no_such_picture"), nullptr);
    // A picture the cache holds by name is that same picture.
    auto named = Image::named("toast_bg");
    EXPECT_EQ(sharedResourcePicture("toast_bg"), named);
}

TEST(Image, OpaqueClearAndPartlyClearPixelsAreDrawnPremultiplied) {
    ImageData data;
    data.width = 3;
    data.height = 1;
    data.rgba = {255, 0, 0, 255, 0, 255, 0, 0, 0, 200, 255, 128};
    auto img = Image::withData(data);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 1);
    cairo_t* cr = cairo_create(s);
    img->drawAtPoint(cr, {0, 0});
    cairo_destroy(cr);
    // Cairo may still hold drawing back, so the surface must be flushed before its memory is read
    // directly.
    cairo_surface_flush(s);
    // ARGB32 keeps each pixel as one 32-bit word in the machine's own byte order, with alpha in
    // the top byte. Reading whole words makes the expected values hold on either byte order.
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
    EXPECT_EQ(px[0], 0xffff0000u);
    // The source pixel is green with alpha 0. Premultiplying wipes out its colour, so the whole
    // word is zero.
    EXPECT_EQ(px[1], 0x00000000u);
    EXPECT_EQ(px[2], 0x80006480u);  // 200 * 128 / 255 = 100, 255 * 128 / 255 = 128
    cairo_surface_destroy(s);
}

TEST(Image, PicturesHonourTheSizesTheScreensNeed) {
    // The icon toast's caption lies from 115 to 135; the dialog holds its label and button.
    EXPECT_GE(Image::named("tips_bg.png")->size().height, 135);
    Size dialog = Image::named("dialog_bg.png")->size();
    EXPECT_GE(dialog.width, 322);
    Size button = Image::named("paypad_queding.png")->size();
    // What is left to the right of the button must equal the 25 on its left, so the dialog has to
    // be exactly 50 wider than the button. A new picture for either one must keep that.
    EXPECT_EQ(dialog.width - (25 + button.width), 25) << "the one button placed at x 25 sits centred";
    EXPECT_LE(215 + button.height, dialog.height);
    Size toast = Image::named("toast_bg.png")->size();
    EXPECT_GT(toast.width, 80);
    EXPECT_GT(toast.height, 40);
    EXPECT_GE(Image::named("tips_suc_bg.png")->size().width, 126 + 160);
}

namespace {
// A 5 x 5 picture: red border column/row on the left/top, blue on the right/bottom, green inside.
ImagePtr testPicture() {
    ImageData d;
    d.width = d.height = 5;
    d.rgba.resize(5 * 5 * 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Rows follow one another without padding, four bytes a pixel: x 3, y 1 starts at byte
            // (1 * 5 + 3) * 4 = 32.
            uint8_t* p = &d.rgba[(y * 5 + x) * 4];
            // Where both flags hold, as at x 0, y 4, blue wins. Neither holds at x 2, y 2 alone,
            // which makes that the single green pixel.
            bool lt = x < 2 || y < 2, rb = x > 2 || y > 2;
            p[0] = lt && !rb ? 255 : 0;
            p[1] = !lt && !rb ? 255 : 0;
            p[2] = rb ? 255 : 0;
            p[3] = 255;
        }
    return Image::withData(std::move(d));
}
}  // namespace

TEST(Image, StretchableKeepsCapsAndStretchesTheMiddle) {
    auto pic = testPicture()->stretchable(2, 2);
    EXPECT_EQ(pic->leftCapWidth(), 2);
    ImageView v(Rect{0, 0, 40, 30});
    v.setImage(pic);
    ImageData out = render::view(v);
    ASSERT_EQ(out.width, 40);
    // Caps stay 2 pixels wide (left/top red) and 2 pixels (right/bottom blue).
    EXPECT_EQ(pixelAt(out, 1, 15).r, 255);
    EXPECT_EQ(pixelAt(out, 20, 1).r, 255);
    EXPECT_EQ(pixelAt(out, 38, 15).b, 255);
    EXPECT_EQ(pixelAt(out, 20, 29).b, 255);
    // The one middle pixel fills everything between.
    for (int x : {2, 10, 20, 37}) EXPECT_EQ(pixelAt(out, x, 15).g, 255) << x;
    // Without caps the whole picture scales: the red band grows with it.
    v.setImage(testPicture());
    ImageData scaled = render::view(v);
    // The 5 x 5 picture now fills 40 x 30, so each source pixel covers 8 x 6. Point 10, 5 falls in
    // column 1 of row 0, which is red.
    EXPECT_EQ(pixelAt(scaled, 5, 5).r, 255);
    EXPECT_EQ(pixelAt(scaled, 10, 5).r, 255);  // a 2-pixel cap would have ended at x = 2
    EXPECT_EQ(pixelAt(scaled, 10, 5).g, 0);
}

TEST(Image, PortraitTwinsAreChosenByOrientation) {
    EXPECT_EQ(Image::portraitName("panel_bg.png"), "panel_bg_sp");
    auto landscape = Image::named("widget_page_bg", 3);
    auto portrait = Image::named("widget_page_bg.png", 1);
    ASSERT_NE(landscape, nullptr);
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(landscape->size(), (Size{1024, 748}));
    EXPECT_EQ(portrait->size(), (Size{768, 1004}));
    // Orientations 1 and 2 share one portrait picture, down to the same object.
    EXPECT_EQ(Image::named("widget_page_bg", 2), portrait);
    // Without a twin the landscape picture serves both.
    EXPECT_EQ(Image::named("toast_bg", 1), Image::named("toast_bg"));
}

TEST(Image, ImageViewTakesThePicturesSize) {
    auto pic = Image::named("tips_bg");
    ImageView v(pic);
    EXPECT_EQ(v.frame(), (Rect{{0, 0}, pic->size()}));
    EXPECT_FALSE(v.isUserInteractionEnabled());
}
