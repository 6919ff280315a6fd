// logic_test.cpp -- the path and string helpers on inputs and MAX_PATH buffers of their exact
// sizes (natively, the sanitizers see any access past them): every short path over the
// characters that steer them, texts at the MAX_PATH limit, and the answers the kit gives where
// the system module has none.
#include "path.h"
#include "short_texts.h"
#include "string_helpers.h"
#include "widen.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text in a heap block of its exact size.
template <typename Char>
std::vector<Char> exact(const std::basic_string<Char>& s) {
  return std::vector<Char>(s.c_str(), s.c_str() + s.size() + 1);
}

template <typename Char>
std::basic_string<Char> text_of(const std::vector<Char>& buffer) {
  return std::basic_string<Char>(buffer.data());
}

template <typename Char>
class PathLogic : public testing::Test {};
using Widths = testing::Types<char, char16_t>;
TYPED_TEST_SUITE(PathLogic, Widths);

// Every path of up to six characters from backslash, dot, colon and a letter, canonicalized and
// combined with a few directories and on itself, into buffers of MAX_PATH.
TYPED_TEST(PathLogic, EveryShortPathStaysInsideItsBuffers) {
  using Char = TypeParam;
  const std::basic_string<Char> dirs[] = {widen<Char>("C:\\d"), widen<Char>("\\\\s\\h"), widen<Char>("\\"), {}};
  for (const auto& p : every_text<Char>(widen<Char>("\\.:a"), 6)) {
    std::vector<Char> in = exact(p), out(path::kMaxPath, 'x');
    EXPECT_TRUE(path::canonicalize(out.data(), in.data()));
    EXPECT_LE(text_of(out).size(), p.size() + 1);
    for (const auto& d : dirs) {
      std::vector<Char> dir = exact(d);
      path::combine(out.data(), dir.data(), in.data());
    }
    std::vector<Char> self(path::kMaxPath, 0);
    std::copy(in.begin(), in.end(), self.begin());
    path::append(self.data(), in.data());
    path::remove_file_spec(in.data());
    std::vector<Char> again = exact(p);
    path::strip_to_root(again.data());
    path::remove_backslash(exact(p).data());
  }
}

// Texts at the MAX_PATH limit: the helpers that lengthen a path stop short of 260 characters.
TYPED_TEST(PathLogic, LengtheningStopsAtMaxPath) {
  using Char = TypeParam;
  const std::vector<Char> ext = exact(widen<Char>(".extension")), name = exact(widen<Char>("name"));
  for (unsigned n = 250; n < path::kMaxPath + 4; ++n) {
    SCOPED_TRACE(n);
    const std::basic_string<Char> long_path = widen<Char>("C:\\a b\\") + std::basic_string<Char>(n - 7, 'y');
    std::vector<Char> in = exact(long_path), out(path::kMaxPath, 'x');
    EXPECT_EQ(path::canonicalize(out.data(), in.data()), long_path.size() < path::kMaxPath);
    path::combine(out.data(), in.data(), name.data());
    EXPECT_LT(text_of(out).size(), path::kMaxPath);
    if (long_path.size() >= path::kMaxPath) continue;  // the others take a path of MAX_PATH at most
    auto loaded = [&] {
      std::vector<Char> buffer(path::kMaxPath, 0);
      std::copy(long_path.begin(), long_path.end(), buffer.begin());
      return buffer;
    };
    std::vector<Char> a = loaded(), b = loaded(), c = loaded();
    path::add_backslash(a.data());
    path::quote_spaces(b.data());
    path::rename_extension(c.data(), ext.data());
    for (const auto* buffer : {&a, &b, &c}) EXPECT_LT(text_of(*buffer).size(), path::kMaxPath);
  }
}

TYPED_TEST(PathLogic, TheKitsAnswersWhereTheSystemHasNone) {
  using Char = TypeParam;
  std::vector<Char> out(path::kMaxPath, 'x');
  std::vector<Char> root = exact(widen<Char>("\\")), up = exact(widen<Char>(".."));
  EXPECT_EQ(path::combine(out.data(), root.data(), up.data()), out.data());
  EXPECT_EQ(text_of(out), widen<Char>("\\"));
  std::vector<Char> name = exact(widen<Char>("C:\\file.txt"));
  EXPECT_FALSE(path::rename_extension(name.data(), static_cast<const Char*>(nullptr)));
  std::vector<Char> spaced(path::kMaxPath, 0);
  const auto s = widen<Char>("C:\\a b");
  std::copy(s.begin(), s.end(), spaced.begin());
  EXPECT_TRUE(path::quote_spaces(spaced.data()));
  EXPECT_EQ(text_of(spaced), widen<Char>("\"C:\\a b\""));
}

TYPED_TEST(PathLogic, StringHelpersStayInsideTheirTexts) {
  using Char = TypeParam;
  for (const auto& s : every_text<Char>(widen<Char>("aA x"), 5)) {
    std::vector<Char> in = exact(s), search = exact(widen<Char>("Ax"));
    strings::find_text(in.data(), search.data(), true);
    strings::find_text(in.data(), search.data(), false);
    strings::find_char(in.data(), 'x');
    strings::find_last(in.data(), static_cast<const Char*>(nullptr), 'a');
    if (!s.empty()) strings::find_last(in.data(), in.data() + s.size() - 1, 'a');
    std::vector<Char> set = exact(widen<Char>(" a"));
    strings::trim(in.data(), set.data());
    EXPECT_EQ(strings::to_int(exact(widen<Char>("-12x")).data()), -12);
  }
}

}  // namespace
