// block_test.cpp -- the block walker on blocks made here: paths to every kind of node, and
// malformed blocks in buffers of their exact size (natively, the sanitizers see any read past).
#include "block.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A node written as the resource compilers write it: header, key, value, children, each from a
// 4-byte boundary counted from the node; the length covers what it holds.
struct NodeSpec {
  std::u16string key;
  std::vector<uint8_t> value;
  bool text;
  std::vector<NodeSpec> children;
};

void pad(std::vector<uint8_t>& out, size_t base) {
  while ((out.size() - base) % 4) out.push_back(0);
}

void write(const NodeSpec& n, std::vector<uint8_t>& out) {
  const size_t base = out.size();
  const uint16_t value_length = static_cast<uint16_t>(n.text ? n.value.size() / 2 : n.value.size());
  for (uint16_t w : {uint16_t(0), value_length, uint16_t(n.text)}) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  for (char16_t c : n.key + u'\0') {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  pad(out, base);
  out.insert(out.end(), n.value.begin(), n.value.end());
  for (const NodeSpec& c : n.children) {
    pad(out, base);
    write(c, out);
  }
  const size_t length = out.size() - base;
  out[base] = static_cast<uint8_t>(length);
  out[base + 1] = static_cast<uint8_t>(length >> 8);
}

std::vector<uint8_t> text(const std::u16string& s) {
  std::vector<uint8_t> v;
  for (char16_t c : s + u'\0') {
    v.push_back(static_cast<uint8_t>(c));
    v.push_back(static_cast<uint8_t>(c >> 8));
  }
  return v;
}

std::vector<uint8_t> sample() {
  NodeSpec root{u"VS_VERSION_INFO", std::vector<uint8_t>(52, 0xAB), false,
                {{u"StringFileInfo", {}, true,
                  {{u"040904b0", {}, true,
                    {{u"CompanyName", text(u"Maker"), true, {}}, {u"Empty", {}, true, {}},
                     {u"FileVersion", text(u"1.2"), true, {}}}}}},
                 {u"VarFileInfo", {}, true, {{u"Translation", {0x09, 0x04, 0xB0, 0x04}, false, {}}}}}};
  std::vector<uint8_t> out;
  write(root, out);
  return out;
}

std::u16string value_text(const VersionValue& v) {
  std::u16string s(v.length, u'\0');
  std::memcpy(&s[0], v.data, 2 * v.length);
  if (!s.empty() && s.back() == u'\0') s.pop_back();
  return s;
}

TEST(VersionBlock, PathsReachEveryKindOfNode) {
  const std::vector<uint8_t> block = sample();
  ASSERT_TRUE(is_wide_block(block.data()));
  VersionValue v{};
  for (const char16_t* root : {u"", u"\\", u"\\\\"}) {
    ASSERT_TRUE(query_block(block.data(), root, &v));
    EXPECT_EQ(v.length, 52u);
    EXPECT_FALSE(v.is_text);
    EXPECT_EQ(static_cast<const uint8_t*>(v.data)[0], 0xAB);
  }
  ASSERT_TRUE(query_block(block.data(), u"\\StringFileInfo\\040904B0\\companyname", &v));
  EXPECT_TRUE(v.is_text);
  EXPECT_EQ(value_text(v), u"Maker");
  ASSERT_TRUE(query_block(block.data(), u"StringFileInfo\\\\040904b0\\FileVersion\\", &v));
  EXPECT_EQ(value_text(v), u"1.2");
  ASSERT_TRUE(query_block(block.data(), u"\\StringFileInfo\\040904b0\\Empty", &v));
  EXPECT_EQ(v.length, 0u);
  ASSERT_TRUE(query_block(block.data(), u"\\VarFileInfo\\Translation", &v));
  EXPECT_EQ(v.length, 4u);
  EXPECT_FALSE(v.is_text);
  for (const char16_t* missing : {u"\\StringFileInfo\\040904b0\\Company", u"\\StringFileInfo\\040904b0\\CompanyNameX",
                                  u"\\VarFileInfo\\Translation\\x", u"\\VS_VERSION_INFO", u"\\040904b0"})
    EXPECT_FALSE(query_block(block.data(), missing, &v)) << std::string(missing, missing + 8);
}

// Every prefix of the sample, with its root length cut to the prefix (as a caller's truncated
// copy is not, but a hostile file may be): queries fail or answer, inside the bytes given.
TEST(VersionBlock, EveryTruncatedBlockIsReadOnlyWithinItsLength) {
  const std::vector<uint8_t> whole = sample();
  for (size_t n = 8; n <= whole.size(); ++n) {
    std::vector<uint8_t> block(whole.begin(), whole.begin() + n);
    block[0] = static_cast<uint8_t>(n);
    block[1] = static_cast<uint8_t>(n >> 8);
    VersionValue v{};
    for (const char16_t* path : {u"\\", u"\\StringFileInfo\\040904b0\\FileVersion", u"\\VarFileInfo\\Translation",
                                 u"\\NoSuch"})
      if (query_block(block.data(), path, &v)) {
        // What may be read lies inside; an empty value may sit at the 4-byte boundary past the end.
        const uint8_t* data = static_cast<const uint8_t*>(v.data);
        EXPECT_GE(data, block.data());
        EXPECT_TRUE(v.room == 0 ? data <= block.data() + n + 3 : data + v.room <= block.data() + n);
      }
  }
}

TEST(VersionBlock, KeysWithoutTerminatorsAndOverlongChildrenEndTheSearch) {
  VersionValue v{};
  std::vector<uint16_t> unterminated = {16, 0, 0, 'V', 'S', 'V', 'S', 'V'};
  EXPECT_FALSE(query_block(unterminated.data(), u"\\", &v));
  std::vector<uint16_t> long_child = {20, 0, 0, 'R', 0, 0, 0xFFFF, 0, 1, 'C', 'C'};
  long_child.resize(10);  // the buffer ends where the root says it does
  EXPECT_FALSE(query_block(long_child.data(), u"\\C", &v));
  std::vector<uint16_t> zero_child = {20, 0, 0, 'R', 0, 0, 0, 0, 0, 'Z', 0};
  zero_child.resize(10);
  EXPECT_FALSE(query_block(zero_child.data(), u"\\Y", &v));
}

}  // namespace
