/*
 * Shows the application in an SDL window and feeds it the desktop's input. run() repeats one
 * round: pumpEvents() turns queued SDL events into calls on the driver and the application, the
 * run loop gets a slice of time, the layout pass runs, and present() copies the rendered screen to
 * the window. The left mouse button plays the part of one finger. The push functions put made-up
 * events into the same SDL queue, so they take effect only at the next pumpEvents() and follow the
 * path of real input. open() must succeed before anything can be shown.
 */
#include "kit/ui/FrontEnd.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <utility>

#include "kit/core/Application.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"
#include "kit/ui/HardwareKeyboard.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

// Owns the SDL handles, which are null until open(). `fingerDown` holds from a left press to its
// release, and `closed` is never cleared once set.
struct FrontEnd::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    bool fingerDown = false;
    bool closed = false;
    std::function<void()> afterFirstFrame;
};

FrontEnd::FrontEnd() : impl_(std::make_unique<Impl>()) {}

FrontEnd::~FrontEnd() {
    // Torn down in the reverse order of creation: the texture belongs to the renderer, and the
    // renderer to the window.
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) {
        SDL_DestroyWindow(impl_->window);
        // Only a window that was opened still holds the video subsystem; a failed open() has
        // already given it back.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setHardwareKeyboard(false);
    }
}

bool FrontEnd::open(const std::string& title) {
    // A second call changes nothing, not even the title.
    if (impl_->window) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        return false;
    }
    const Size s = Display::shared().screenSize();
    impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(s.width),
                                     int(s.height), SDL_WINDOW_SHOWN);
    if (!impl_->window) {
        error_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // A missing renderer does not make open() fail; present() then returns without drawing.
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    // Needed for SDL to send the text events that typing relies on.
    SDL_StartTextInput();
    // Typing comes from the desktop's keyboard: no on-screen keyboard covers the screens.
    setHardwareKeyboard(true);
    // Addresses opened outside the application go to the desktop only when one shows it.
    Application::shared().setHasDisplay(!isHeadless());
    return true;
}

bool FrontEnd::isOpen() const { return impl_->window && !impl_->closed; }

// Also true while no video driver is running, so before open() the answer is normally yes.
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

// The window is opened at the screen's size, so SDL's mouse position serves as the screen point
// and only needs turning into the window coordinates the driver takes.
Point screenPoint(int x, int y) { return Display::shared().screenToWindow({double(x), double(y)}); }

// The default closes the circle from upside down and also catches any other value.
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

// Empties the whole queue before answering, so events behind a quit are still handled. Answers
// false from then on.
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
                // Without a press, mouse movement is mere hovering and must not reach the driver
                // as a touch.
                if (impl_->fingerDown) driver_.touchMove(screenPoint(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                // A release is passed on only when its press was seen, so each touchUp() here
                // follows a touchDown().
                if (e.button.button == SDL_BUTTON_LEFT && impl_->fingerDown) {
                    impl_->fingerDown = false;
                    driver_.touchUp(screenPoint(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEWHEEL: {
                // A notch away from the user shows what lies above: the content moves down.
                const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                // The driver counts positive as on down the content, hence the minus: one notch
                // away from the user is 1 and scrolls by -40.
                if (notches != 0) driver_.wheel(screenPoint(e.wheel.mouseX, e.wheel.mouseY), -notches * kWheelStep);
                break;
            }
            case SDL_TEXTINPUT: driver_.type(e.text.text); break;
            // Keys that produce characters arrive as text events above; only those with an action
            // of their own are handled here.
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                    case SDLK_RETURN: driver_.pressReturn(); break;
                    case SDLK_BACKSPACE: driver_.backspace(); break;
                    case SDLK_F5: {
                        driver_.turn(nextOrientation(Display::shared().statusBarOrientation()));
                        // Read after the turn, so that the window takes on the new width and
                        // height.
                        const Size s = Display::shared().screenSize();
                        if (impl_->window) SDL_SetWindowSize(impl_->window, int(s.width), int(s.height));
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
                driver_.settle();
                break;
            case SDL_AUDIODEVICEREMOVED:
                // The loss of a recording device does not concern playback.
                if (!e.adevice.iscapture) AudioOutput::shared().handleDeviceRemoved();
                break;
            default: break;
        }
    }
    return !impl_->closed;
}

void FrontEnd::present() {
    if (!impl_->renderer) return;
    ImageData shot = render::screen();
    // With no picture the window keeps its last frame, and afterFirstFrame() goes on waiting.
    if (shot.empty()) return;
    // The texture is reused until the picture changes size, as after a turn. If creating it
    // failed, the null pointer makes the next frame try again.
    if (!impl_->texture || impl_->textureW != shot.width || impl_->textureH != shot.height) {
        if (impl_->texture) SDL_DestroyTexture(impl_->texture);
        impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                           shot.width, shot.height);
        impl_->textureW = shot.width;
        impl_->textureH = shot.height;
    }
    if (!impl_->texture) return;
    // The last argument is the length of a row in bytes, four per pixel: 320 pixels make 1280.
    SDL_UpdateTexture(impl_->texture, nullptr, shot.rgba.data(), shot.width * 4);
    SDL_RenderClear(impl_->renderer);
    SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
    SDL_RenderPresent(impl_->renderer);
    // Cleared before it is called, so it runs once, and a callback that registers another one
    // keeps it for the next frame.
    if (auto then = std::exchange(impl_->afterFirstFrame, nullptr)) then();
}

// Replaces a callback still waiting. It runs after the next frame presented, even if earlier
// frames were shown.
void FrontEnd::afterFirstFrame(std::function<void()> then) { impl_->afterFirstFrame = std::move(then); }

void FrontEnd::raise() {
    if (!impl_->window) return;
    // A minimized window is restored first; the resulting event brings the application back to the
    // foreground in pumpEvents().
    if (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(impl_->window);
    SDL_RaiseWindow(impl_->window);
}

// Goes on until the window is closed or `stop` answers true, which is asked once per round after
// the events. An empty `stop` means only closing ends it.
void FrontEnd::run(const std::function<bool()>& stop) {
    RunLoop& loop = RunLoop::main();
    while (pumpEvents() && !(stop && stop())) {
        // Timers and posted work run in this slice, which also limits drawing to about 30 frames a
        // second.
        loop.runFor(1.0 / 30);
        Display::shared().layoutPass();
        present();
    }
}

// Takes screen coordinates, since pumpEvents() converts them, and drops fractions: 10.7 becomes
// 10.
void FrontEnd::pushClick(Point p) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = int(p.x);
    e.button.y = int(p.y);
    SDL_PushEvent(&e);
    // SDL copies the event when it is pushed, so the same one can be sent again as the release.
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

// Press, a single move straight to the end, release.
void FrontEnd::pushDrag(Point from, Point to) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = int(from.x);
    e.button.y = int(from.y);
    SDL_PushEvent(&e);
    // The event is a union, so button fields left over would be read as motion fields; each kind
    // starts from zero.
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

// Positive notches turn away from the user and show what lies above.
void FrontEnd::pushWheel(Point p, int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = int(p.x);
    e.wheel.mouseY = int(p.y);
    SDL_PushEvent(&e);
}

// Takes an SDL key code, as the functions in `keys` return. It types no text, and no release
// follows because pumpEvents() does not look at one.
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
    // Without a window the id stays zero, which pumpEvents() does not check.
    if (impl_->window) e.window.windowID = SDL_GetWindowID(impl_->window);
    SDL_PushEvent(&e);
}

void FrontEnd::pushAudioDeviceRemoved() {
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    // Zero marks a playback device, the kind pumpEvents() reacts to.
    e.adevice.iscapture = 0;
    SDL_PushEvent(&e);
}

namespace keys {
// SDL's codes as plain integers, so a caller of pushKey() does not need SDL's headers.
int f5() { return SDLK_F5; }
int returnKey() { return SDLK_RETURN; }
int backspace() { return SDLK_BACKSPACE; }
int mediaPlay() { return SDLK_AUDIOPLAY; }
int mediaNext() { return SDLK_AUDIONEXT; }
int mediaPrevious() { return SDLK_AUDIOPREV; }
}  // namespace keys
namespace windowEvents {
// The values to hand to pushWindowEvent(): the first sends the application to the background, the
// second brings it back.
int minimized() { return SDL_WINDOWEVENT_MINIMIZED; }
int restored() { return SDL_WINDOWEVENT_RESTORED; }
}  // namespace windowEvents

}  // namespace kit
