#include "kit/ui/FrontEnd.h"

#include <SDL2/SDL.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "kit/core/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/ui/Compositor.h"
#include "kit/ui/HardwareKeyboard.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

namespace detail {
// The X server connection's descriptor of the window's display; -1 under other drivers.
int displayConnectionFd(SDL_Window* window);
}  // namespace detail

struct FrontEnd::Impl {
    SDL_Window* window = nullptr;
    // The window's own pixels (SDL's software framebuffer, shared memory with the X server):
    // the compositor draws into them directly when their format is Cairo's; otherwise it keeps
    // its own picture and the marked rectangles are copied over.
    SDL_Surface* bound = nullptr;
    bool direct = false;
    bool rebind = true;
    Compositor compositor;
    // The display connection's descriptor: the run loop's wait wakes when input arrives.
    int connectionFd = -1;
    bool fingerDown = false;
    bool closed = false;
    std::function<void()> afterFirstFrame;
};

FrontEnd::FrontEnd() : impl_(std::make_unique<Impl>()) {}

FrontEnd::~FrontEnd() {
    if (impl_->window) {
        SDL_DestroyWindow(impl_->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setHardwareKeyboard(false);
    }
}

bool FrontEnd::open(const std::string& title) {
    if (impl_->window) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        return false;
    }
    // The picture is drawn by Cairo in memory: SDL's plain framebuffer shows it, without a GPU
    // renderer (which on a machine without one would set up GL in software for nothing).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const Size s = Display::shared().screenSize();
    impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(s.width),
                                     int(s.height), SDL_WINDOW_SHOWN);
    if (!impl_->window) {
        error_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    impl_->connectionFd = detail::displayConnectionFd(impl_->window);
    impl_->rebind = true;
    SDL_StartTextInput();
    // Typing comes from the desktop's keyboard: no on-screen keyboard covers the screens.
    setHardwareKeyboard(true);
    // Addresses opened outside the application go to the desktop only when one shows it.
    Application::shared().setHasDisplay(!isHeadless());
    return true;
}

bool FrontEnd::isOpen() const { return impl_->window && !impl_->closed; }

bool FrontEnd::isHeadless() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

Size FrontEnd::windowSize() const {
    int w = 0, h = 0;
    if (impl_->window) SDL_GetWindowSize(impl_->window, &w, &h);
    return {double(w), double(h)};
}

namespace {
// Points the content moves for one notch of the wheel: one row of the app's lists.
constexpr double kWheelStep = 40;

Point screenPoint(int x, int y) { return Display::shared().screenToWindow({double(x), double(y)}); }

int nextOrientation(int o) {
    // F5 turns a quarter: landscape right -> portrait -> landscape left -> upside down.
    switch (o) {
        case orientation::LandscapeRight: return orientation::Portrait;
        case orientation::Portrait: return orientation::LandscapeLeft;
        case orientation::LandscapeLeft: return orientation::PortraitUpsideDown;
        default: return orientation::LandscapeRight;
    }
}
}  // namespace

bool FrontEnd::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: impl_->closed = true; break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    impl_->fingerDown = true;
                    driver_.touchDown(screenPoint(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (impl_->fingerDown) driver_.touchMove(screenPoint(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && impl_->fingerDown) {
                    impl_->fingerDown = false;
                    driver_.touchUp(screenPoint(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEWHEEL: {
                // A notch away from the user shows what lies above: the content moves down.
                const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (notches != 0) driver_.wheel(screenPoint(e.wheel.mouseX, e.wheel.mouseY), -notches * kWheelStep);
                break;
            }
            case SDL_TEXTINPUT: driver_.type(e.text.text); break;
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                    case SDLK_RETURN: driver_.pressReturn(); break;
                    case SDLK_BACKSPACE: driver_.backspace(); break;
                    case SDLK_F5: {
                        driver_.turn(nextOrientation(Display::shared().statusBarOrientation()));
                        const Size s = Display::shared().screenSize();
                        if (impl_->window) SDL_SetWindowSize(impl_->window, int(s.width), int(s.height));
                        impl_->rebind = true;
                        break;
                    }
                    case SDLK_AUDIOPLAY: Application::shared().sendRemoteControlEvent(103); break;
                    case SDLK_AUDIONEXT: Application::shared().sendRemoteControlEvent(104); break;
                    case SDLK_AUDIOPREV: Application::shared().sendRemoteControlEvent(105); break;
                    default: break;
                }
                driver_.settle();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) Application::shared().enterBackground();
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED) Application::shared().enterForeground();
                else if (e.window.event == SDL_WINDOWEVENT_CLOSE) impl_->closed = true;
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) impl_->rebind = true;
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && impl_->bound && impl_->window)
                    SDL_UpdateWindowSurface(impl_->window);  // the kept pixels, nothing drawn again
                driver_.settle();
                break;
            case SDL_AUDIODEVICEREMOVED:
                if (!e.adevice.iscapture) AudioOutput::shared().handleDeviceRemoved();
                break;
            default: break;
        }
    }
    return !impl_->closed;
}

bool FrontEnd::needsPresent() const {
    return impl_->window && (impl_->rebind || impl_->compositor.needsUpdate());
}

void FrontEnd::afterFirstFrame(std::function<void()> then) { impl_->afterFirstFrame = std::move(then); }

void FrontEnd::raise() {
    if (!impl_->window) return;
    if (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(impl_->window);
    SDL_RaiseWindow(impl_->window);
}

void FrontEnd::present() {
    if (!impl_->window) return;
    SDL_Surface* surface = SDL_GetWindowSurface(impl_->window);
    if (!surface) return;
    const Size screen = Display::shared().screenSize();
    if (impl_->rebind || surface != impl_->bound) {
        impl_->bound = surface;
        impl_->rebind = false;
        // Cairo's ARGB32 is SDL's ARGB8888 (or RGB888, the same bytes with the top one unused).
        impl_->direct = (surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                         surface->format->format == SDL_PIXELFORMAT_RGB888) &&
                        surface->w == int(screen.width) && surface->h == int(screen.height) && surface->pixels &&
                        !SDL_MUSTLOCK(surface);
        if (impl_->direct)
            impl_->compositor.useTarget(static_cast<uint8_t*>(surface->pixels), surface->w, surface->h,
                                        surface->pitch);
        else
            Display::shared().invalidateAll();
    }
    if (!impl_->direct) impl_->compositor.surface();
    const std::vector<Rect> drawn = impl_->compositor.update();
    if (drawn.empty()) return;
    std::vector<SDL_Rect> rects;
    rects.reserve(drawn.size());
    for (const Rect& r : drawn) rects.push_back({int(r.x()), int(r.y()), int(r.width()), int(r.height())});
    if (!impl_->direct) {
        cairo_surface_t* own = impl_->compositor.surface();
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(own), cairo_image_surface_get_width(own), cairo_image_surface_get_height(own),
            32, cairo_image_surface_get_stride(own), SDL_PIXELFORMAT_ARGB8888);
        if (!src) return;
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        for (SDL_Rect r : rects) SDL_BlitSurface(src, &r, surface, &r);
        SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurfaceRects(impl_->window, rects.data(), int(rects.size()));
    ++presented_;
    if (auto then = std::exchange(impl_->afterFirstFrame, nullptr)) then();
}

namespace {
double realSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Frames come no faster than a display shows them.
constexpr double kFrameInterval = 1.0 / 60;
// Without the display's descriptor to wait on (a driver other than X11), input is looked for
// this often.
constexpr double kInputPoll = 0.01;
}  // namespace

void FrontEnd::run(const std::function<bool()>& stop) {
    RunLoop& loop = RunLoop::main();
    const int watch = impl_->connectionFd >= 0 ? loop.addWatch(impl_->connectionFd, POLLIN, [](short) {
        // Read what arrived into SDL's queue, so the descriptor stops showing it.
        SDL_PumpEvents();
    }) : 0;
    double lastFrame = -1;
    while (pumpEvents() && !(stop && stop())) {
        // Posted tasks, due timers and ready descriptors; then the layout they asked for.
        loop.runPending();
        Display::shared().layoutPass();
        double wait = 1.0;
        if (needsPresent()) {
            const double since = realSeconds() - lastFrame;
            if (since >= kFrameInterval) {
                present();
                lastFrame = realSeconds();
            } else {
                wait = kFrameInterval - since;
            }
        }
        // Input read while drawing waits in SDL's queue, where the descriptor no longer shows it.
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
        if (!needsPresent()) wait = std::min(wait, std::max(0.0, impl_->compositor.nextChangeTime() - Clock::now()));
        if (impl_->connectionFd < 0) wait = std::min(wait, kInputPoll);
        // Sleeps until input, a post from any thread, the next timer of the main loop or the
        // next change the screen shows by itself.
        loop.runOnceWaiting(wait);
    }
    if (watch) loop.removeWatch(watch);
}

void FrontEnd::pushClick(Point p) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = int(p.x);
    e.button.y = int(p.y);
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

void FrontEnd::pushDrag(Point from, Point to) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = int(from.x);
    e.button.y = int(from.y);
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(to.x);
    e.motion.y = int(to.y);
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = int(to.x);
    e.button.y = int(to.y);
    SDL_PushEvent(&e);
}

void FrontEnd::pushWheel(Point p, int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = int(p.x);
    e.wheel.mouseY = int(p.y);
    SDL_PushEvent(&e);
}

void FrontEnd::pushKey(int key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void FrontEnd::pushWindowEvent(int windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = Uint8(windowEvent);
    if (impl_->window) e.window.windowID = SDL_GetWindowID(impl_->window);
    SDL_PushEvent(&e);
}

void FrontEnd::pushAudioDeviceRemoved() {
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.iscapture = 0;
    SDL_PushEvent(&e);
}

namespace keys {
int f5() { return SDLK_F5; }
int returnKey() { return SDLK_RETURN; }
int backspace() { return SDLK_BACKSPACE; }
int mediaPlay() { return SDLK_AUDIOPLAY; }
int mediaNext() { return SDLK_AUDIONEXT; }
int mediaPrevious() { return SDLK_AUDIOPREV; }
}  // namespace keys
namespace windowEvents {
int minimized() { return SDL_WINDOWEVENT_MINIMIZED; }
int restored() { return SDL_WINDOWEVENT_RESTORED; }
}  // namespace windowEvents

}  // namespace kit
