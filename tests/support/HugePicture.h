#pragma once
// Pictures that are small as bytes and huge decoded, for the tests of what a picture from
// outside may cost, and the process's peak memory to measure that cost by.
#include <cstdint>
#include <string>

namespace testsupport {

// A clear PNG made a row at a time (never the whole picture in memory): a few hundred kilobytes
// that declare width x height pixels.
std::string blankPng(uint32_t width, uint32_t height);
// The most memory the process has held (VmHWM), in megabytes; -1 where it cannot be read.
double peakMegabytes();

}  // namespace testsupport
