#pragma once
// The application run: launch the delegate, then either a screenshot tour without a window
// (--tour) or the window front end; without a display and without a tour the app runs until
// interrupted.
#include <atomic>

#include "app/Options.h"

namespace lirvo::app {

// Answers the process's exit status.
int runApp(const Options& options, const std::atomic<bool>& interrupted);

}  // namespace lirvo::app
