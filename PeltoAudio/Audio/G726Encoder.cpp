#include "PeltoAudio/Audio/G726Encoder.h"

#include <algorithm>
#include <cstdlib>

namespace {

// 32 kbit/s tables, by code magnitude |I| = 0 … 7.
// Decision levels of log2|d| - y (Q7, in the 12-bit two's complement of DLN).
constexpr int kDecision[7] = {-124, 80, 178, 246, 300, 349, 400};
// Reconstruction levels (Q7); -2048 stands for minus infinity.
constexpr int kReconstruct[8] = {-2048, 4, 135, 213, 273, 323, 373, 425};
// Scale factor multipliers W(I) (Q4).
constexpr int kScaleMultiplier[8] = {-12, 18, 41, 64, 112, 198, 355, 1122};
// Speed control F(I).
constexpr int kSpeedFunction[8] = {0, 0, 0, 1, 1, 1, 3, 7};

int bitLength(int v) {
    int n = 0;
    for (; v > 0; v >>= 1) ++n;
    return n;
}

int magnitudeOf(int code) { return code & 8 ? 15 - code : code; }

}  // namespace

void G726Encoder::reset() {
    yl_ = 34816;
    yu_ = 544;
    dms_ = dml_ = ap_ = 0;
    a1_ = a2_ = 0;
    b_.fill(0);
    dq_.fill(Float11{});
    sr_.fill(Float11{});
    pk_.fill(false);
    td_ = false;
}

G726Encoder::Float11 G726Encoder::toFloat(bool negative, int magnitude) {
    Float11 f;
    f.sign = negative ? 1 : 0;
    const int exp = bitLength(magnitude);
    f.exp = uint8_t(exp);
    f.mant = uint8_t(magnitude == 0 ? 32 : (magnitude << 6) >> exp);
    return f;
}

// FMULT: a 16-bit coefficient times a floating-point value, in the recommendation's shortened
// floating-point arithmetic.
int G726Encoder::fmult(int16_t coefficient, Float11 value) {
    const bool negative = coefficient < 0;
    const int mag = negative ? (-(coefficient >> 2)) & 8191 : coefficient >> 2;
    const int exp = bitLength(mag);
    const int mant = mag == 0 ? 32 : (mag << 6) >> exp;
    const int wexp = exp + value.exp;
    const int wmant = (mant * value.mant + 48) >> 4;
    const int wmag = wexp > 26 ? ((wmant << 7) << (wexp - 26)) & 32767 : (wmant << 7) >> (26 - wexp);
    return (negative != (value.sign != 0)) ? -wmag : wmag;
}

// MIX: the quantizer scale factor, between the fast and the slow one by the speed control.
int G726Encoder::stepSize() const {
    const int al = ap_ >= 256 ? 64 : ap_ >> 2;
    const int slow = yl_ >> 6;
    const int dif = yu_ - slow;
    const int prod = (std::abs(dif) * al) >> 6;
    return slow + (dif < 0 ? -prod : prod);
}

uint8_t G726Encoder::encode(int16_t sample) {
    const int sl = sample >> 2;

    // Signal estimate: the six zeros, then the two poles, summed in 16 bits.
    int zeros = 0;
    for (size_t i = 0; i < 6; ++i) zeros += fmult(b_[i], dq_[i]);
    const int sezi = int16_t(zeros);
    const int sei = int16_t(sezi + fmult(a2_, sr_[1]) + fmult(a1_, sr_[0]));
    const int sez = sezi >> 1;
    const int se = sei >> 1;

    // Difference, its logarithm, and the quantizer.
    const int d = sl - se;
    const int y = stepSize();
    const int dqm = std::abs(d);
    const int exp = dqm > 0 ? bitLength(dqm) - 1 : 0;
    const int dl = (exp << 7) + (((dqm << 7) >> exp) & 127);
    const int dln = dl - (y >> 2);
    int mag = 0;
    while (mag < 7 && dln >= kDecision[mag]) ++mag;
    // Never the all-zero word: a non-negative difference below the first level is 1111.
    const int code = d < 0 ? 15 - mag : (mag == 0 ? 15 : mag);

    // Inverse quantizer: the difference the decoder will see.
    const bool dqNegative = (code & 8) != 0;
    const int dql = kReconstruct[magnitudeOf(code)] + (y >> 2);
    int dqMag = 0;
    if (dql >= 0) {
        const int dex = (dql >> 7) & 15;
        const int dqt = 128 + (dql & 127);
        dqMag = (dqt << 7) >> (14 - dex);
    }
    const int sr = dqNegative ? se - dqMag : se + dqMag;
    const int dqsez = (dqNegative ? -dqMag : dqMag) + sez;
    update(code, y, dqMag, dqNegative, sr, dqsez);
    return uint8_t(code);
}

void G726Encoder::update(int code, int y, int dqMag, bool dqNegative, int sr, int dqsez) {
    const int m = magnitudeOf(code);
    const bool pk0 = dqsez < 0;
    const bool sigpk = dqsez == 0;

    // Transition detector: a large difference while tones were seen resets the predictor.
    const int ylint = yl_ >> 15;
    const int ylfrac = (yl_ >> 10) & 31;
    const int thr1 = (32 + ylfrac) << ylint;
    const int thr2 = ylint > 9 ? 31 << 10 : thr1;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool tr = td_ && dqMag > dqthr;

    // Scale factor adaptation.
    const int yut = y + (((kScaleMultiplier[m] << 5) - y) >> 5);
    const int yup = std::clamp(yut, 544, 5120);
    yl_ = (yl_ + yup + ((-yl_) >> 6)) & 524287;
    yu_ = yup;

    // Predictor coefficients.
    int a2p = 0;
    if (tr) {
        a1_ = a2_ = 0;
        b_.fill(0);
    } else {
        const bool pks1 = pk0 != pk_[0];
        const bool pks2 = pk0 != pk_[1];
        a2p = a2_ - (a2_ >> 7);
        if (!sigpk) {
            const int fa1 = std::clamp(pks1 ? int(a1_) : -int(a1_), -8191, 8191);
            a2p += (fa1 >> 5) + (pks2 ? -128 : 128);
        }
        a2p = std::clamp(a2p, -12288, 12288);
        int a1p = a1_ - (a1_ >> 8);
        if (!sigpk) a1p += pks1 ? -192 : 192;
        const int a1ul = 15360 - a2p;
        a1_ = int16_t(std::clamp(a1p, -a1ul, a1ul));
        a2_ = int16_t(a2p);
        for (size_t i = 0; i < 6; ++i) {
            int bp = b_[i] - (b_[i] >> 8);
            if (dqMag != 0) bp += (dqNegative != (dq_[i].sign != 0)) ? -128 : 128;
            b_[i] = int16_t(bp);
        }
    }

    for (size_t i = 5; i > 0; --i) dq_[i] = dq_[i - 1];
    dq_[0] = toFloat(dqNegative, dqMag);
    sr_[1] = sr_[0];
    sr_[0] = toFloat(sr < 0, sr < 0 ? (-sr) & 32767 : sr);
    pk_[1] = pk_[0];
    pk_[0] = pk0;

    // Tone detector, then the adaptation speed control.
    td_ = !tr && a2p < -11776;
    const int fi = kSpeedFunction[m];
    dms_ += ((fi << 9) - dms_) >> 5;
    dml_ += ((fi << 11) - dml_) >> 7;
    if (tr)
        ap_ = 256;
    else if (y < 1536 || td_ || std::abs((dms_ << 2) - dml_) >= (dml_ >> 3))
        ap_ += (512 - ap_) >> 4;
    else
        ap_ += (-ap_) >> 4;
}

size_t G726Encoder::encodePacked(const int16_t* samples, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; i += 2) {
        const uint8_t low = encode(samples[i]);
        const uint8_t high = i + 1 < count ? encode(samples[i + 1]) : 0;
        out[i / 2] = uint8_t(low | (high << 4));
    }
    return (count + 1) / 2;
}
