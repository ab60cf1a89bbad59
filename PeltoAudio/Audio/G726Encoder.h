#pragma once
// ITU-T G.726 ADPCM at 32 kbit/s (4-bit codes) from 16-bit linear samples: the adaptive
// quantizer with its scale factor and speed control, the two-pole six-zero adaptive predictor
// with its floating-point multiplications, and the tone and transition detector, in the word
// sizes the recommendation gives. Linear input is taken as 14-bit uniform PCM (the two lowest
// bits dropped).
//
// Threads: one encoder per thread of use; no shared state.
#include <array>
#include <cstddef>
#include <cstdint>

class G726Encoder {
public:
    G726Encoder() { reset(); }
    // The recommendation's initial state.
    void reset();
    // The 4-bit code of one sample.
    uint8_t encode(int16_t sample);
    // Codes of `count` samples packed two to a byte, the earlier sample in the low four bits
    // (an odd last sample fills a low half alone). Answers the bytes written: (count + 1) / 2.
    size_t encodePacked(const int16_t* samples, size_t count, uint8_t* out);

private:
    // The recommendation's 11-bit floating-point form of a signed value.
    struct Float11 {
        uint8_t sign = 0;
        uint8_t exp = 0;
        uint8_t mant = 32;
    };
    static Float11 toFloat(bool negative, int magnitude);
    static int fmult(int16_t coefficient, Float11 value);
    int stepSize() const;
    void update(int code, int y, int dqMag, bool dqNegative, int sr, int dqsez);

    int yl_ = 0, yu_ = 0, dms_ = 0, dml_ = 0, ap_ = 0;
    int16_t a1_ = 0, a2_ = 0;
    std::array<int16_t, 6> b_{};
    std::array<Float11, 6> dq_{};
    std::array<Float11, 2> sr_{};
    std::array<bool, 2> pk_{};
    bool td_ = false;
};
