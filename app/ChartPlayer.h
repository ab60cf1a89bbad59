#pragma once
// The chart of the service's first page: put on the play engine as the screens' list until the
// online tab fills it (--demo-list), or played once from the console without screens
// (--play-chart), telling which song starts, ends or fails. And the set-up both runs share.
#include <atomic>
#include <functional>

#include "app/Options.h"

namespace lirvo::app {

// Points the player at its data root, audio output, network kind and service. Answers 0, or
// the process's exit status when an option cannot be used.
int prepareRun(const Options& options);
// Sets the network status from the machine's interfaces, before the first report arrives.
void noteNetworkStatus();
// Asks the service for the first page of a chart and puts it on the play engine as its list,
// in order, without starting it; `done` hears whether a list was put.
void loadDemoList(std::function<void(bool loaded)> done);

// Runs until the list has played once, the chart cannot be had, or `interrupted` is set.
// Answers the process's exit status.
int runChartPlayer(const Options& options, const std::atomic<bool>& interrupted);

}  // namespace lirvo::app
