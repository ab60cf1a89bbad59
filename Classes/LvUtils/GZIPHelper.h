#pragma once
// gzip compression of memory blocks, files and open streams (zlib).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class GZIPHelper {
public:
    // Inflates a gzip or zlib stream; the input itself when empty; nullopt on any error, and
    // when the output would pass `maxOutput` bytes (a reply never swells past its cap).
    static std::optional<std::string> uncompressZippedData(const std::string& data, size_t maxOutput = SIZE_MAX);
    // gzip-wrapped deflate; the input itself when empty; nullopt when the compressor fails.
    static std::optional<std::string> compressData(const std::string& data);
    // 0 on success; 1 when the destination cannot be created; else as the stream forms.
    static int uncompressZippedDataFromFile(const std::string& source, const std::string& destination);
    static int compressDataFromFile(const std::string& source, const std::string& destination);
    // 0 on success, -1 on a read or write error, zlib's code otherwise (Z_DATA_ERROR for a
    // damaged or truncated stream).
    static int uncompressZippedDataFromSource(FILE* source, FILE* destination);
    static int compressDataFromSource(FILE* source, FILE* destination);
};
