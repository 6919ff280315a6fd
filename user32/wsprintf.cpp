// wsprintf.cpp -- letter list, handler tables and the main loop of wsprintfA.
//
// After '%' the next character is looked up in the letter list; its position selects the handler
// in the table in force (plain at the start of each conversion, wide after 'l', narrow after 'h').
// A character outside the list is written as it is. Wide characters leave as OEM bytes.
#include "wsprintf.h"
#include "codepage.h"

namespace user32 {
namespace {

enum Op : uint8_t {
  NarrowChar, WideChar, NarrowString, WideString, Signed, Unsigned, HexLower, HexUpper,
  SwitchWide, SwitchNarrow, End,
};

constexpr char kLetters[] = "cCsSdiuxXlh-#0";
constexpr unsigned kLetterCount = sizeof kLetters - 1;
static_assert(kLetterCount == 14, "letter list");

//                         c           C           s             S             d       i
//                         u         x         X         l           h             -    #    0
constexpr Op kPlain[] = {NarrowChar, WideChar,   NarrowString, WideString,   Signed, Signed,
                         Unsigned, HexLower, HexUpper, SwitchWide, SwitchNarrow, End, End, End};
constexpr Op kWide[] = {WideChar,   WideChar,   WideString,   WideString,   Signed, Signed,
                        Unsigned, HexLower, HexUpper, SwitchWide, SwitchNarrow, End, End, End};
constexpr Op kNarrow[] = {NarrowChar, NarrowChar, NarrowString, NarrowString, Signed, Signed,
                          Unsigned, HexLower, HexUpper, SwitchWide, SwitchNarrow, End, End, End};
static_assert(sizeof kPlain == kLetterCount && sizeof kWide == kLetterCount &&
              sizeof kNarrow == kLetterCount, "one handler per letter");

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

// Writes v in decimal, most significant digit first, from the end backwards.
char* put_unsigned(char* o, uint32_t v) {
  char* end = o + decimal_digits(v);
  char* p = end;
  for (; v >= 100; v /= 100) {
    p -= 2;
    __builtin_memcpy(p, kDigitPairs.text + 2 * (v % 100), 2);
  }
  if (v >= 10) __builtin_memcpy(p - 2, kDigitPairs.text + 2 * v, 2);
  else p[-1] = static_cast<char>('0' + v);
  return end;
}

char* put_hex(char* o, uint32_t v, const char* digits) {
  for (int shift = 28; shift >= 0; shift -= 4) *o++ = digits[(v >> shift) & 0xF];
  return o;
}

char* put_narrow(char* o, const char* s) {
  if (!s) s = kNull;
  while (*s) *o++ = *s++;
  return o;
}

char* put_wide(char* o, const uint16_t* s) {
  if (!s) return put_narrow(o, kNull);
  while (*s) *o++ = static_cast<char>(wide_to_oem(*s++));
  return o;
}

// Runs a handler that takes the argument `a`.
char* run(Op op, char* o, uintptr_t a) {
  uint32_t v = static_cast<uint32_t>(a);
  switch (op) {
    case NarrowChar:
      if (v & 0xFF) *o++ = static_cast<char>(v);
      return o;
    case WideChar:
      if (v & 0xFFFF) *o++ = static_cast<char>(wide_to_oem(static_cast<uint16_t>(v)));
      return o;
    case NarrowString: return put_narrow(o, reinterpret_cast<const char*>(a));
    case WideString: return put_wide(o, reinterpret_cast<const uint16_t*>(a));
    case Signed:
      if (static_cast<int32_t>(v) < 0) {
        *o++ = '-';
        v = 0u - v;  // the magnitude, also of -2147483648
      }
      return put_unsigned(o, v);
    case Unsigned: return put_unsigned(o, v);
    case HexLower: return put_hex(o, v, "0123456789abcdef");
    case HexUpper: return put_hex(o, v, "0123456789ABCDEF");
    default: return o;
  }
}

}  // namespace

int format(char* out, const char* format, const uintptr_t* args) {
  if (!out) return 0;
  char* o = out;
  const char* f = format ? format : "";
  for (char ch; (ch = *f++) != 0;) {
    if (ch != '%') {
      *o++ = ch;
      continue;
    }
    const Op* table = kPlain;
    for (;;) {
      ch = *f++;
      if (ch == 0) goto done;  // a trailing '%', '%l' or '%h' ends the output
      int pos = kPositions.of[static_cast<uint8_t>(ch)];
      if (ch == '%' || pos < 0) {
        *o++ = ch;
        break;
      }
      Op op = table[pos];
      if (op == SwitchWide) table = kWide;
      else if (op == SwitchNarrow) table = kNarrow;
      else {
        if (op != End) o = run(op, o, *args++);
        break;
      }
    }
  }
done:
  *o = 0;
  return static_cast<int>(o - out);
}

}  // namespace user32
