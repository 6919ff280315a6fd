// block.h -- looking a value up in a version-information block.
#pragma once
#include <stdint.h>

struct VersionValue {
  const void* data;  // the value, inside the block
  unsigned length;   // its length as the block gives it: characters for text, bytes otherwise
  bool is_text;
};

// True when the block is a 32-bit one (wide keys), as GetFileVersionInfo reads from PE files.
bool is_wide_block(const void* block);

// Follows the path (names between backslashes, compared without regard to ASCII case; empty
// names are skipped, so "\" and "" are the root) from the root of the block. Returns false when a
// name is not found.
bool query_block(const void* block, const wchar_t* path, VersionValue* out);
