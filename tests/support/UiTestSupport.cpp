/*
 * Sets up and clears the shared UI state around a test, and judges rendered pictures. SetUp leaves
 * window and root null, so a test that needs a screen calls makeScreen before touching them. The
 * pixel searches scan part of a picture through one common template, while matchesGolden compares
 * a picture with a stored PNG and leaves the actual one in the temporary folder when the reference
 * is missing or too many pixels differ.
 */
#include "support/UiTestSupport.h"

#include "kit/core/RunLoop.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Keyboard.h"

namespace testsupport {

void UiTest::SetUp() {
    kit::AlertView::resetForTesting();
    kit::Keyboard::resetForTesting();
    kit::Display::shared().resetForTesting();
    kit::View::setAnimationsEnabled(true);
    kit::RunLoop::main().runPending();
}

// The clock moves on first, while the window and its views still exist; only then are the shared
// objects reset and the views released. The last runPending runs what these steps may have queued
// on the main loop.
void UiTest::TearDown() {
    // Toasts live 3 s at most, animations a second.
    driver.advance(30);
    kit::AlertView::resetForTesting();
    kit::Keyboard::resetForTesting();
    kit::Display::shared().resetForTesting();
    root.reset();
    window.reset();
    kit::RunLoop::main().runPending();
}

void UiTest::makeScreen(int orientation) {
    kit::Display::shared().setStatusBarOrientation(orientation);
    window = kit::Window::create();
    root = kit::View::make();
    root->setBackgroundColor(kit::Color::white());
    window->setRootView(root);
    window->makeKeyAndVisible();
    driver.settle();
}

// A position outside the picture gives a fully transparent pixel instead of reading past the
// buffer. Inside, with a width of 100, the pixel x 3, y 2 starts at byte (2 * 100 + 3) * 4 = 812.
Pixel pixelAt(const kit::ImageData& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return {0, 0, 0, 0};
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

namespace {
// Edges are cut to whole numbers and the far edge is left out: x from 1.5 to 4.2 tests columns 1,
// 2 and 3. Parts of the area outside the picture are skipped, and an empty area gives false.
template <class Pred>
bool anyPixel(const kit::ImageData& img, const kit::Rect& area, Pred pred) {
    for (int y = int(area.minY()); y < int(area.maxY()); ++y)
        for (int x = int(area.minX()); x < int(area.maxX()); ++x)
            if (x >= 0 && y >= 0 && x < img.width && y < img.height && pred(pixelAt(img, x, y))) return true;
    return false;
}
}  // namespace

// The alpha test matters here: a fully transparent pixel is often stored as 0, 0, 0 and would
// otherwise count as dark.
bool hasDarkPixel(const kit::ImageData& img, const kit::Rect& area, int level) {
    return anyPixel(img, area, [level](Pixel p) { return p.a > 0 && p.r < level && p.g < level && p.b < level; });
}

bool hasLightPixel(const kit::ImageData& img, const kit::Rect& area, int level) {
    return anyPixel(img, area, [level](Pixel p) { return p.a > 0 && p.r > level && p.g > level && p.b > level; });
}

}  // namespace testsupport

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/ui/Renderer.h"

namespace testsupport {

::testing::AssertionResult matchesGolden(const kit::ImageData& shot, const std::string& name, int skipRows) {
    namespace fs = std::filesystem;
    fs::path ref = fs::path(LIRVO_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
    fs::path actual = fs::path(::testing::TempDir()) / (name + ".actual.png");
    const char* update = std::getenv("LIRVO_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the reference; the picture is then not compared at all.
    if (update && std::string(update) == "1") {
        fs::create_directories(ref.parent_path());
        if (!kit::render::writePNG(shot, ref.string())) return ::testing::AssertionFailure() << "cannot write " << ref;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(ref, std::ios::binary);
    if (!in) {
        kit::render::writePNG(shot, actual.string());
        return ::testing::AssertionFailure() << "no reference " << ref << " (run with LIRVO_UPDATE_GOLDEN=1); got "
                                             << actual;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto expected = kit::ImageData::decode(bytes.str());
    if (!expected) return ::testing::AssertionFailure() << "unreadable reference " << ref;
    // The loop below indexes both pictures with the same offset, which is valid only when their
    // sizes are equal.
    if (expected->width != shot.width || expected->height != shot.height)
        return ::testing::AssertionFailure() << "size " << shot.width << "x" << shot.height << ", reference "
                                             << expected->width << "x" << expected->height;
    size_t off = 0;
    // Skipping works in bytes: 20 rows of a picture 480 wide start the loop at 20 * 480 * 4 =
    // 38400. A negative skipRows counts as 0, and one beyond the height compares nothing and
    // succeeds.
    for (size_t i = size_t(std::max(0, skipRows)) * size_t(shot.width) * 4; i < shot.rgba.size(); i += 4) {
        int worst = 0;
        // A pixel is judged by its worst channel and counts once, however many channels differ: a
        // difference of 24 passes, 25 counts.
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(shot.rgba[i + c]) - int(expected->rgba[i + c])));
        if (worst > 24) ++off;
    }
    // A few hundred pixels may move with antialiasing; a moved view changes thousands.
    if (off > 200) {
        kit::render::writePNG(shot, actual.string());
        return ::testing::AssertionFailure() << off << " pixels differ from " << ref << "; got " << actual;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
