/*
 * Makes each named lock on first request under a table mutex, and never frees the table, so
 * returned references stay valid.
 */
#include "PeltoAudio/Audio/VoiceLocks.h"

#include <map>
#include <memory>
#include <string>

std::recursive_mutex& voiceLock(const char* name) {
    static std::mutex tableMutex;
    static auto* table = new std::map<std::string, std::unique_ptr<std::recursive_mutex>>();
    std::lock_guard g(tableMutex);
    auto& lock = (*table)[name];
    if (!lock) lock = std::make_unique<std::recursive_mutex>();
    return *lock;
}
