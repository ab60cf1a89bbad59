#include "support/UiTestSupport.h"

#include "kit/core/RunLoop.h"
#include "kit/ui/AlertView.h"

namespace testsupport {

void UiTest::SetUp() {
    kit::AlertView::resetForTesting();
    kit::Display::shared().resetForTesting();
    kit::View::setAnimationsEnabled(true);
    kit::RunLoop::main().runPending();
}

void UiTest::TearDown() {
    // Toasts live 3 s at most, animations a second.
    driver.advance(30);
    kit::AlertView::resetForTesting();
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

Pixel pixelAt(const kit::ImageData& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return {0, 0, 0, 0};
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

namespace {
template <class Pred>
bool anyPixel(const kit::ImageData& img, const kit::Rect& area, Pred pred) {
    for (int y = int(area.minY()); y < int(area.maxY()); ++y)
        for (int x = int(area.minX()); x < int(area.maxX()); ++x)
            if (x >= 0 && y >= 0 && x < img.width && y < img.height && pred(pixelAt(img, x, y))) return true;
    return false;
}
}  // namespace

bool hasDarkPixel(const kit::ImageData& img, const kit::Rect& area, int level) {
    return anyPixel(img, area, [level](Pixel p) { return p.a > 0 && p.r < level && p.g < level && p.b < level; });
}

bool hasLightPixel(const kit::ImageData& img, const kit::Rect& area, int level) {
    return anyPixel(img, area, [level](Pixel p) { return p.a > 0 && p.r > level && p.g > level && p.b > level; });
}

}  // namespace testsupport
