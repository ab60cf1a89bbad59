#pragma once
// A 256-point real FFT in 16-bit fixed point with block floating-point scaling, for the speech
// detector's band energies: a 128-point complex FFT of the even and odd samples, then the split
// into the real signal's spectrum. The input is normalised before, each stage halves the block
// when it could overflow, and the spectrum is normalised after; the answer says by how much the
// result differs from the true transform.
//
// Threads: pure function.
#include <cstdint>

struct FixedSpectrum {
    static constexpr int kBins = 129;  // 0 (DC) … 128 (half the sample rate)
    int16_t re[kBins];
    int16_t im[kBins];
};

// Transforms `count` samples (at most 256; the rest are zeros) and answers s: the spectrum holds
// the true transform times 2^s. Its largest component lies below 4096, so that sums of squares
// over a band of bins stay within 32 bits.
int fixedRealFft256(const int16_t* samples, int count, FixedSpectrum& out);
