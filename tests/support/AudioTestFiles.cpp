/*
 * Locates the generated songs and decodes them straight through libmpg123, giving tests a
 * reference that does not pass through the player. decodeDirect() and frameCount() share one way
 * of opening a file, and each closes and deletes its own handle.
 */
#include "support/AudioTestFiles.h"

#include <mpg123.h>

#include <fstream>
#include <iterator>

namespace testaudio {

std::string path(const std::string& name) {
    const bool hasExtension = name.find('.') != std::string::npos;
    return std::string(LIRVO_GEN_DIR) + "/testaudio/" + name + (hasExtension ? "" : ".mp3");
}

bool available() { return std::ifstream(path("cbr")).good(); }

std::vector<uint8_t> readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {
mpg123_handle* openHandle(const std::string& file) {
    mpg123_init();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return nullptr;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // With gapless decoding off, the encoder's delay and padding stay in the samples instead of
    // being trimmed.
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    if (mpg123_open(h, file.c_str()) != MPG123_OK) {
        mpg123_delete(h);
        return nullptr;
    }
    return h;
}
}  // namespace

Decoded decodeDirect(const std::string& file) {
    Decoded d;
    mpg123_handle* h = openHandle(file);
    if (!h) return d;
    long rate = 0;
    int channels = 0, enc = 0;
    mpg123_getformat(h, &rate, &channels, &enc);
    // Clears the accepted formats and then allows just the file's own rate and channel count in 16
    // bits, so the library has no other output to choose.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
    d.rate = rate;
    d.channels = channels;
    std::vector<unsigned char> buf(65536);
    for (int guard = 0; guard < 100000; ++guard) {
        size_t done = 0;
        int rc = mpg123_read(h, buf.data(), buf.size(), &done);
        const auto* s = reinterpret_cast<const int16_t*>(buf.data());
        // Samples are appended before the result is checked, because a read that ends the stream
        // may still deliver data. done counts bytes, so 4608 bytes are 2304 samples over all
        // channels.
        d.samples.insert(d.samples.end(), s, s + done / 2);
        if (rc == MPG123_NEW_FORMAT) continue;
        if (rc != MPG123_OK) break;
    }
    mpg123_close(h);
    mpg123_delete(h);
    return d;
}

long frameCount(const std::string& file) {
    mpg123_handle* h = openHandle(file);
    if (!h) return -1;
    // Scanning walks the whole file, so the length is counted from real frames instead of
    // estimated from the bitrate.
    mpg123_scan(h);
    long n = static_cast<long>(mpg123_framelength(h));
    mpg123_close(h);
    mpg123_delete(h);
    return n;
}

}  // namespace testaudio
