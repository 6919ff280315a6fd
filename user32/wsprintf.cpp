// wsprintf.cpp -- letter list, handler tables and the main loop of wsprintfA and wsprintfW.
//
// After '%' the next character is looked up in the letter list; its position selects the handler
// in the table in force (plain at the start of each conversion, wide after 'l', narrow after 'h').
// A character outside the list is written as it is. Into the byte form's output wide characters
// leave as OEM bytes; into the wide form's output bytes are read as OEM.
#include "wsprintf.h"
#include "codepage.h"

namespace user32 {
namespace {

enum class Op : uint8_t {
  narrow_char, wide_char, narrow_string, wide_string, signed_int, unsigned_int, hex_lower, hex_upper,
  switch_wide, switch_narrow, end,
};

constexpr char kLetters[] = "cCsSdiuxXlh-#0";
constexpr unsigned kLetterCount = sizeof kLetters - 1;
static_assert(kLetterCount == 14, "letter list");

// One handler per letter, in the order of kLetters.
//                         c                C               s                 S
//                         d               i               u                 x               X
//                         l                h                 -        #        0
constexpr Op kPlain[] = {Op::narrow_char, Op::wide_char,   Op::narrow_string, Op::wide_string,
                         Op::signed_int,  Op::signed_int,  Op::unsigned_int,  Op::hex_lower,  Op::hex_upper,
                         Op::switch_wide, Op::switch_narrow, Op::end, Op::end, Op::end};
constexpr Op kWide[] = {Op::wide_char,   Op::wide_char,   Op::wide_string,   Op::wide_string,
                        Op::signed_int,  Op::signed_int,  Op::unsigned_int,  Op::hex_lower,  Op::hex_upper,
                        Op::switch_wide, Op::switch_narrow, Op::end, Op::end, Op::end};
constexpr Op kNarrow[] = {Op::narrow_char, Op::narrow_char, Op::narrow_string, Op::narrow_string,
                          Op::signed_int,  Op::signed_int,  Op::unsigned_int,  Op::hex_lower,  Op::hex_upper,
                          Op::switch_wide, Op::switch_narrow, Op::end, Op::end, Op::end};
// The plain table of the wide form: 'c' and 's' are wide there, 'C' and 'S' narrow.
constexpr Op kPlainWide[] = {Op::wide_char,   Op::narrow_char, Op::wide_string,   Op::narrow_string,
                             Op::signed_int,  Op::signed_int,  Op::unsigned_int,  Op::hex_lower,  Op::hex_upper,
                             Op::switch_wide, Op::switch_narrow, Op::end, Op::end, Op::end};
static_assert(sizeof kPlain == kLetterCount && sizeof kWide == kLetterCount &&
              sizeof kNarrow == kLetterCount && sizeof kPlainWide == kLetterCount,
              "one handler per letter");

// Position of each byte in the letter list, or -1.
struct Positions {
  int8_t of[256];
};

constexpr Positions make_positions() {
  Positions p{};
  for (int c = 0; c < 256; ++c) p.of[c] = -1;
  for (unsigned i = 0; i < kLetterCount; ++i) p.of[static_cast<uint8_t>(kLetters[i])] = static_cast<int8_t>(i);
  return p;
}

constexpr Positions kPositions = make_positions();

const char kNull[] = "(null)";  // written for a null string argument

// "00" to "99": decimal digits two at a time.
struct DigitPairs {
  char text[200];
};

constexpr DigitPairs make_digit_pairs() {
  DigitPairs d{};
  for (int i = 0; i < 100; ++i) {
    d.text[2 * i] = static_cast<char>('0' + i / 10);
    d.text[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return d;
}

constexpr DigitPairs kDigitPairs = make_digit_pairs();

unsigned decimal_digits(uint32_t v) {
  unsigned n = 1;
  for (uint32_t limit = 10; n < 10 && v >= limit; limit *= 10) ++n;
  return n;
}

// One output unit from a narrow or a wide character: bytes go out as they are, wide units as OEM
// bytes; into wide output bytes are read as OEM and wide units go out as they are.
template <typename Unit>
Unit from_narrow(uint8_t c) { return sizeof(Unit) == 1 ? static_cast<Unit>(c) : static_cast<Unit>(oem_to_wide(c)); }
template <typename Unit>
Unit from_wide(uint16_t u) { return sizeof(Unit) == 1 ? static_cast<Unit>(wide_to_oem(u)) : static_cast<Unit>(u); }

// Writes v in decimal, most significant digit first, from the end backwards.
template <typename Unit>
Unit* put_unsigned(Unit* o, uint32_t v) {
  Unit* end = o + decimal_digits(v);
  Unit* p = end;
  for (; v >= 100; v /= 100) {
    p -= 2;
    p[0] = kDigitPairs.text[2 * (v % 100)];
    p[1] = kDigitPairs.text[2 * (v % 100) + 1];
  }
  if (v >= 10) {
    p[-2] = kDigitPairs.text[2 * v];
    p[-1] = kDigitPairs.text[2 * v + 1];
  } else {
    p[-1] = static_cast<Unit>('0' + v);
  }
  return end;
}

template <typename Unit>
Unit* put_hex(Unit* o, uint32_t v, const char* digits) {
  for (int shift = 28; shift >= 0; shift -= 4) *o++ = digits[(v >> shift) & 0xF];
  return o;
}

template <typename Unit>
Unit* put_narrow(Unit* o, const char* s) {
  if (!s) s = kNull;
  while (*s) *o++ = from_narrow<Unit>(static_cast<uint8_t>(*s++));
  return o;
}

template <typename Unit>
Unit* put_wide(Unit* o, const uint16_t* s) {
  if (!s) return put_narrow(o, kNull);
  while (*s) *o++ = from_wide<Unit>(*s++);
  return o;
}

// Runs a handler that takes the argument `a`.
template <typename Unit>
Unit* run(Op op, Unit* o, uintptr_t a) {
  uint32_t v = static_cast<uint32_t>(a);
  switch (op) {
    case Op::narrow_char:
      if (v & 0xFF) *o++ = from_narrow<Unit>(static_cast<uint8_t>(v));
      return o;
    case Op::wide_char:
      if (v & 0xFFFF) *o++ = from_wide<Unit>(static_cast<uint16_t>(v));
      return o;
    case Op::narrow_string: return put_narrow(o, reinterpret_cast<const char*>(a));
    case Op::wide_string: return put_wide(o, reinterpret_cast<const uint16_t*>(a));
    case Op::signed_int:
      if (static_cast<int32_t>(v) < 0) {
        *o++ = '-';
        v = 0u - v;  // the magnitude, also of -2147483648
      }
      return put_unsigned(o, v);
    case Op::unsigned_int: return put_unsigned(o, v);
    case Op::hex_lower: return put_hex(o, v, "0123456789abcdef");
    case Op::hex_upper: return put_hex(o, v, "0123456789ABCDEF");
    default: return o;
  }
}

// The loop of both forms; `plain` is the table in force at the start of each conversion.
template <typename Unit>
int format_units(Unit* out, const Unit* format, const uintptr_t* args, const Op* plain) {
  if (!out) return 0;
  static const Unit kEmpty[] = {0};
  Unit* o = out;
  const Unit* f = format ? format : kEmpty;
  for (Unit ch; (ch = *f++) != 0;) {
    if (ch != '%') {
      *o++ = ch;
      continue;
    }
    const Op* table = plain;
    for (;;) {
      ch = *f++;
      if (ch == 0) goto done;  // a trailing '%', '%l' or '%h' ends the output
      int pos = ch < 256 ? kPositions.of[ch] : -1;
      if (ch == '%' || pos < 0) {
        *o++ = ch;
        break;
      }
      Op op = table[pos];
      if (op == Op::switch_wide) table = kWide;
      else if (op == Op::switch_narrow) table = kNarrow;
      else {
        if (op != Op::end) o = run(op, o, *args++);
        break;
      }
    }
  }
done:
  *o = 0;
  return static_cast<int>(o - out);
}

}  // namespace

int format(char* out, const char* format, const uintptr_t* args) {
  return format_units(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(format), args, kPlain);
}

int format_w(uint16_t* out, const uint16_t* format, const uintptr_t* args) {
  return format_units(out, format, args, kPlainWide);
}

}  // namespace user32
