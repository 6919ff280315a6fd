// block.cpp -- the version-information block: a tree of nodes, each
//     uint16 length         bytes of the node with its children
//     uint16 value length   characters for a text value (type 1), bytes for a binary one (type 0)
//     uint16 type
//     wide key              zero-terminated
//     value                 from the next 4-byte boundary after the key (counted from the node)
//     children              from the next 4-byte boundary after the value
// and the next sibling begins at the 4-byte boundary after a node. The root's key is
// "VS_VERSION_INFO" and its value the fixed part; its children are "StringFileInfo" (string
// tables named by language and code page, "040904B0", holding the strings) and "VarFileInfo"
// ("Translation": pairs of language and code page).
#include "block.h"

namespace {
// A node, read only within `limit` (the end of the node that holds it, or of the root): a node
// whose key runs past that is malformed and ends the search.
struct Node {
  const uint8_t* base;
  const uint8_t* limit;
  uint16_t length() const { return *reinterpret_cast<const uint16_t*>(base); }
  uint16_t value_length() const { return *reinterpret_cast<const uint16_t*>(base + 2); }
  uint16_t type() const { return *reinterpret_cast<const uint16_t*>(base + 4); }
  const char16_t* key() const { return reinterpret_cast<const char16_t*>(base + 6); }
  bool fits() const { return base < limit && limit - base >= 8; }
  const uint8_t* end() const { return length() < limit - base ? base + length() : limit; }

  // The key's terminator, or null when there is none inside the node.
  const char16_t* key_end() const {
    for (const char16_t* k = key(); reinterpret_cast<const uint8_t*>(k + 1) <= end(); ++k)
      if (!*k) return k;
    return nullptr;
  }
  // Offset from the node of the 4-byte boundary at or after `p`.
  uint32_t aligned(const void* p) const {
    return (static_cast<uint32_t>(static_cast<const uint8_t*>(p) - base) + 3) & ~3u;
  }
  const uint8_t* value() const { return base + aligned(key_end() + 1); }
  const uint8_t* children() const { return base + aligned(value() + value_length() * (type() ? 2 : 1)); }
  Node next() const { return Node{base + ((length() + 3u) & ~3u), limit}; }
};

char16_t fold(char16_t c) { return c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 32) : c; }

// True when the node's key (terminated inside the node) is exactly the `n` characters at `name`,
// ignoring ASCII case.
bool key_is(const Node& node, const char16_t* name, unsigned n) {
  const char16_t* k = node.key();
  for (unsigned i = 0; i < n; ++i)
    if (!k[i] || fold(k[i]) != fold(name[i])) return false;
  return k[n] == 0;
}

bool find_child(const Node& parent, const char16_t* name, unsigned n, Node* out) {
  const uint8_t* end = parent.end();
  for (Node child{parent.children(), end}; child.fits(); child = child.next()) {
    if (!child.key_end()) return false;
    if (key_is(child, name, n)) {
      *out = child;
      return true;
    }
    if (!child.length()) return false;
  }
  return false;
}
}  // namespace

bool is_wide_block(const void* block) { return static_cast<const uint8_t*>(block)[4] < ' '; }

bool query_block(const void* block, const char16_t* path, VersionValue* out) {
  const uint8_t* base = static_cast<const uint8_t*>(block);
  Node node{base, base + *reinterpret_cast<const uint16_t*>(base)};
  if (!node.fits() || !node.key_end()) return false;
  while (*path) {
    const char16_t* end = path;
    while (*end && *end != '\\') ++end;
    if (end == path) {
      ++path;
      continue;
    }
    if (!find_child(node, path, static_cast<unsigned>(end - path), &node)) return false;
    path = end;
  }
  const uint8_t* value = node.value();
  const uint32_t room = value < node.end() ? static_cast<uint32_t>(node.end() - value) : 0;
  *out = VersionValue{value, node.value_length(), node.type() != 0, room};
  return true;
}
