// fpconv.cpp -- decimal <-> binary conversion and rounding on IEEE bit patterns, integers only.
//
// Decimal to binary: the digits (at most 19, normalised to 64 bits) are multiplied by a 128-bit
// approximation of 10^q from pow10_table.inc; the top 64 bits of the product, with a sticky bit for
// everything below, are rounded once to the target format. Powers 10^0 .. 10^55 are exact, so
// such texts round exactly, ties included; otherwise the error is far below half a unit in the
// last place. Binary to decimal works the same way in reverse, with an exact integer path for
// every value whose decimal expansion is short enough to hold a tie.
#include "fpconv.h"

namespace oa {
namespace {

struct U128 {
  uint64_t hi, lo;
};

struct Pow10 {
  uint64_t hi, lo;
  int e;
};
#include "pow10_table.inc"

// Leading and trailing zero bits of a nonzero value, from 32-bit halves (no library call).
int clz64(uint64_t v) {
  uint32_t hi = (uint32_t)(v >> 32);
  return hi ? __builtin_clz(hi) : 32 + __builtin_clz((uint32_t)v);
}

int ctz64(uint64_t v) {
  uint32_t lo = (uint32_t)v;
  return lo ? __builtin_ctz(lo) : 32 + __builtin_ctz((uint32_t)(v >> 32));
}

inline __attribute__((always_inline)) U128 mul64(uint64_t a, uint64_t b) {
  uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

// a (64 bits) * b (128 bits) = w[2]:w[1]:w[0].
inline __attribute__((always_inline)) void mul64x128(uint64_t a, U128 b, uint64_t w[3]) {
  U128 lo = mul64(a, b.lo), hi = mul64(a, b.hi);
  w[0] = lo.lo;
  w[1] = lo.hi + hi.lo;
  w[2] = hi.hi + (w[1] < lo.hi);
}

U128 shl128(U128 v, int k) {  // 0 <= k < 128
  if (k == 0) return v;
  if (k >= 64) return {v.lo << (k - 64), 0};
  return {(v.hi << k) | (v.lo >> (64 - k)), v.lo << k};
}

U128 shr128(U128 v, int k) {  // 0 <= k < 128
  if (k == 0) return v;
  if (k >= 64) return {0, v.hi >> (k - 64)};
  return {v.hi >> k, (v.lo >> k) | (v.hi << (64 - k))};
}

bool less128(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

// v / 2^k rounded to nearest, ties to even (1 <= k); the caller knows the result fits 64 bits.
uint64_t round_shr(U128 v, int k) {
  if (k >= 128) return 0;  // callers pass v < 2^127 here
  U128 kept = shr128(v, k);
  U128 rem = {k >= 64 ? v.hi & (k == 64 ? 0 : (1ull << (k - 64)) - 1) : 0,
              k >= 64 ? v.lo : v.lo & ((1ull << k) - 1)};
  U128 half = k > 64 ? U128{1ull << (k - 65), 0} : U128{0, 1ull << (k - 1)};
  if (less128(half, rem) || (rem.hi == half.hi && rem.lo == half.lo && (kept.lo & 1))) ++kept.lo;
  return kept.lo;
}

// 10^q as a normalised 128-bit mantissa m with value m * 2^e; 'exact' when it is.
struct Power {
  U128 m;
  int e;
  bool exact;
};

Power pow10(int q) {
  if (q >= kPow10DirectMin && q <= kPow10DirectMax) {
    const Pow10& d = kPow10Direct[q - kPow10DirectMin];
    return {{d.hi, d.lo}, d.e, q >= 0 && q <= 55};  // 5^55 still fits 128 bits
  }
  int k = q >= 0 ? q / 28 : -((27 - q) / 28);
  const Pow10& s = kPow10Small[q - 28 * k];
  const Pow10& b = kPow10Big[k - kPow10BigMin];
  if (q == 28 * k) return {{b.hi, b.lo}, b.e, false};
  // 128 x 128 bits = (s.hi * b) * 2^64 + s.lo * b; keep the top 128 bits of the sum.
  uint64_t w[3], v[3];
  mul64x128(s.hi, {b.hi, b.lo}, w);
  mul64x128(s.lo, {b.hi, b.lo}, v);
  uint64_t t1 = w[0] + v[1];
  uint64_t t2 = w[1] + v[2];
  uint64_t c2 = (t2 < w[1]) + (t2 + (t1 < w[0]) < t2);
  t2 += t1 < w[0];
  uint64_t t3 = w[2] + c2;
  int e = s.e + b.e + 128;
  if (!(t3 >> 63)) {
    t3 = (t3 << 1) | (t2 >> 63);
    t2 = (t2 << 1) | (t1 >> 63);
    --e;
  }
  return {{t3, t2}, e, false};
}

// A finite nonzero magnitude r * 2^(x - 63) with r's top bit set; 'sticky' marks lost low bits.
struct Norm {
  uint64_t r;
  int x;
  bool sticky;
};

// Rounds n to p (<= 53) significant bits in the format with exponents emin..emax (denormals
// below emin). Writes the bit pattern without sign; false on overflow.
bool round_ieee(Norm n, int p, int emin, int emax, uint64_t* bits) {
  if (n.x > emax) return false;
  int shift = 64 - p + (n.x < emin ? emin - n.x : 0);
  uint64_t kept = 0;
  if (shift <= 64) {
    kept = shift == 64 ? 0 : n.r >> shift;
    uint64_t rem = shift == 64 ? n.r : n.r & ((1ull << shift) - 1);
    uint64_t half = 1ull << (shift - 1);
    if (rem > half || (rem == half && (n.sticky || (kept & 1)))) ++kept;
  }  // else below half of the smallest denormal: zero
  uint64_t hidden = 1ull << (p - 1);
  uint64_t out = n.x < emin ? kept : ((uint64_t)(n.x - emin + 1) << (p - 1)) + (kept - hidden);
  if ((out >> (p - 1)) >= (uint64_t)(emax - emin + 2)) return false;
  *bits = out;
  return true;
}

// |d| as a Norm; false when the digits are 0. The exponent is clamped to the table: beyond it
// the value lies far outside every format, which callers see from x.
bool decimal_norm(const Decimal& d, Norm* n) {
  if (d.digits == 0) return false;
  int lead = clz64(d.digits);
  int64_t q = d.exp10;
  if (q > 5000) q = 5000;
  if (q < -5050) q = -5050;
  Power p = pow10((int)q);
  uint64_t w[3];
  mul64x128(d.digits << lead, p.m, w);
  int x = p.e - lead + 191;
  if (!(w[2] >> 63)) {
    w[2] = (w[2] << 1) | (w[1] >> 63);
    w[1] <<= 1;
    --x;
  }
  *n = {w[2], x, w[1] != 0 || w[0] != 0 || !p.exact || d.dropped};
  return true;
}

// A double's magnitude as m * 2^e with m an integer below 2^53.
struct Split {
  uint64_t m;
  int e;
};

Split r8_split(uint64_t bits) {
  int biased = (int)((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((1ull << 52) - 1);
  if (biased) m |= 1ull << 52;
  return {m, (biased ? biased : 1) - 1075};
}

const uint64_t kR8Sign = 1ull << 63;
const int kExtendedMaxX = 16383, kExtendedZeroX = -16447;  // 2^16384 overflows; 2^-16446 halves the least

}  // namespace

const uint64_t kPow10U64[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
    10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
    10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
    100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};

int decimal_width(uint64_t v) {
  int n = 1;
  while (n < 20 && v >= kPow10U64[n]) ++n;
  return n;
}


bool decimal_to_r8(const Decimal& d, uint64_t* bits) {
  Norm n;
  uint64_t out = 0;
  if (decimal_norm(d, &n) && !round_ieee(n, 53, -1022, 1023, &out)) return false;
  *bits = out | (d.neg ? kR8Sign : 0);
  return true;
}

bool decimal_to_r4(const Decimal& d, uint32_t* bits) {
  Norm n;
  uint64_t out = 0;
  if (decimal_norm(d, &n) && !round_ieee(n, 24, -126, 127, &out)) return false;
  *bits = (uint32_t)out | (d.neg ? 0x80000000u : 0);
  return true;
}

bool decimal_beyond_extended(const Decimal& d) {
  Norm n;
  return decimal_norm(d, &n) && n.x > kExtendedMaxX;
}

bool decimal_is_zero_extended(const Decimal& d) {
  Norm n;
  return !decimal_norm(d, &n) || n.x <= kExtendedZeroX;
}

namespace {

// |num| / den as a Norm (num != 0): long division of |num| * 2^64 in 32-bit steps.
Norm ratio_norm(int64_t num, uint32_t den) {
  uint64_t a = num < 0 ? 0 - (uint64_t)num : (uint64_t)num;
  int lead = clz64(a);
  a <<= lead;
  uint32_t limb[4] = {(uint32_t)(a >> 32), (uint32_t)a, 0, 0};
  uint64_t rem = 0;
  uint32_t q[4];
  for (int i = 0; i < 4; ++i) {
    uint64_t cur = (rem << 32) | limb[i];
    q[i] = (uint32_t)(cur / den);
    rem = cur % den;
  }
  U128 quot = {((uint64_t)q[0] << 32) | q[1], ((uint64_t)q[2] << 32) | q[3]};
  int shift = clz64(quot.hi);  // a normalised dividend over a 32-bit divisor: below 32
  quot = shl128(quot, shift);
  return {quot.hi, 63 - lead - shift, quot.lo != 0 || rem != 0};
}

}  // namespace

uint64_t ratio_to_r8(int64_t num, uint32_t den) {
  if (num == 0) return 0;
  uint64_t out = 0;
  round_ieee(ratio_norm(num, den), 53, -1022, 1023, &out);  // an int64 always fits
  return out | (num < 0 ? kR8Sign : 0);
}

uint32_t ratio_to_r4(int64_t num, uint32_t den) {
  if (num == 0) return 0;
  uint64_t out = 0;
  round_ieee(ratio_norm(num, den), 24, -126, 127, &out);
  return (uint32_t)out | (num < 0 ? 0x80000000u : 0);
}

uint64_t r4_to_r8(uint32_t bits) {
  uint64_t sign = (uint64_t)(bits >> 31) << 63;
  uint32_t biased = (bits >> 23) & 0xFF, m = bits & 0x7FFFFF;
  if (biased == 0xFF) return sign | (0x7FFull << 52) | ((uint64_t)m << 29);
  if (biased == 0 && m == 0) return sign;
  int e = (int)biased - 127;
  if (biased == 0) {  // denormal: normalise
    e = -126;
    while (!(m & 0x800000)) { m <<= 1; --e; }
    m &= 0x7FFFFF;
  }
  return sign | ((uint64_t)(e + 1023) << 52) | ((uint64_t)m << 29);
}

bool r8_to_r4(uint64_t bits, uint32_t* out) {
  uint32_t sign = (uint32_t)(bits >> 63) << 31;
  if (r8_is_nan(bits)) {
    *out = sign | 0x7FC00000u | (uint32_t)((bits >> 29) & 0x7FFFFF);
    return true;
  }
  if (r8_is_inf(bits)) {
    *out = sign | 0x7F800000u;
    return true;
  }
  uint64_t r = 0;
  Split s = r8_split(bits);
  if (s.m) {
    int lead = clz64(s.m);
    if (!round_ieee({s.m << lead, s.e + 63 - lead, false}, 24, -126, 127, &r)) return false;
  }
  *out = sign | (uint32_t)r;
  return true;
}

bool r8_is_nan(uint64_t bits) { return (bits & ~kR8Sign) > (0x7FFull << 52); }
bool r8_is_inf(uint64_t bits) { return (bits & ~kR8Sign) == (0x7FFull << 52); }

bool r8_less(uint64_t a, uint64_t b) {
  // Map sign and magnitude onto an order-preserving unsigned key (-0 and +0 meet).
  auto key = [](uint64_t v) { return (v & kR8Sign) ? kR8Sign - (v & ~kR8Sign) : v | kR8Sign; };
  return key(a) < key(b);
}

Rounded r8_round_scaled(uint64_t bits, uint32_t scale, int64_t* out) {
  if (r8_is_nan(bits)) return Rounded::nan;
  if (r8_is_inf(bits)) return Rounded::too_big;
  Split s = r8_split(bits);
  U128 p = mul64(s.m, scale);  // |value| * scale = p * 2^e
  uint64_t mag;
  if (s.e >= 0) {  // an integer already: it must fit 63 bits after the shift
    if (s.e >= 64 || p.hi || (s.e && (p.lo >> (64 - s.e)))) return Rounded::too_big;
    mag = p.lo << s.e;
  } else {
    if (-s.e < 64 && shr128(p, -s.e).hi) return Rounded::too_big;
    mag = round_shr(p, -s.e);
  }
  if (mag >> 63) return Rounded::too_big;
  *out = (bits & kR8Sign) ? -(int64_t)mag : (int64_t)mag;
  return Rounded::ok;
}

namespace {

// n significant digits of the exact decimal N * 10^e, rounded half to even.
void round_digits(uint64_t N, int e, int n, uint64_t* digits, int* exp10) {
  int width = decimal_width(N);
  if (width <= n) {
    *digits = N * pow10_u64(n - width);
    *exp10 = e - (n - width);
    return;
  }
  uint64_t div = pow10_u64(width - n), q = N / div, r = N % div;
  if (r > div / 2 || (r == div / 2 && (q & 1))) ++q;
  e += width - n;
  if (q == pow10_u64(n)) { q /= 10; ++e; }
  *digits = q;
  *exp10 = e;
}

// The exact decimal N * 10^e of m * 2^e2 when it fits in 64 bits.
bool exact_decimal(uint64_t m, int e2, uint64_t* N, int* e) {
  int t = ctz64(m);
  m >>= t;
  e2 += t;
  if (e2 >= 0) {
    if (e2 >= clz64(m)) return false;
    *N = m << e2;
    *e = 0;
    return true;
  }
  int k = -e2;
  if (k > 27) return false;
  uint64_t five = 1;
  while (k-- > 0) five *= 5;  // 5^27 still fits
  U128 p = mul64(m, five);  // m * 2^-k = m * 5^k * 10^-k
  if (p.hi) return false;
  *N = p.lo;
  *e = e2;
  return true;
}

}  // namespace

void r8_digits(uint64_t bits, int n, uint64_t* digits, int* exp10) {
  Split s = r8_split(bits);
  uint64_t N;
  int e;
  if (exact_decimal(s.m, s.e, &N, &e)) {
    round_digits(N, e, n, digits, exp10);
    return;
  }
  // Scale by 10^sc so that the value lands in [10^17, 10^19) and round its integer part, the 64
  // fraction bits below it deciding. An exact tie cannot occur here: the value has more digits.
  int lead = clz64(s.m);
  int x = s.e + 63 - lead;                       // floor(log2 value)
  int e10 = (int)(((int64_t)x * 78913) >> 18);   // floor(x * log10 2): log10 value or one below
  int sc = 17 - e10;
  Power p = pow10(sc);
  uint64_t w[3];
  mul64x128(s.m << lead, p.m, w);
  int frac_bits = -(p.e + s.e - lead);           // value * 10^sc = w * 2^-frac_bits, 126..135
  // I:F = w >> (frac_bits - 64), the integer part and 64 fraction bits.
  int k = frac_bits - 64;
  U128 upper = shr128({w[2], w[1]}, k >= 64 ? k - 64 : k);
  uint64_t I = k >= 64 ? upper.hi : upper.lo;
  uint64_t F = k >= 64 ? upper.lo : shr128({w[1], w[0]}, k).lo;
  int width = decimal_width(I);
  uint64_t div = pow10_u64(width - n), q = I / div, r = I % div;
  if (r > div / 2 || (r == div / 2 && (F || (q & 1)))) ++q;
  e = width - n - sc;
  if (q == pow10_u64(n)) { q /= 10; ++e; }
  *digits = q;
  *exp10 = e;
}

bool r8_whole_and_ticks(uint64_t bits, uint32_t per_unit, int64_t* whole, int64_t* ticks) {
  if (r8_is_nan(bits) || r8_is_inf(bits)) return false;
  Split s = r8_split(bits);
  uint64_t ip, fr;  // |value| = ip + fr * 2^-sh
  int sh = s.e < 0 ? -s.e : 0;
  if (s.e >= 0) {
    if (s.e > 31 || (s.m << s.e) >> 31) return false;
    ip = s.m << s.e;
    fr = 0;
  } else {
    ip = sh >= 64 ? 0 : s.m >> sh;
    fr = sh >= 64 ? s.m : s.m & ((1ull << sh) - 1);
  }
  if (ip >> 31) return false;
  *whole = (bits & kR8Sign) ? -(int64_t)ip : (int64_t)ip;
  *ticks = fr ? (int64_t)round_shr(mul64(fr, per_unit), sh) : 0;
  return true;
}

}  // namespace oa
