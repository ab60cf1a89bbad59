#pragma once
// A screen for UI tests: a manual clock, a fresh display in a chosen orientation, the main
// window with a root view, and the headless driver. Tear-down lets pending toasts and animations
// run out so nothing leaks into the next test.
#include <gtest/gtest.h>

#include <memory>

#include "kit/core/Clock.h"
#include "kit/core/ImageData.h"
#include "kit/ui/Driver.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace testsupport {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the main window (index 0) with an empty root view, in the given orientation.
    void makeScreen(int orientation = kit::orientation::LandscapeRight);

    kit::ManualClock clock;
    kit::ui::Driver driver{&clock};
    std::shared_ptr<kit::Window> window;
    kit::ViewPtr root;
};

// One pixel of a picture (RGBA).
struct Pixel {
    int r, g, b, a;
};
Pixel pixelAt(const kit::ImageData& img, int x, int y);
// Whether some pixel in the rectangle is darker than `level` on every channel (text on light ground).
bool hasDarkPixel(const kit::ImageData& img, const kit::Rect& area, int level = 100);
// Whether some pixel in the rectangle is lighter than `level` on every channel.
bool hasLightPixel(const kit::ImageData& img, const kit::Rect& area, int level = 200);

}  // namespace testsupport

namespace testsupport {

// Compares a screenshot with tests/golden/<name>.png: a missing reference fails, and with
// LIRVO_UPDATE_GOLDEN=1 in the environment the reference is (re)written instead. Pixels may
// differ by a few levels (antialiasing); the picture's size may not. The top `skipRows` rows (the
// status bar's clock, which reads the local time zone) are not compared.
::testing::AssertionResult matchesGolden(const kit::ImageData& shot, const std::string& name, int skipRows = 20);

}  // namespace testsupport
