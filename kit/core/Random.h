#pragma once
// Random numbers for the screens (the hot words' font sizes, the shuffle order): the system's
// cryptographic source, or, while a test holds a SeededRandom, a seeded generator, so that what
// the random numbers decide repeats from run to run.
//
// Threads: any thread may draw; one lock guards the installed generator, held only while a value
// is drawn. A SeededRandom is made and destroyed on the test's own thread.
#include <cstdint>
#include <memory>

namespace kit {

class Random {
public:
    // A uniform 32-bit value.
    static uint32_t next();
};

// Installing one (constructing it) makes every draw of the process come from a generator seeded
// with `seed`; destroying it returns to the system's source. One at a time.
class SeededRandom {
public:
    explicit SeededRandom(uint32_t seed);
    ~SeededRandom();
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;
};

}  // namespace kit
