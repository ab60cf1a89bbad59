#pragma once
// The generated test songs and an independent decode of them with libmpg123, to compare what
// the audio pipeline played against.
#include <cstdint>
#include <string>
#include <vector>

namespace testaudio {

// Path of a generated song: "cbr", "vbr", "mono22", "plain" (.mp3) or "junk"; a name with its
// own extension is taken as it is (the voice audio: "phrase.wav", "noise_bed.wav", …).
std::string path(const std::string& name);
// The test songs exist; tests fail (never skip) without them.
bool available();
std::vector<uint8_t> readAll(const std::string& file);

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};
// The whole file decoded by libmpg123 reading it itself, as 16-bit PCM in the file's format.
Decoded decodeDirect(const std::string& file);
// Frames libmpg123 counts in the file (the encoder's summary frame not included).
long frameCount(const std::string& file);

}  // namespace testaudio
