#pragma once
// The microphone: where an input queue's samples come from. Three sources:
// - the sound device's capture (SDL2), mono 16-bit at the asked rate, converted by SDL;
// - a WAV file played as the microphone at its real pace (`--mic-wav FILE`), for tours, tools
//   and machines without a microphone;
// - samples in memory paced by kit::Clock, for tests (the manual clock moves them).
// The two paced sources go on with silence once their samples are played, as a quiet room
// would. Which one a run gets: the memory samples when a test gave some; else, with a display,
// the device, and the file when the device does not open; headless, the file when one was
// given, else the device. SDL's dummy driver is no device. With no device and no file there is
// no source and an input queue does not start.
//
// Threads: the settings may be changed from any thread (mutex_). A source calls its sink on a
// thread of its own (SDL's audio thread or a pacing thread); close() waits for that thread and
// must never be called from inside the sink.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

using AudioInputSink = std::function<void(const int16_t* samples, size_t count)>;

class AudioInputSource {
public:
    virtual ~AudioInputSource() = default;
    // After it returns the sink is not called again.
    virtual void close() = 0;
};

class AudioInput {
public:
    enum class Source { None, Device, WavFile, Memory };

    static AudioInput& shared();

    // The WAV file of `--mic-wav`; answers false, and keeps the previous setting, when the file
    // cannot be read as audio. An empty path clears it.
    bool setMicWav(const std::string& path);
    std::string micWav();
    // Samples (mono 16-bit at the rate a queue asks) played as the microphone. For tests.
    void useMemory(std::vector<int16_t> samples);
    // No file, no memory samples. For tests.
    void resetForTesting();

    // A started source calling `sink` with mono 16-bit samples at `rate`, chosen as the head
    // says; nullptr when there is none. `chosen` tells which it is.
    std::unique_ptr<AudioInputSource> open(uint32_t rate, AudioInputSink sink, Source* chosen = nullptr);
    // The source the last successful open() chose.
    Source lastSource();
    // How many sources are open now, in every process-wide use. For tests.
    static int openSources();

    // Whether the machine shows windows (SDL's offscreen and dummy video drivers do not), for
    // programs without a window of their own that follow the rule above.
    static bool displayPresent();
    static const char* sourceName(Source source);

    // Reads a WAV file whole as mono 16-bit samples at `rate` (SDL converts any channel count,
    // sample format and rate). False when it cannot be read.
    static bool readWav(const std::string& path, uint32_t rate, std::vector<int16_t>& out);
    // Writes mono 16-bit samples as a WAV file; false when it cannot be written whole.
    static bool writeWav(const std::string& path, uint32_t rate, const std::vector<int16_t>& samples);

private:
    AudioInput() = default;
    std::mutex mutex_;
    std::string micWav_;
    std::shared_ptr<const std::vector<int16_t>> memory_;
    Source last_ = Source::None;
};

}  // namespace kit
