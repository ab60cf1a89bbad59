#pragma once
// The voice client's process-wide locks, each known by its name ("lockR" serialises the
// recorder's callbacks and stop requests). They are re-entrant: a thread holding one may take it
// again, as a listener called under it and calling back in does.
//
// Threads: any; a lock, once made, lives as long as the process.
#include <mutex>

std::recursive_mutex& voiceLock(const char* name);
