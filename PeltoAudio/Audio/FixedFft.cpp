#include "PeltoAudio/Audio/FixedFft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "PeltoAudio/Audio/BasicOps.h"

namespace {

constexpr int kSize = 256;
constexpr int kHalf = 128;
// A block whose largest component stays below this cannot leave 16 bits in one butterfly
// stage, whose outputs reach at most (1 + sqrt 2) times its inputs.
constexpr int32_t kStageLimit = 13000;
// The spectrum's largest component is brought into [2048, 4096).
constexpr int kOutputBits = 12;

// cos and sin of 2 pi k / 256 in Q15, k = 0 … 127.
struct Twiddles {
    std::array<int16_t, kHalf> cos{}, sin{};
    Twiddles() {
        for (int k = 0; k < kHalf; ++k) {
            const double a = 2.0 * M_PI * k / kSize;
            cos[size_t(k)] = int16_t(std::clamp(std::lround(std::cos(a) * 32768.0), -32768L, 32767L));
            sin[size_t(k)] = int16_t(std::clamp(std::lround(std::sin(a) * 32768.0), -32768L, 32767L));
        }
    }
};
const Twiddles& twiddles() {
    static const Twiddles t;
    return t;
}

int32_t q15(int32_t w, int32_t v) { return (w * v + (1 << 14)) >> 15; }

int32_t largest(const int32_t* v, int n) {
    int32_t m = 0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::abs(v[i]));
    return m;
}

int bitLength(uint32_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

int32_t shiftRounded(int32_t v, int by) {
    if (by <= 0) return v * (1 << -by);
    return (v + (1 << (by - 1))) >> by;
}

int reversed7(int i) {
    int r = 0;
    for (int b = 0; b < 7; ++b) r |= ((i >> b) & 1) << (6 - b);
    return r;
}

}  // namespace

int fixedRealFft256(const int16_t* samples, int count, FixedSpectrum& out) {
    count = std::clamp(count, 0, kSize);
    std::fill(std::begin(out.re), std::end(out.re), int16_t(0));
    std::fill(std::begin(out.im), std::end(out.im), int16_t(0));

    int16_t peak = 0;
    for (int i = 0; i < count; ++i) peak = std::max(peak, basicop::abs_s(samples[i]));
    if (peak == 0) return 0;
    // Into [8192, 16384): room for the first stage, precision for quiet windows.
    int scale = basicop::norm_s(peak) - 1;

    // Even samples are the real parts, odd ones the imaginary parts, in bit-reversed order.
    int32_t re[kHalf], im[kHalf];
    for (int n = 0; n < kHalf; ++n) {
        const int a = 2 * n, b = 2 * n + 1;
        const int32_t x0 = a < count ? samples[a] : 0, x1 = b < count ? samples[b] : 0;
        const int r = reversed7(n);
        re[r] = shiftRounded(x0, -scale);
        im[r] = shiftRounded(x1, -scale);
    }

    const Twiddles& tw = twiddles();
    for (int len = 2; len <= kHalf; len *= 2) {
        int32_t m = std::max(largest(re, kHalf), largest(im, kHalf));
        while (m > kStageLimit) {
            for (int i = 0; i < kHalf; ++i) {
                re[i] = shiftRounded(re[i], 1);
                im[i] = shiftRounded(im[i], 1);
            }
            m = (m + 1) >> 1;
            --scale;
        }
        const int half = len / 2, step = kSize / len;
        for (int start = 0; start < kHalf; start += len) {
            for (int j = 0; j < half; ++j) {
                // w = e^(-i 2 pi j / len)
                const int32_t wr = tw.cos[size_t(j * step)], wi = -tw.sin[size_t(j * step)];
                const int p = start + j, q = p + half;
                const int32_t tr = q15(wr, re[q]) - q15(wi, im[q]);
                const int32_t ti = q15(wr, im[q]) + q15(wi, re[q]);
                re[q] = re[p] - tr;
                im[q] = im[p] - ti;
                re[p] += tr;
                im[p] += ti;
            }
        }
    }

    // The split, doubled to keep the last bit: 2X[k] = S + W^k * (-i) * D with S = Z[k] +
    // conj Z[128-k] and D = Z[k] - conj Z[128-k].
    int32_t xr[FixedSpectrum::kBins], xi[FixedSpectrum::kBins];
    xr[0] = 2 * (re[0] + im[0]);
    xi[0] = 0;
    xr[kHalf] = 2 * (re[0] - im[0]);
    xi[kHalf] = 0;
    for (int k = 1; k < kHalf; ++k) {
        const int m = kHalf - k;
        const int32_t sr = re[k] + re[m], si = im[k] - im[m];
        const int32_t dr = re[k] - re[m], di = im[k] + im[m];
        const int32_t c = tw.cos[size_t(k)], s = tw.sin[size_t(k)];
        xr[k] = sr + q15(c, di) - q15(s, dr);
        xi[k] = si - q15(c, dr) - q15(s, di);
    }
    ++scale;

    const int32_t m = std::max(largest(xr, FixedSpectrum::kBins), largest(xi, FixedSpectrum::kBins));
    if (m == 0) return 0;
    const int down = bitLength(uint32_t(m)) - kOutputBits;
    for (int k = 0; k < FixedSpectrum::kBins; ++k) {
        out.re[k] = basicop::saturate(shiftRounded(xr[k], down));
        out.im[k] = basicop::saturate(shiftRounded(xi[k], down));
    }
    return scale - down;
}
