/*
 * Draws 32-bit values from the system, or from a process-wide generator while a SeededRandom
 * exists, with gMutex guarding the switch between them.
 */
#include "kit/core/Random.h"

#include <sys/random.h>

#include <cassert>
#include <mutex>
#include <optional>
#include <random>

namespace kit {

namespace {

std::mutex gMutex;
std::optional<std::mt19937>& seeded() {
    // Allocated once and not freed, so draws made while static objects are being destroyed still
    // find it.
    static auto* g = new std::optional<std::mt19937>();
    return *g;
}

uint32_t systemValue() {
    uint32_t v = 0;
    if (getrandom(&v, sizeof v, 0) == static_cast<ssize_t>(sizeof v)) return v;
    static std::random_device device;
    return device();
}

}  // namespace

uint32_t Random::next() {
    {
        std::lock_guard lock(gMutex);
        if (auto& g = seeded()) return static_cast<uint32_t>((*g)());
    }
    return systemValue();
}

SeededRandom::SeededRandom(uint32_t seed) {
    std::lock_guard lock(gMutex);
    assert(!seeded() && "one seeded source at a time");
    seeded().emplace(seed);
}

SeededRandom::~SeededRandom() {
    std::lock_guard lock(gMutex);
    seeded().reset();
}

}  // namespace kit
