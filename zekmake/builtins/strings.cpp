// strings.cpp -- the string built-ins. Positions count from 0; every result stays within the 511
// characters of a string value (longer results are cut); nothing is read past a string's end.
#include "builtins/strings.h"

#include <cstdio>
#include <cstring>

#include "core/text.h"

namespace {

// Takes 64-bit values so that callers can pass sums and negated numbers that would overflow 32
// bits; the bounds themselves must fit in 32 bits.
int32_t clamp(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }

// Changes only A to Z, whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The target of strdel, strins and setc: a string value is edited as a copy; a reference to a
// string variable is edited and stored back. Floats, references to variables that hold no
// string and integers that designate no variable are refused (the call fails).
Value* edit_target(const BuiltinCall& c, Value& work) {
  // The caller edits work, never the variable itself, and the change becomes visible only through
  // store_back. For a plain string the returned target is the argument's own slot, so store_back
  // has somewhere to write in both cases.
  const Value& t = c.args[0];
  Value* var = nullptr;
  if (t.kind == Kind::string) {
    copy_value(work, t);
  } else {
    var = ref_target(c.cx, t);
    if (!var || var->kind != Kind::string) return nullptr;
    copy_value(work, *var);
  }
  return var ? var : &c.args[0];
}

// The edited string goes both to the target and to the call's result.
Status store_back(const BuiltinCall& c, Value* target, const Value& work) {
  copy_value(*target, work);
  c.ret_value(work);
  return Status::done;
}

}  // namespace

Status bi_strlen(const BuiltinCall& c) {
  c.ret_int(static_cast<int32_t>(text_length(c.args[0])));
  return Status::done;
}

Status bi_strstr(const BuiltinCall& c) {
  const char* s = c.args[0].data.s;
  const char* found = std::strstr(s, c.args[1].data.s);
  // The position is a byte offset. An empty search text is found at 0.
  c.ret_int(found ? static_cast<int32_t>(found - s) : -1);
  return Status::done;
}

Status bi_strcopy(const BuiltinCall& c) {
  const char* s = c.args[0].data.s;
  int64_t len = text_length(c.args[0]), start = c.args[1].data.i, count = c.args[2].data.i;
  if (start < 0 || start >= len) {
    c.ret_text("");
    return Status::done;
  }
  // The sum is formed in 64 bits, so a huge count cannot overflow it. For "abcdef", start 2 and
  // count 10, 12 is not below 6, so n becomes 6 - 2 = 4 and the result is "cdef". A negative count
  // gives the empty string.
  int64_t n = start + count < len ? count : len - start;
  c.ret_text(s + start, n > 0 ? static_cast<size_t>(n) : 0);
  return Status::done;
}

Status bi_strccpy(const BuiltinCall& c) {
  char mark = c.args[1].data.s[0];
  // Only the first character of the mark counts: "a=b=c" with "=" gives "b=c". An empty mark is
  // kept from strchr, which would find the terminator and make at + 1 point past the string.
  const char* at = mark ? std::strchr(c.args[0].data.s, mark) : nullptr;
  c.ret_text(at ? at + 1 : "");
  return Status::done;
}

Status bi_delquote(const BuiltinCall& c) {
  const char* s = c.args[0].data.s;
  size_t n = text_length(c.args[0]);
  // Each end is looked at by itself and loses at most one quote, so the two need not match.
  if (n && (s[0] == '\'' || s[0] == '"')) ++s, --n;
  // The length is tested again because the string may have been a single quote character, now used
  // up; n - 1 would then wrap around.
  if (n && (s[n - 1] == '\'' || s[n - 1] == '"')) --n;
  c.ret_text(s, n);
  return Status::done;
}

Status bi_addquote(const BuiltinCall& c) {
  char q = c.args[1].data.i == 1 ? '\'' : '"';
  const char* s = c.args[0].data.s;
  size_t n = text_length(c.args[0]);
  // Room for a full string value and a quote at either end; the cut to the permitted length is
  // left to ret_text.
  char out[kValueTextSize + 2];
  size_t len = 0;
  // A quote of the chosen kind that is already there is not doubled; one of the other kind is
  // treated as ordinary text.
  if (s[0] != q) out[len++] = q;
  std::memcpy(out + len, s, n);
  len += n;
  if (len == 0 || out[len - 1] != q) out[len++] = q;
  c.ret_text(out, len);   // cut at 511 characters
  return Status::done;
}

// Returns the difference of the first two bytes that differ, not just a sign: "a" against "c"
// gives -2. A negative n compares up to the terminator, and n = 0 gives 0 without reading
// anything.
Status bi_strncmp(const BuiltinCall& c) {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(c.args[0].data.s);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(c.args[1].data.s);
  int32_t n = c.args[2].data.i;
  bool nocase = c.count >= 4 && c.args[3].kind == Kind::string && std::strcmp(c.args[3].data.s, "nocase") == 0;
  int result = 0;
  for (int32_t i = 0; n < 0 || i < n; ++i) {
    int x = nocase ? lower(a[i]) : a[i], y = nocase ? lower(b[i]) : b[i];
    // The test of x ends the loop when both strings end together; without it a negative or large n
    // would read on past the terminators.
    if (x != y || !x) {
      result = x - y;
      break;
    }
  }
  c.ret_int(result);
  return Status::done;
}

Status bi_strdel(const BuiltinCall& c) {
  Value work;
  Value* target = edit_target(c, work);
  if (!target) return Status::failed;
  int64_t len = text_length(work);
  int64_t start = clamp(c.args[1].data.i, 0, len);   // a negative position counts as 0
  // The count is limited to what follows start. For "abcdef", position 1 and count 3, the three
  // bytes "ef" and terminator move to offset 1, leaving "aef".
  int64_t count = clamp(c.args[2].data.i, 0, len - start);
  // The ranges may overlap, hence memmove; the extra 1 carries the terminator along.
  std::memmove(work.data.s + start, work.data.s + start + count, len - start - count + 1);
  return store_back(c, target, work);
}

Status bi_strins(const BuiltinCall& c) {
  // Checked before the target is fetched, so a refused call changes nothing.
  if (c.count >= 4 && c.args[3].kind != Kind::integer) return Status::failed;
  Value work;
  Value* target = edit_target(c, work);
  if (!target) return Status::failed;
  const Value& text = c.args[1];
  int64_t text_len = text_length(text);
  // The optional fourth argument limits how many characters of the text go in; a negative one
  // inserts none.
  int64_t n = c.count >= 4 ? clamp(c.args[3].data.i, 0, text_len) : text_len;
  int64_t len = text_length(work);
  int64_t at = clamp(c.args[2].data.i, 0, len);
  // Holds two full string values, so the joined text fits before it is cut. Inserting "XY" into
  // "abcd" at 2 builds "abXYcd"; when the result is too long, characters are lost at its end.
  char out[2 * kValueTextSize];
  std::memcpy(out, work.data.s, at);
  std::memcpy(out + at, text.data.s, n);
  std::memcpy(out + at + n, work.data.s + at, len - at);
  set_text_data(work, out, len + n);   // cut at 511 characters
  return store_back(c, target, work);
}

Status bi_inttostr(const BuiltinCall& c) {
  // The longest result, "-2147483648", takes 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", c.args[0].data.i);
  c.ret_text(text);
  return Status::done;
}

Status bi_strtoint(const BuiltinCall& c) {
  // Reading stops at the first character that is no digit, so "12ab" gives 12 and a text without
  // leading digits gives 0.
  const char* p = c.args[0].data.s;
  while (is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once n is beyond INT32_MAX the remaining digits are passed over, which keeps n within 64
    // bits yet large enough for the clamp to saturate. "-2147483648" still comes out exactly,
    // since its last digit is added while n is 214748364.
    if (n <= INT32_MAX) n = n * 10 + (*p - '0');
  }
  c.ret_int(clamp(negative ? -n : n, INT32_MIN, INT32_MAX));   // saturating, like integer literals
  return Status::done;
}

Status bi_getc(const BuiltinCall& c) {
  if (c.args[1].kind != Kind::integer) return Status::failed;
  int32_t index = c.args[1].data.i;
  int32_t len = static_cast<int32_t>(text_length(c.args[0]));
  // An index outside the string gives the empty string, not a failure.
  if (index < 0 || index >= len) c.ret_text("");
  else c.ret_text(c.args[0].data.s + index, 1);
  return Status::done;
}

Status bi_setc(const BuiltinCall& c) {
  const Value& ch = c.args[2];
  if (ch.kind == Kind::floating) return Status::failed;
  Value work;
  Value* target = edit_target(c, work);
  if (!target) return Status::failed;
  // An integer is taken as a character code by its low byte, so 65 and 321 both give "A". An empty
  // string gives the zero character: setting it at index 2 of "abcdef" leaves "ab".
  char letter = ch.kind == Kind::integer ? static_cast<char>(ch.data.i & 0xFF) : ch.data.s[0];
  int32_t index = c.args[1].data.i;
  int32_t len = static_cast<int32_t>(text_length(work));
  if (index >= 0 && index < len) {
    work.data.s[index] = letter;   // the zero character ends the string here
  } else if (index == len && len < kValueTextMax && letter) {
    // The length test above keeps a place for the terminator written next.
    work.data.s[index] = letter;   // at the end: appended
    work.data.s[index + 1] = 0;
  }                                // elsewhere: unchanged
  return store_back(c, target, work);
}
