/*
 * Formats printf-style messages and hands them to the installed sink, or to stderr when there is
 * none. The variadic functions all funnel into vwrite(), which does the filtering and formatting.
 * The level is atomic and the sink is guarded by a mutex, so both can be changed while other
 * threads log.
 */
#include "kit/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kit::log {

namespace {
// Runs once, during static initialisation, so a later change of the variable has no effect.
// Matching is exact and in lower case; other values give Warn.
Level initialLevel() {
    const char* env = std::getenv("LIRVO_LOG");
    if (!env) return Level::Warn;
    std::string v(env);
    if (v == "debug") return Level::Debug;
    if (v == "info") return Level::Info;
    if (v == "error") return Level::Error;
    if (v == "off") return Level::Off;
    return Level::Warn;
}
std::atomic<Level> gLevel{initialLevel()};
std::mutex gSinkMutex;
std::function<void(Level, const std::string&)>& sinkSlot() {
    static auto* s = new std::function<void(Level, const std::string&)>();
    return *s;
}
const char* levelName(Level l) {
    switch (l) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warn: return "warn";
        case Level::Error: return "error";
        default: return "";
    }
}
}  // namespace

void setLevel(Level level) { gLevel = level; }
Level level() { return gLevel; }

void setSink(std::function<void(Level, const std::string&)> sink) {
    std::lock_guard lock(gSinkMutex);
    sinkSlot() = std::move(sink);
}

void vwrite(Level lvl, const char* fmt, va_list args) {
    std::function<void(Level, const std::string&)> sink;
    {
        // The sink is copied and then called without the lock, so it may itself log or call
        // setSink() without deadlocking.
        std::lock_guard lock(gSinkMutex);
        sink = sinkSlot();
    }
    // The level applies to stderr alone; a sink receives messages of every level. At Warn (2),
    // Info (1) is dropped and Error (3) is printed.
    if (!sink && lvl < gLevel.load()) return;
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy and leaves `args` for the real
    // formatting.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is for the terminator, which lands on the string's own. A formatting error (n
    // < 0) leaves the text empty.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    if (sink) {
        sink(lvl, text);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", levelName(lvl), text.c_str());
}

void write(Level lvl, const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    vwrite(lvl, fmt, a);
    va_end(a);
}

// Variadic arguments can't be passed on to write(), so each function opens its own va_list and
// calls vwrite().
#define KIT_LOG_FN(fn, lvl)              \
    void fn(const char* fmt, ...) {      \
        va_list a;                       \
        va_start(a, fmt);                \
        vwrite(lvl, fmt, a);             \
        va_end(a);                       \
    }
KIT_LOG_FN(debug, Level::Debug)
KIT_LOG_FN(info, Level::Info)
KIT_LOG_FN(warn, Level::Warn)
KIT_LOG_FN(error, Level::Error)
#undef KIT_LOG_FN

}  // namespace kit::log
