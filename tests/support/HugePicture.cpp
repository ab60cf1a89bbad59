/*
 * Writes a valid PNG of clear pixels by feeding zlib the same zero row again and again, and reads
 * the process's peak memory from /proc. Only one row and the compressed bytes are held, so making
 * the picture barely moves the peak a test goes on to measure.
 */
#include "support/HugePicture.h"

#include <zlib.h>

#include <fstream>

namespace testsupport {

std::string blankPng(uint32_t width, uint32_t height) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift : {24, 16, 8, 0}) out += char((v >> shift) & 0xff);
    };
    // The length counts the data alone, while the CRC covers the type and the data but not the
    // length.
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    be32(header, width);
    be32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, not interlaced
    chunk(png, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    const std::string row(size_t(width) * 4 + 1, '\0');  // filter byte 0, clear pixels
    std::string compressed;
    char buffer[1 << 16];
    // Runs one pass more than there are rows: the last has no input and only finishes the stream.
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = last ? 0 : uInt(row.size());
        // A completely filled buffer may mean more output is waiting, so deflate is called again
        // until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", "");
    return png;
}

double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

}  // namespace testsupport
