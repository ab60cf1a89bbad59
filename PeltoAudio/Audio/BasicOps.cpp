/*
 * Does each operation in a wider type, or tests its operands first, and then clamps the result to
 * the word size. The clamping paths of saturate, saturate32, L_mult and L_shl set a per-thread
 * flag that stays set until clearOverflow. Left and right shifts hand negative counts to each
 * other, and div_l and Log2 are built from the smaller operations.
 */
#include "PeltoAudio/Audio/BasicOps.h"

namespace basicop {

namespace {
thread_local bool Overflow = false;
}  // namespace

bool overflowed() { return Overflow; }

void clearOverflow() { Overflow = false; }

Word16 saturate(Word32 value) {
    if (value > MAX_16) {
        Overflow = true;
        return MAX_16;
    }
    if (value < MIN_16) {
        Overflow = true;
        return MIN_16;
    }
    return Word16(value);
}

// The sum of two 16-bit values fits in 32 bits, so only saturate can change it: 30000 + 10000
// gives 32767.
Word16 add(Word16 a, Word16 b) { return saturate(Word32(a) + b); }

Word16 sub(Word16 a, Word16 b) { return saturate(Word32(a) - b); }

// MIN_16 has no positive counterpart and becomes MAX_16, without setting the overflow flag.
Word16 abs_s(Word16 a) { return a == MIN_16 ? MAX_16 : Word16(a < 0 ? -a : a); }

Word16 negate(Word16 a) { return a == MIN_16 ? MAX_16 : Word16(-a); }

Word16 shl(Word16 a, Word16 n) {
    // The clamp to 16 comes before the sign change: negating -32768 would wrap to itself, and shl
    // and shr would call each other without end.
    if (n < 0) return shr(a, Word16(n < -16 ? 16 : -n));
    if (a == 0) return 0;
    if (n > 15) return saturate(a > 0 ? MAX_32 : MIN_32);
    // With n at most 15 the product stays within 2^30 in size, so the multiplication cannot
    // overflow.
    return saturate(Word32(a) * (Word32(1) << n));
}

Word16 shr(Word16 a, Word16 n) {
    if (n < 0) return shl(a, Word16(n < -16 ? 16 : -n));
    if (n >= 15) return a < 0 ? -1 : 0;
    return Word16(a >> n);
}

Word16 mult(Word16 a, Word16 b) { return saturate((Word32(a) * b) >> 15); }

Word32 L_mult(Word16 a, Word16 b) {
    const Word32 p = Word32(a) * b;
    // Only MIN_16 times MIN_16 gives this product, the one that cannot be doubled in 32 bits.
    if (p == 0x40000000) {
        Overflow = true;
        return MAX_32;
    }
    return p * 2;
}

namespace {
Word32 saturate32(int64_t v) {
    if (v > MAX_32) {
        Overflow = true;
        return MAX_32;
    }
    if (v < MIN_32) {
        Overflow = true;
        return MIN_32;
    }
    return Word32(v);
}
}  // namespace

Word32 L_add(Word32 a, Word32 b) { return saturate32(int64_t(a) + b); }

Word32 L_sub(Word32 a, Word32 b) { return saturate32(int64_t(a) - b); }

Word32 L_mac(Word32 acc, Word16 a, Word16 b) { return L_add(acc, L_mult(a, b)); }

Word32 L_msu(Word32 acc, Word16 a, Word16 b) { return L_sub(acc, L_mult(a, b)); }

Word32 L_shl(Word32 a, Word16 n) {
    if (n <= 0) return L_shr(a, Word16(n < -32 ? 32 : -n));
    for (; n > 0; --n) {
        // Tested before doubling: 0x3fffffff still becomes 0x7ffffffe, while 0x40000000 would
        // overflow.
        if (a > 0x3fffffff) {
            Overflow = true;
            return MAX_32;
        }
        if (a < -0x40000000) {
            Overflow = true;
            return MIN_32;
        }
        a *= 2;
    }
    return a;
}

Word32 L_shr(Word32 a, Word16 n) {
    if (n < 0) return L_shl(a, Word16(n < -32 ? 32 : -n));
    if (n >= 31) return a < 0 ? -1 : 0;
    return a >> n;
}

Word32 L_abs(Word32 a) { return a == MIN_32 ? MAX_32 : (a < 0 ? -a : a); }

Word16 extract_h(Word32 a) { return Word16(a >> 16); }

Word16 extract_l(Word32 a) { return Word16(a); }

// Goes through unsigned types so that no negative value is shifted left.
Word32 L_deposit_h(Word16 a) { return Word32(uint32_t(uint16_t(a)) << 16); }

Word32 L_deposit_l(Word16 a) { return a; }

Word16 norm_s(Word16 a) {
    if (a == 0) return 0;
    // The complement of -1 is 0, which would never reach 0x4000 in the loop.
    if (a == -1) return 15;
    Word16 v = a < 0 ? Word16(~a) : a;
    Word16 n = 0;
    while (v < 0x4000) {
        v = Word16(v << 1);
        ++n;
    }
    return n;
}

Word16 norm_l(Word32 a) {
    if (a == 0) return 0;
    if (a == -1) return 31;
    Word32 v = a < 0 ? ~a : a;
    Word16 n = 0;
    while (v < 0x40000000) {
        v <<= 1;
        ++n;
    }
    return n;
}

Word16 div_l(Word32 num, Word16 den) {
    if (den <= 0 || num < 0) return 0;
    Word32 lden = L_deposit_h(den);
    if (num >= lden) return MAX_16;
    // Restoring division, one quotient bit per turn, both halved so nothing overflows.
    num = L_shr(num, 1);
    lden = L_shr(lden, 1);
    Word16 q = 0;
    for (int bit = 0; bit < 15; ++bit) {
        q = shl(q, 1);
        num = L_shl(num, 1);
        // num is below lden at the start of each turn, so one subtraction after doubling is
        // enough. For num 65536 and den 2 the first turn sets a bit, and 14 more shifts make it
        // 16384, or one half.
        if (num >= lden) {
            num = L_sub(num, lden);
            q = add(q, 1);
        }
    }
    return q;
}

namespace {
// 32768 * log2(1 + i / 32), rounded; the last entry is held within 16 bits.
constexpr Word16 kLog2Table[33] = {0,     1455,  2866,  4236,  5568,  6863,  8124,  9352,  10549, 11716, 12855,
                                   13968, 15055, 16117, 17156, 18173, 19168, 20143, 21098, 22034, 22952, 23852,
                                   24736, 25604, 26455, 27292, 28114, 28922, 29717, 30498, 31267, 32024, 32767};
}  // namespace

void Log2(Word32 value, Word16* exponent, Word16* fraction) {
    if (value <= 0) {
        *exponent = 0;
        *fraction = 0;
        return;
    }
    const Word16 shift = norm_l(value);
    value = L_shl(value, shift);  // now 0x40000000 <= value <= 0x7fffffff
    *exponent = sub(30, shift);
    // Bits 30..25 pick the table interval (the top bit, always set, is dropped by the
    // subtraction of 32), the 15 bits below interpolate within it.
    value = L_shr(value, 9);
    // The high word is now 32 to 63, so index is 0 to 31 and index + 1 stays in the table. For
    // value 3 the shift is 29, the exponent 1, the index 16 and the fraction 19168.
    const Word16 index = sub(extract_h(value), 32);
    value = L_shr(value, 1);
    const Word16 between = Word16(extract_l(value) & 0x7fff);
    Word32 y = L_deposit_h(kLog2Table[index]);
    // The table rises, so step is negative or zero and L_msu, which subtracts, adds the
    // interpolated part.
    const Word16 step = sub(kLog2Table[index], kLog2Table[index + 1]);
    y = L_msu(y, step, between);
    *fraction = extract_h(y);
}

}  // namespace basicop
