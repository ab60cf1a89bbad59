/*
 * Makes tagged MP3 files at test time and plays audio in fixed steps. sox and lame encode each
 * tone once, and writeMp3() puts a tag built byte by byte in front of it. Playback alternates the
 * main loop with the captured output, since progress needs both.
 */
#include "support/LibraryTestFiles.h"

#include <unicode/ucnv.h>

#include "kit/core/RunLoop.h"
#include "kit/media/AudioOutput.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testlib {

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Stores 28 bits as four bytes of 7, highest first, leaving each top bit clear so a size cannot
// look like an MPEG sync. For example, 300 is 2 * 128 + 44 and becomes 00 00 02 2C.
std::string syncsafe(uint32_t n) {
    std::string s(4, '\0');
    for (int i = 3; i >= 0; --i) {
        s[i] = static_cast<char>(n & 0x7F);
        n >>= 7;
    }
    return s;
}

}  // namespace

const std::string& toneMp3(int seconds) {
    static std::mutex mutex;
    static std::map<int, std::string> cache;
    // Held through the encoding as well, so two threads asking for the same length encode it once.
    // Returned references stay valid because map entries do not move and none is erased.
    std::lock_guard g(mutex);
    auto it = cache.find(seconds);
    if (it != cache.end()) return it->second;
    TempFolder tmp;
    fs::path out = tmp / "tone.mp3";
    std::string cmd = "sox -q -n -r 44100 -c 2 -t wav - synth " + std::to_string(seconds) +
                      " sine 440 vol 0.5 2>/dev/null | lame --quiet -b 128 --resample 44.1 - '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("sox/lame failed");
    return cache[seconds] = readAll(out);
}

std::string id3v2Tag(const std::vector<TagFrame>& frames) {
    std::string body;
    for (const auto& f : frames) {
        // The encoding byte is part of the frame's size: the text "Hi" makes 3 data bytes, and 13
        // with the 10-byte frame header.
        std::string data = std::string(1, static_cast<char>(f.encoding)) + f.bytes;
        body += f.id + syncsafe(static_cast<uint32_t>(data.size())) + std::string(2, '\0') + data;
    }
    // The explicit length keeps the zero bytes, at which a plain C string would end. The size that
    // follows leaves out the tag's own 10-byte header.
    return std::string("ID3\x04\x00\x00", 6) + syncsafe(static_cast<uint32_t>(body.size())) + body;
}

std::string toGbk(const std::string& utf8) {
    UErrorCode err = U_ZERO_ERROR;
    std::string out(utf8.size() * 2 + 8, '\0');
    int32_t n = ucnv_convert("GBK", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                             static_cast<int32_t>(utf8.size()), &err);
    if (U_FAILURE(err)) throw std::runtime_error("GBK conversion failed");
    out.resize(static_cast<size_t>(n));
    return out;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeMp3(const fs::path& path, int seconds, const std::vector<TagFrame>& frames) {
    writeFile(path, (frames.empty() ? std::string() : id3v2Tag(frames)) + toneMp3(seconds));
}

namespace {

void playStep() {
    kit::RunLoop::main().runPending();
    kit::AudioOutput::shared().pump(0.25);
    // The queues refill and report on their own threads: let them catch up (bounded).
    kit::RunLoop::main().runUntil([] { return false; }, 0.005);
    kit::RunLoop::main().runPending();
}

}  // namespace

bool playUntil(const std::function<bool()>& done, double maxAudioSeconds) {
    for (double played = 0; played < maxAudioSeconds; played += 0.25) {
        if (done()) return true;
        playStep();
    }
    // The last audio may be rendered before its callbacks arrive, so the loop gets up to one more
    // second without pumping.
    kit::RunLoop::main().runUntil(done, 1.0);
    return done();
}

void playFor(double audioSeconds) {
    // Rounds up to whole quarter seconds: 0.6 plays three steps, or 0.75 seconds.
    for (double played = 0; played < audioSeconds; played += 0.25) playStep();
}

TempFolder::TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "lirvo-lib-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Gives the owner access to the folder back, in case a test took it away, since removal needs
    // it. Both calls report through ec so the destructor does not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

}  // namespace testlib
