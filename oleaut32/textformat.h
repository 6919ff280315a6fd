// textformat.h -- the formatters of numbers, currency, dates and booleans as 8-bit text.
//
// Every formatter writes into a buffer of at least kTextMax bytes, adds no terminator and
// returns the number of characters written.
#pragma once
#include <stdint.h>

namespace oa {

const int kTextMax = 48;

int format_int(int64_t v, char* out);
int format_uint(uint64_t v, char* out);
// General text of a double: 15 significant digits, fixed for decimal exponents -3..15, else
// scientific ("1E-5", "1.23456789012346E17"); "NAN", "INF", "-INF".
int format_r8(uint64_t bits, char* out);
// Currency: raw / 10000 in fixed notation with at most 4 decimals.
int format_cy(int64_t raw, char* out);
// "-1" or "0".
int format_bool(int32_t v, char* out);

// A DATE of 1 January 100 up to the end of 31 December 9999: -657434.0 <= v < 2958466.0.
bool date_in_range(uint64_t bits);

// Date-and-time text "m/d/yy h:mm:ss AMPM". with_date: always the date, the time only when not
// midnight; otherwise a value without day part gives the time alone. Returns 0 for a NaN or a
// value outside the dates 1 January 100 .. 31 December 9999.
int format_date(uint64_t bits, bool with_date, char* out);

}  // namespace oa
