#pragma once
// Music files for library and library-player tests: short tones encoded at test time, with
// hand-made ID3v2.4 tags so a test controls every byte of a frame (GBK text in a frame marked
// Latin-1, for example), in a temporary folder removed afterwards.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testlib {

struct TagFrame {
    std::string id;     // "TIT2", "TALB", "TPE1"
    int encoding;       // 0 Latin-1 (bytes as given), 3 UTF-8
    std::string bytes;  // the text as stored
};

// MP3 bytes of a stereo 44.1 kHz tone of the given whole seconds (made once per length per run).
const std::string& toneMp3(int seconds);
// An ID3v2.4 tag holding the frames.
std::string id3v2Tag(const std::vector<TagFrame>& frames);
// UTF-8 → GBK bytes.
std::string toGbk(const std::string& utf8);
// Writes a tagged tone, making parent folders.
void writeMp3(const std::filesystem::path& path, int seconds, const std::vector<TagFrame>& frames = {});
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Renders the audio output (a capture made unpaced) a quarter second at a time, running the
// main loop between, until `done` (answers done()) or `maxAudioSeconds` have played.
bool playUntil(const std::function<bool()>& done, double maxAudioSeconds = 20);
void playFor(double audioSeconds);

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

}  // namespace testlib
