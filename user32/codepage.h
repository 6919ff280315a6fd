// codepage.h -- the OEM code page in force, its three lookups and the character exports' logic.
//
// A code-page table gives, for each OEM byte, the Unicode code it stands for. The process has one
// active table, chosen at load from the OEM code page number (identity when it is not known). An
// "ANSI" character is simply the low byte of a Unicode code. The reverse lookups answer with the
// first table index that matches, as a scan from index 0 would; indexes built with the active
// table give those answers without scanning.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace user32 {

struct CodePageTable {
  uint16_t code[256];
};

struct CodePageEntry {
  uint32_t number;
  const CodePageTable* table;
};

constexpr uint32_t kDirectoryEnd = 0xFFFFFFFFu;
constexpr unsigned kCodePageCount = 13;
extern const CodePageEntry kCodePageDirectory[kCodePageCount + 1];  // closed by kDirectoryEnd
extern const CodePageTable kIdentityTable;

// Makes the table of `oem_code_page` active; an unknown number leaves the active table as it was
// (the identity table until a known one was chosen).
void select_code_page(uint32_t oem_code_page);
const CodePageTable& active_table();

uint16_t oem_to_wide(uint8_t b);
uint8_t ansi_to_oem(uint8_t c);    // first index whose code has c as low byte, else c
uint8_t wide_to_oem(uint16_t u);   // first index whose code is u, else the low byte of u

// Conversions. The string forms stop after writing a zero element; the buffer forms convert
// exactly `count` elements. Source and destination may be the same buffer when the elements have
// the same size. A null source or destination converts nothing and gives false.
bool oem_to_char(const uint8_t* src, uint8_t* dst);
bool oem_to_char_w(const uint8_t* src, uint16_t* dst);
bool oem_to_char_buff(const uint8_t* src, uint8_t* dst, uint32_t count);
bool oem_to_char_buff_w(const uint8_t* src, uint16_t* dst, uint32_t count);
bool char_to_oem(const uint8_t* src, uint8_t* dst);
bool char_to_oem_w(const uint16_t* src, uint8_t* dst);
bool char_to_oem_buff(const uint8_t* src, uint8_t* dst, uint32_t count);
bool char_to_oem_buff_w(const uint16_t* src, uint8_t* dst, uint32_t count);

// ASCII-only case mapping. A value whose high 16 bits are zero is a character (its bits above the
// unit, 8 and up for the byte forms, come back unchanged); any other value is the address of a
// zero-terminated string, changed in place and returned. The _w forms work on 16-bit units.
uintptr_t char_upper(uintptr_t value);
uintptr_t char_lower(uintptr_t value);
uintptr_t char_upper_w(uintptr_t value);
uintptr_t char_lower_w(uintptr_t value);
// Change at most `count` units in place, stopping at a zero unit; give the number looked at.
uint32_t char_upper_buff(uint8_t* text, uint32_t count);
uint32_t char_lower_buff(uint8_t* text, uint32_t count);
uint32_t char_upper_buff_w(uint16_t* text, uint32_t count);
uint32_t char_lower_buff_w(uint16_t* text, uint32_t count);

bool is_alphanumeric(uint32_t ch);    // '0'-'9', 'A'-'Z', 'a'-'z' in the low byte
bool is_alphanumeric_w(uint32_t ch);  // the same in the low 16-bit unit
// The next character: the same pointer at a zero unit, else one unit on.
const char* char_next(const char* p);
const uint16_t* char_next_w(const uint16_t* p);

}  // namespace user32
