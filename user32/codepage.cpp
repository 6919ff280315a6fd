// codepage.cpp -- code-page directory, choice of the active table, lookups and conversions.
#include "codepage.h"
#include "codepage_tables.h"

namespace user32 {

const CodePageEntry kCodePageDirectory[kCodePageCount + 1] = {
    {437, &kCodePage437},   {720, &kCodePage720},   {737, &kCodePage737}, {775, &kCodePage775},
    {850, &kCodePage850},   {852, &kCodePage852},   {855, &kCodePage855}, {857, &kCodePage857},
    {862, &kCodePage862},   {866, &kCodePage866},   {874, &kCodePage874}, {932, &kCodePage932},
    {1258, &kCodePage1258}, {kDirectoryEnd, nullptr},
};

namespace {

constexpr CodePageTable make_identity() {
  CodePageTable t{};
  for (unsigned b = 0; b < 256; ++b) t.code[b] = static_cast<uint16_t>(b);
  return t;
}

// Indexes of the active table. `ansi` answers AnsiToOem and `low` holds the low byte of every
// entry (OemToChar's 8-bit answer). WideToOem needs only the codes at 0x80-0xFF (a code below 0x80
// is found first at its own index): they sit in an open-addressed hash, first index kept, where
// key 0 marks a free slot (no entry but entry 0 holds 0). 128 keys in 256 slots: a probe always
// ends.
struct ActiveCodePage {
  const CodePageTable* table;
  uint8_t ansi[256];
  uint8_t low[256];
  uint16_t key[256];
  uint8_t index[256];
};

constexpr ActiveCodePage make_identity_state(const CodePageTable* identity) {
  ActiveCodePage s{};
  s.table = identity;
  for (unsigned b = 0; b < 256; ++b) s.ansi[b] = s.low[b] = static_cast<uint8_t>(b);
  return s;
}

unsigned slot_of(uint16_t u) { return ((u * 40503u) >> 8) & 0xFF; }

}  // namespace

constexpr CodePageTable kIdentityTable = make_identity();

namespace {

ActiveCodePage active = make_identity_state(&kIdentityTable);

// The buffer conversions map two bytes at a time through a table of all 65536 byte pairs, built
// from a byte map on first use (128 KB each, so only a program that converts buffers pays for it).
// Two threads that meet an unbuilt table both build it, writing the same values; the flag is
// published after the table.
struct PairMap {
  bool ready;  // cleared when another table becomes active
  uint16_t pair[65536];
};

PairMap ansi_pairs, low_pairs;

const uint16_t* pairs_of(PairMap& p, const uint8_t* map) {
  if (__atomic_load_n(&p.ready, __ATOMIC_ACQUIRE)) return p.pair;
  for (unsigned i = 0; i < 65536; ++i)  // each half maps alike: either byte order reads it right
    p.pair[i] = static_cast<uint16_t>(map[i & 0xFF] | map[i >> 8] << 8);
  __atomic_store_n(&p.ready, true, __ATOMIC_RELEASE);
  return p.pair;
}

void activate(const CodePageTable* t) {
  if (active.table == t) return;  // indexes already built: nothing changes under readers
  __atomic_store_n(&ansi_pairs.ready, false, __ATOMIC_RELEASE);
  __atomic_store_n(&low_pairs.ready, false, __ATOMIC_RELEASE);
  for (unsigned c = 0; c < 256; ++c) active.ansi[c] = static_cast<uint8_t>(c);
  for (unsigned b = 256; b-- > 0;) active.ansi[t->code[b] & 0xFF] = static_cast<uint8_t>(b);
  for (unsigned b = 0; b < 256; ++b) {
    active.low[b] = static_cast<uint8_t>(t->code[b]);
    active.key[b] = 0;
  }
  for (unsigned b = 0x80; b < 256; ++b) {
    uint16_t u = t->code[b];
    unsigned s = slot_of(u);
    while (active.key[s] != 0 && active.key[s] != u) s = (s + 1) & 0xFF;
    if (active.key[s] == u) continue;  // an earlier index holds this code
    active.key[s] = u;
    active.index[s] = static_cast<uint8_t>(b);
  }
  active.table = t;
}

// Maps `count` bytes through the byte map `map` (whose pairs are `pairs`), eight at a time. Runs
// of ASCII bytes are copied as they are: both maps leave 0x00-0x7F unchanged.
void map_bytes(const uint8_t* map, PairMap& pairs, const uint8_t* src, uint8_t* dst, uint32_t count) {
  uint32_t i = 0;
  if (count >= 64) {
    const uint16_t* pair = pairs_of(pairs, map);
    for (; count - i >= 8; i += 8) {
      uint32_t a, b;
      __builtin_memcpy(&a, src + i, 4);
      __builtin_memcpy(&b, src + i + 4, 4);
      if ((a | b) & 0x80808080u) {
        a = pair[a & 0xFFFF] | static_cast<uint32_t>(pair[a >> 16]) << 16;
        b = pair[b & 0xFFFF] | static_cast<uint32_t>(pair[b >> 16]) << 16;
      }
      __builtin_memcpy(dst + i, &a, 4);
      __builtin_memcpy(dst + i + 4, &b, 4);
    }
  }
  for (; i < count; ++i) dst[i] = map[src[i]];
}

// ASCII letters only, on 8-bit or 16-bit units alike.
template <typename Unit>
Unit upper(Unit c) { return c >= 'a' && c <= 'z' ? static_cast<Unit>(c - 0x20) : c; }
template <typename Unit>
Unit lower(Unit c) { return c >= 'A' && c <= 'Z' ? static_cast<Unit>(c + 0x20) : c; }

// A value whose high 16 bits are zero is one character in its low unit; the bits above the unit
// come back unchanged. Any other value addresses a zero-terminated string of units.
template <typename Unit, Unit (*F)(Unit)>
uintptr_t case_value(uintptr_t value) {
  constexpr uintptr_t kUnitBits = static_cast<Unit>(~Unit{0});
  if ((value >> 16) == 0) return (value & ~kUnitBits) | F(static_cast<Unit>(value));
  for (Unit* p = reinterpret_cast<Unit*>(value); *p; ++p) *p = F(*p);
  return value;
}

template <typename Unit, Unit (*F)(Unit)>
uint32_t case_buff(Unit* text, uint32_t count) {
  if (!text) return 0;
  uint32_t i = 0;
  for (; i < count && text[i]; ++i) text[i] = F(text[i]);
  return i;
}

template <typename Unit>
bool is_alnum_unit(Unit c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename Unit>
const Unit* next_unit(const Unit* p) { return p && *p ? p + 1 : p; }

}  // namespace

void select_code_page(uint32_t oem_code_page) {
  for (const CodePageEntry* e = kCodePageDirectory; e->number != kDirectoryEnd; ++e) {
    if (e->number == oem_code_page) {
      activate(e->table);
      return;
    }
  }
}

const CodePageTable& active_table() { return *active.table; }

uint16_t oem_to_wide(uint8_t b) { return active.table->code[b]; }
uint8_t ansi_to_oem(uint8_t c) { return active.ansi[c]; }

uint8_t wide_to_oem(uint16_t u) {
  if (u < 0x80) return static_cast<uint8_t>(u);
  for (unsigned s = slot_of(u);; s = (s + 1) & 0xFF) {
    if (active.key[s] == u) return active.index[s];
    if (active.key[s] == 0) return static_cast<uint8_t>(u);
  }
}

namespace {

uint8_t oem_low(uint8_t b) { return active.low[b]; }

// The string forms: element by element, up to and including a zero result.
template <typename In, typename Out, Out (*F)(In)>
bool convert_string(const In* src, Out* dst) {
  if (!src || !dst) return false;
  Out out;
  do *dst++ = out = F(*src++);
  while (out);
  return true;
}

template <typename In, typename Out, Out (*F)(In)>
bool convert_buffer(const In* src, Out* dst, uint32_t count) {
  if (!src || !dst) return false;
  for (uint32_t i = 0; i < count; ++i) dst[i] = F(src[i]);
  return true;
}

}  // namespace

bool oem_to_char(const uint8_t* src, uint8_t* dst) {
  return convert_string<uint8_t, uint8_t, oem_low>(src, dst);
}

bool oem_to_char_w(const uint8_t* src, uint16_t* dst) {
  return convert_string<uint8_t, uint16_t, oem_to_wide>(src, dst);
}

bool char_to_oem(const uint8_t* src, uint8_t* dst) {
  return convert_string<uint8_t, uint8_t, ansi_to_oem>(src, dst);
}

bool char_to_oem_w(const uint16_t* src, uint8_t* dst) {
  return convert_string<uint16_t, uint8_t, wide_to_oem>(src, dst);
}

bool oem_to_char_buff_w(const uint8_t* src, uint16_t* dst, uint32_t count) {
  return convert_buffer<uint8_t, uint16_t, oem_to_wide>(src, dst, count);
}

bool char_to_oem_buff_w(const uint16_t* src, uint8_t* dst, uint32_t count) {
  return convert_buffer<uint16_t, uint8_t, wide_to_oem>(src, dst, count);
}

bool oem_to_char_buff(const uint8_t* src, uint8_t* dst, uint32_t count) {
  if (!src || !dst) return false;
  map_bytes(active.low, low_pairs, src, dst, count);
  return true;
}

bool char_to_oem_buff(const uint8_t* src, uint8_t* dst, uint32_t count) {
  if (!src || !dst) return false;
  map_bytes(active.ansi, ansi_pairs, src, dst, count);
  return true;
}

uintptr_t char_upper(uintptr_t value) { return case_value<uint8_t, upper>(value); }
uintptr_t char_lower(uintptr_t value) { return case_value<uint8_t, lower>(value); }
uint32_t char_upper_buff(uint8_t* text, uint32_t count) { return case_buff<uint8_t, upper>(text, count); }
uint32_t char_lower_buff(uint8_t* text, uint32_t count) { return case_buff<uint8_t, lower>(text, count); }
uintptr_t char_upper_w(uintptr_t value) { return case_value<uint16_t, upper>(value); }
uintptr_t char_lower_w(uintptr_t value) { return case_value<uint16_t, lower>(value); }
uint32_t char_upper_buff_w(uint16_t* text, uint32_t count) { return case_buff<uint16_t, upper>(text, count); }
uint32_t char_lower_buff_w(uint16_t* text, uint32_t count) { return case_buff<uint16_t, lower>(text, count); }

bool is_alphanumeric(uint32_t ch) { return is_alnum_unit(static_cast<uint8_t>(ch)); }
bool is_alphanumeric_w(uint32_t ch) { return is_alnum_unit(static_cast<uint16_t>(ch)); }

const char* char_next(const char* p) { return next_unit(p); }
const uint16_t* char_next_w(const uint16_t* p) { return next_unit(p); }

}  // namespace user32
