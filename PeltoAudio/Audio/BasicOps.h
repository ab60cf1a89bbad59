#pragma once
// Fixed-point arithmetic of the speech codecs' reference code: 16-bit words and 32-bit long
// words that saturate instead of wrapping, with an overflow flag, plus the 32-by-16 fractional
// division and the table-driven base-2 logarithm. The speech detector and its FFT are written
// in these so that they behave the same on every machine.
//
// Threads: pure functions; the overflow flag is per thread.
#include <cstdint>

namespace basicop {

using Word16 = int16_t;
using Word32 = int32_t;

inline constexpr Word16 MAX_16 = 0x7fff;
inline constexpr Word16 MIN_16 = -0x8000;
inline constexpr Word32 MAX_32 = 0x7fffffff;
inline constexpr Word32 MIN_32 = -0x7fffffff - 1;

// The overflow flag: set by an operation whose result saturated, cleared only by the caller.
bool overflowed();
void clearOverflow();

Word16 saturate(Word32 value);
Word16 add(Word16 a, Word16 b);
Word16 sub(Word16 a, Word16 b);
Word16 abs_s(Word16 a);
Word16 negate(Word16 a);
// Shifts that take a negative count as a shift the other way.
Word16 shl(Word16 a, Word16 n);
Word16 shr(Word16 a, Word16 n);
// Q15 product: (a * b) >> 15, saturated (-1 * -1 gives MAX_16).
Word16 mult(Word16 a, Word16 b);
// Q31 product: a * b * 2, saturated.
Word32 L_mult(Word16 a, Word16 b);
Word32 L_add(Word32 a, Word32 b);
Word32 L_sub(Word32 a, Word32 b);
Word32 L_mac(Word32 acc, Word16 a, Word16 b);
Word32 L_msu(Word32 acc, Word16 a, Word16 b);
Word32 L_shl(Word32 a, Word16 n);
Word32 L_shr(Word32 a, Word16 n);
Word32 L_abs(Word32 a);
Word16 extract_h(Word32 a);
Word16 extract_l(Word32 a);
Word32 L_deposit_h(Word16 a);
Word32 L_deposit_l(Word16 a);
// Left shifts that bring a non-zero value's top bit next to its sign bit; 0 for 0.
Word16 norm_s(Word16 a);
Word16 norm_l(Word32 a);

// num / (den << 16) as a Q15 fraction, i.e. floor(num / (2 * den)); MAX_16 when
// num >= den << 16. Defined for num >= 0 and den > 0; anything else answers 0.
Word16 div_l(Word32 num, Word16 den);

// Base-2 logarithm of a positive value: value = 2^(exponent + fraction / 32768), with the
// fraction from a 33-entry table and linear interpolation. 0 and 0 for a value <= 0.
void Log2(Word32 value, Word16* exponent, Word16* fraction);

}  // namespace basicop
