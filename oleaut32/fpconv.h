// fpconv.h -- IEEE floating point handled as bit patterns with exact integer arithmetic.
//
// The library never uses the floating-point unit for a conversion: its results then do not depend
// on the caller's control word, and the same code runs natively for the unit tests. Doubles travel
// as uint64_t bit patterns and floats as uint32_t. Rounding is always to nearest, ties to even.
#pragma once
#include <stdint.h>

namespace oa {

// A decimal number (-1)^neg * digits * 10^exp10. 'dropped' says that nonzero digits after the
// ones kept in 'digits' were cut off, so the true magnitude lies a little above.
struct Decimal {
  uint64_t digits;
  int64_t exp10;
  bool neg;
  bool dropped;
};

// Nearest double or float to d; false when it lies beyond the finite range (bits untouched).
bool decimal_to_r8(const Decimal& d, uint64_t* bits);
bool decimal_to_r4(const Decimal& d, uint32_t* bits);
// True when |d| is too large even for the 64-bit-mantissa format (about 1.19e4932).
bool decimal_beyond_extended(const Decimal& d);
// True when d is 0 in the 64-bit-mantissa format (zero digits or below its smallest value).
bool decimal_is_zero_extended(const Decimal& d);

// Nearest double / float to num / den (den > 0).
uint64_t ratio_to_r8(int64_t num, uint32_t den);
uint32_t ratio_to_r4(int64_t num, uint32_t den);

// Widening is exact; narrowing fails for a finite value beyond the float range. Infinities and
// NaN pass (a NaN keeps its sign and the top bits of its payload).
uint64_t r4_to_r8(uint32_t bits);
bool r8_to_r4(uint64_t bits, uint32_t* out);

bool r8_is_nan(uint64_t bits);
bool r8_is_inf(uint64_t bits);
// a < b for two values that are not NaN.
bool r8_less(uint64_t a, uint64_t b);

// value * scale rounded to the nearest integer. Fails (false) for NaN; *too_big is set instead
// when the value is infinite or the rounded magnitude reaches 2^63.
enum class Rounded { ok, nan, too_big };
Rounded r8_round_scaled(uint64_t bits, uint32_t scale, int64_t* out);

// A finite nonzero |value| rounded to n significant decimal digits (1 <= n <= 17):
// digits * 10^exp10 with 10^(n-1) <= digits < 10^n.
void r8_digits(uint64_t bits, int n, uint64_t* digits, int* exp10);

// Fraction of a finite value as ticks: |value - trunc(value)| * per_unit, rounded. *whole receives
// trunc(value) when it fits in 32 bits; returns false otherwise.
bool r8_whole_and_ticks(uint64_t bits, uint32_t per_unit, int64_t* whole, int64_t* ticks);

// Decimal digit count of v (1 for 0) and 10^n for n <= 19.
extern const uint64_t kPow10U64[20];
int decimal_width(uint64_t v);
inline uint64_t pow10_u64(int n) { return kPow10U64[n]; }

}  // namespace oa
