#!/usr/bin/env python3
"""gen_pow10.py -- writes pow10_table.inc: powers of ten as 128-bit mantissas with binary exponents.

Each row {hi, lo, e} stands for (hi * 2^64 + lo) * 2^e, the mantissa rounded to nearest and
normalised so that its top bit is set. kPow10Direct holds 10^kPow10DirectMin .. 10^kPow10DirectMax
(the range of doubles, one lookup); beyond it a power is composed from kPow10Small, 10^0 .. 10^27
(exact), and kPow10Big, 10^(28 * k) for k = kPow10BigMin .. kPow10BigMax.
Run: python3 gen_pow10.py > pow10_table.inc
"""
from fractions import Fraction

BIG_MIN, BIG_MAX, STEP = -182, 180, 28
DIRECT_MIN, DIRECT_MAX = -350, 350


def row(value):
    e = value.numerator.bit_length() - value.denominator.bit_length() - 128
    while value / Fraction(2) ** e >= 2 ** 128:
        e += 1
    while value / Fraction(2) ** e < 2 ** 127:
        e -= 1
    scaled = value / Fraction(2) ** e
    m = scaled.numerator // scaled.denominator
    if 2 * (scaled - m) >= 1:
        m += 1
    if m == 2 ** 128:
        m //= 2
        e += 1
    return "  {0x%016xull, 0x%016xull, %d}," % (m >> 64, m & (2 ** 64 - 1), e)


print("// Generated automatically by gen_pow10.py -- do not edit.")
print("static const Pow10 kPow10Small[%d] = {" % STEP)
for b in range(STEP):
    print(row(Fraction(10) ** b) + "  // 1e%d" % b)
print("};")
print("static const int kPow10DirectMin = %d, kPow10DirectMax = %d;" % (DIRECT_MIN, DIRECT_MAX))
print("static const Pow10 kPow10Direct[%d] = {" % (DIRECT_MAX - DIRECT_MIN + 1))
for q in range(DIRECT_MIN, DIRECT_MAX + 1):
    print(row(Fraction(10) ** q) + "  // 1e%d" % q)
print("};")
print("static const int kPow10BigMin = %d, kPow10BigMax = %d;" % (BIG_MIN, BIG_MAX))
print("static const Pow10 kPow10Big[%d] = {" % (BIG_MAX - BIG_MIN + 1))
for k in range(BIG_MIN, BIG_MAX + 1):
    print(row(Fraction(10) ** (STEP * k)) + "  // 1e%d" % (STEP * k))
print("};")
