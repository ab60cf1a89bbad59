#pragma once
// A screenshot tour: a small script of what a user does, run through the headless driver, one
// command a line ("#" starts a comment):
//   tap LABEL | tap "TEXT" | tap X Y      a tap on a view (accessibility label or shown text) or
//                                         on the screen as the user sees it; a named view that
//                                         is hidden, absent or covered by another (a finger at
//                                         its centre would press something else) fails the step
//   drag X1 Y1 X2 Y2                      a drag on the screen as the user sees it (let go
//                                         at rest)
//   fling X1 Y1 X2 Y2                     the same path flicked: a scroll view glides on
//   type TEXT                             typing into the first responder
//   key return|backspace|play|next|previous
//   turn portrait|landscape|1-4           turning the device
//   background | foreground               leaving and coming back to the app
//   wait SECONDS                          letting the app run (network replies, timers)
//   until SECONDS "TEXT" ["TEXT" ...]     letting the app run until one of the texts shows,
//                                         at most SECONDS (past them the step fails): for what
//                                         moves on by itself at the machine's pace
//   shot NAME                             a screenshot NAME.png in the shots folder
//   switches [NAME=VALUE ...]             sets the local service's switches to these (true,
//                                         false, a number or a word; none: all off) and waits
//                                         for its answer
#include <functional>
#include <string>
#include <vector>

namespace lirvo::app {

struct TourStep {
    int line = 0;
    std::string command;
    std::vector<std::string> args;
};

// The steps, or an error text naming the first line that is not understood.
struct ParsedTour {
    std::vector<TourStep> steps;
    std::string error;
};
ParsedTour parseTour(const std::string& text);

// Runs the steps; `wait` is how the caller lets the app run for a time. Screenshots go into
// `shotsDir`. Answers an error text, empty when every step ran.
std::string runTour(const std::vector<TourStep>& steps, const std::string& shotsDir,
                    const std::function<void(double seconds)>& wait);

}  // namespace lirvo::app
