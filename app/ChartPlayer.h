#pragma once
// Until the screens exist the player is a console program: it asks the service for the first
// page of a chart, hands its songs to the play engine to play once in order, and tells which
// song starts, ends or fails.
#include <atomic>

#include "app/Options.h"

namespace lirvo::app {

// Runs until the list has played once, the chart cannot be had, or `interrupted` is set.
// Answers the process's exit status.
int runChartPlayer(const Options& options, const std::atomic<bool>& interrupted);

}  // namespace lirvo::app
