// textparse.h -- the parsers of 8-bit text under the library's fixed text settings.
//
// The settings never follow a locale: "." decimal separator, "/" date separator, ":" time
// separator, short date "m/d/yy" (month, day, year), "am"/"pm" markers, a two-digit-year window of
// 50 years, and the words "True" and "False".
#pragma once
#include "fpconv.h"
#include <stddef.h>
#include <stdint.h>

namespace oa {

// Signed 32-bit integer, decimal or hexadecimal ("$", "x", "X", "0x", "0X"; 32-bit pattern).
// *value always receives the value of the digits read before the offending character.
bool parse_i32(const char* s, size_t n, int32_t* value);
// True when the text has the form parse_i32 (bits 32) or parse_i64 (bits 64) reads, whatever the
// size of its value: a text that the parser rejects in this form holds a value beyond its range.
bool integer_text(const char* s, size_t n, int bits);
// Signed 64-bit integer; hexadecimal only after "$", "0x" or "0X", sign allowed, 16 digits.
bool parse_i64(const char* s, size_t n, int64_t* value);
// Decimal floating-point text; false when rejected or beyond the 64-bit-mantissa range.
bool parse_real(const char* s, size_t n, Decimal* value);

// Currency: the value in ten-thousandths rounded half to even.
enum class CyParse { ok, rejected, out_of_range };
CyParse parse_cy(const char* s, size_t n, int64_t* raw);

// A number (nonzero is true) or the words True / False.
bool parse_bool(const char* s, size_t n, bool* value);

// Date and time; current_year() (asked only when needed) places two-digit years and completes a
// date without one. time_then_text: the text starts with a valid time alone but goes on; *date
// then holds that time.
enum class DateParse { ok, rejected, time_then_text };
DateParse parse_date(const char* s, size_t n, int (*current_year)(), uint64_t* date);

// Case-blind comparison of a piece of text with a lower-case ASCII word. Pure ASCII compares here;
// text with other bytes goes to text_word_equal_locale (the platform's comparison).
bool text_word_equal(const char* s, size_t n, const char* word, size_t len);
bool text_word_equal_locale(const char* s, size_t n, const char* word, size_t len);

}  // namespace oa
