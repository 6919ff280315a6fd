// block.h -- looking a value up in a version-information block (portable: the native build tests it).
#pragma once
#include <stdint.h>

struct VersionValue {
  const void* data;  // the value, inside the block
  unsigned length;   // its length as the block gives it: characters for text, bytes otherwise
  bool is_text;
  uint32_t room;     // bytes from the value to the end of its node: what may be read of it
};

// True when the block is a 32-bit one (wide keys), as GetFileVersionInfo reads from PE files.
bool is_wide_block(const void* block);

// Follows the path (names between backslashes, compared without regard to ASCII case; empty
// names are skipped, so "\" and "" are the root) from the root of the block. Returns false when a
// name is not found. Nothing past the root's length is read.
bool query_block(const void* block, const char16_t* path, VersionValue* out);
