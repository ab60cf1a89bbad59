#pragma once
// The window front end: one SDL2 window showing the device in its orientation under a plain
// 20-point status bar. The left mouse button is one finger (let go while moving, it flicks a
// scroll view on); the wheel scrolls the scroll view under the pointer, 40 points a notch;
// keys go to the first responder (a hardware keyboard: no on-screen keyboard comes up); F5
// turns the device; media keys are remote-control events (play/pause 103, next 104, previous
// 105); minimising resigns and enters the background, restoring enters the foreground and
// becomes active; a removed sound device is handed to the audio output. Everything goes
// through the headless driver, as the screen tests do.
//
// Main thread only. Without a display SDL's offscreen driver stands in (tests use it).
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Driver.h"

namespace kit {

class FrontEnd {
public:
    FrontEnd();
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Opens the window; answers false (with SDL's reason in error()) when there is no video.
    bool open(const std::string& title);
    bool isOpen() const;
    const std::string& error() const { return error_; }
    // Whether SDL runs without a real display (the offscreen or dummy driver).
    bool isHeadless() const;

    // Handles the waiting window events; answers false once the window was closed.
    bool pumpEvents();
    // Draws the screen into the window.
    void present();
    // Runs until the window closes or `stop` answers true: events, the main run loop, drawing.
    void run(const std::function<bool()>& stop);
    // Called once, right after the first frame reaches the window.
    void afterFirstFrame(std::function<void()> then);
    // Brings the window to the front (restoring it when minimised).
    void raise();

    // Tests: put real SDL events in the queue (screen coordinates as the user sees them), then
    // pumpEvents() handles them.
    void pushClick(Point screenPoint);
    // The left button down at one point, moved to another and let go there.
    void pushDrag(Point fromScreen, Point toScreen);
    // Notches of the wheel with the pointer at the point; positive: away from the user.
    void pushWheel(Point screenPoint, int notches);
    void pushKey(int sdlKeycode);
    void pushWindowEvent(int sdlWindowEvent);
    void pushAudioDeviceRemoved();
    // The window's size in pixels.
    Size windowSize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ui::Driver driver_;
    std::string error_;
};

// SDL's key codes for the keys the front end knows, so callers need no SDL header.
namespace keys {
int f5();
int returnKey();
int backspace();
int mediaPlay();
int mediaNext();
int mediaPrevious();
}  // namespace keys
namespace windowEvents {
int minimized();
int restored();
}  // namespace windowEvents

}  // namespace kit
