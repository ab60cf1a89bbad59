// The basic operators, the division, the logarithm and the FFT behind the speech detector.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "PeltoAudio/Audio/BasicOps.h"
#include "PeltoAudio/Audio/FixedFft.h"
#include "PeltoAudio/Audio/SpeechDetector.h"
#include "voice/VoiceTestSupport.h"

using namespace basicop;

// Checks the speech detector's arithmetic from the bottom up: single operators against a table,
// the logarithm against the floating-point one, then whole band values against a double-precision
// transform. The operators report overflow through a shared flag, so it is cleared before each
// case and read right after it. The band values are only compared up to a constant offset, which
// the first usable band sets for all windows.
TEST(BasicOps, SaturateInsteadOfWrappingAndRaiseTheOverflowFlag) {
    struct Case {
        const char* what;
        // Kept as a function so that the operator runs inside the loop, after the flag is cleared.
        // The wide result type lets 16-bit and 32-bit operators share one table.
        std::function<int64_t()> op;
        int64_t expected;
        bool overflows;
    };
    // Fractional products: mult shifts right by 15, so 16384 × 1000 gives 500, and -32768 squared
    // gives 32768, one too many for 16 bits. L_mult doubles the product instead, so L_msu(0, 3, 4)
    // is -24. The norm functions count the left shifts that still fit: 1 can move 14 places in 16
    // bits.
    const std::vector<Case> cases = {
        {"add", [] { return add(32767, 1); }, 32767, true},
        {"sub", [] { return sub(-32768, 1); }, -32768, true},
        {"add in range", [] { return add(-5, 3); }, -2, false},
        {"shl", [] { return shl(0x4000, 1); }, 32767, true},
        {"shl negative", [] { return shl(-0x4001, 1); }, -32768, true},
        {"shl by a negative count shifts right", [] { return shl(-8, -2); }, -2, false},
        {"shr keeps the sign", [] { return shr(-1, 20); }, -1, false},
        {"mult -1 × -1", [] { return mult(-32768, -32768); }, 32767, true},
        {"mult halves", [] { return mult(16384, 1000); }, 500, false},
        {"L_mult -1 × -1", [] { return L_mult(-32768, -32768); }, MAX_32, true},
        {"L_mac", [] { return L_mac(MAX_32 - 1, 1, 1); }, MAX_32, true},
        {"L_msu", [] { return L_msu(0, 3, 4); }, -24, false},
        {"L_shl", [] { return L_shl(0x40000000, 1); }, MAX_32, true},
        {"L_shr", [] { return L_shr(-5, 1); }, -3, false},
        {"abs_s", [] { return abs_s(-32768); }, 32767, false},
        {"norm_s", [] { return norm_s(1); }, 14, false},
        {"norm_s negative", [] { return norm_s(-16384); }, 1, false},
        {"norm_l", [] { return norm_l(1); }, 30, false},
        {"norm_l -1", [] { return norm_l(-1); }, 31, false},
        {"extract_h", [] { return extract_h(int32_t(0x12345678)); }, 0x1234, false},
        {"L_deposit_h", [] { return L_deposit_h(-2); }, -131072, false},
        // div_l(a, b) = floor(a / 2b), saturating once a >= b << 16.
        {"div_l", [] { return div_l(3000, 10); }, 150, false},
        {"div_l of an odd quotient", [] { return div_l(2999, 10); }, 149, false},
        {"div_l at the limit", [] { return div_l(10 << 16, 10); }, 32767, false},
        {"div_l refuses a negative", [] { return div_l(-1, 10); }, 0, false},
    };
    for (const auto& c : cases) {
        clearOverflow();
        EXPECT_EQ(c.op(), c.expected) << c.what;
        // Saturation and the flag are separate: abs_s(-32768) and div_l at its limit both answer
        // 32767 without raising it.
        EXPECT_EQ(overflowed(), c.overflows) << c.what;
    }
}

TEST(BasicOps, Log2IsExponentAndInterpolatedFraction) {
    for (int32_t value : {1, 2, 3, 1000, 65535, 1 << 20, 123456789, MAX_32}) {
        Word16 exponent = 0, fraction = 0;
        Log2(value, &exponent, &fraction);
        const double exact = std::log2(double(value));
        EXPECT_EQ(exponent, int(std::floor(exact))) << value;
        // The fraction counts in 1/32768. For 3 the logarithm is about 1.585, so the exponent is 1
        // and the fraction near 19168; the tolerance is about 16 such steps.
        EXPECT_NEAR(fraction / 32768.0, exact - std::floor(exact), 1.0 / 2000) << value;
    }
    // Starting from 7 proves that both outputs are written for 0, which has no logarithm.
    Word16 exponent = 7, fraction = 7;
    Log2(0, &exponent, &fraction);
    EXPECT_EQ(exponent, 0);
    EXPECT_EQ(fraction, 0);
}

namespace {
// 128 × log2 of each band's energy, from a double-precision transform.
std::vector<double> referenceBands(const int16_t* x) {
    // Band b takes bins edges[b] up to but not including edges[b + 1]. At 8000 samples a second a
    // bin is 31.25 Hz wide, so a 1000 Hz tone falls in bin 32, in band 3.
    static const int edges[9] = {0, 6, 13, 23, 35, 51, 71, 96, 127};
    std::vector<double> out;
    for (int b = 0; b < 8; ++b) {
        double energy = 0;
        for (int k = edges[b]; k < edges[b + 1]; ++k) {
            std::complex<double> sum = 0;
            // Only 200 samples enter the 256-point transform; the other 56 count as zeros.
            for (int n = 0; n < 200; ++n) sum += double(x[n]) * std::polar(1.0, -2 * M_PI * k * n / 256);
            energy += std::norm(sum);
        }
        // Doubling the energy adds 128. An energy of 0 gives minus infinity, which the test's
        // lower limit skips.
        out.push_back(128 * std::log2(energy));
    }
    return out;
}
}  // namespace

TEST(FixedFft, BandValuesAre128TimesLog2OfTheBandEnergiesUpToOneConstant) {
    // Windows of every loudness, white and coloured: the fixed-point values minus the exact
    // ones must be one constant, whatever the scaling the FFT chose.
    std::vector<std::vector<int16_t>> windows;
    for (char kind : {'q', 'n', 'S'}) windows.push_back(voicetest::frames({{kind, 2}}, 7));
    std::vector<int16_t> sine(256), full(256), chirp(256);
    for (int n = 0; n < 256; ++n) {
        sine[size_t(n)] = int16_t(12000 * std::sin(2 * M_PI * 1000 * n / 8000) + 300 * std::sin(2 * M_PI * 2900 * n / 8000));
        full[size_t(n)] = n % 2 ? 32767 : -32768;
        // The pitch rises by 20 Hz a sample from 200 Hz, reaching half the sample rate at n = 190.
        chirp[size_t(n)] = int16_t(9000 * std::sin(2 * M_PI * (200 + 10 * n) * n / 8000));
    }
    windows.push_back(sine);
    windows.push_back(full);
    windows.push_back(chirp);
    const auto phrase = voicetest::audio("phrase");
    // Must come before the slice below, which reads up to sample 4256.
    ASSERT_GT(phrase.size(), 8000u);
    windows.emplace_back(phrase.begin() + 4000, phrase.begin() + 4256);

    // NAN means not set yet. The offset is kept across windows on purpose: a halving of the
    // amplitude that the FFT failed to account for would shift a window's values by 256, far
    // beyond the tolerance of 8.
    double offset = NAN;
    for (size_t w = 0; w < windows.size(); ++w) {
        int16_t values[8];
        MSD_BandValues(windows[w].data(), values);
        const auto exact = referenceBands(windows[w].data());
        for (int b = 0; b < 8; ++b) {
            // The limit is 1024, an energy of 256.
            if (exact[size_t(b)] < 128 * 8) continue;  // a band with next to nothing in it
            const double difference = values[b] - exact[size_t(b)];
            if (std::isnan(offset)) offset = difference;
            // 1/16 of an octave: what 16-bit spectra of quiet bands beside loud ones keep.
            EXPECT_NEAR(difference, offset, 8.0) << "window " << w << " band " << b;
        }
    }
}
