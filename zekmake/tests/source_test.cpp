// source_test.cpp -- scripts as editors save them: a UTF-8 byte-order mark at the very start of
// the script (file or standard input) is dropped; the same bytes anywhere else are plain text.
#include <gtest/gtest.h>

#include "script_runner.h"

namespace {

const char* const kNotice = "no filename specified, using stdin, press Ctrl+Z/Enter to quit\n";

struct SourceCase {
  std::string script;
  bool on_stdin;
  std::string out;   // after the banner (and the standard-input notice)
  std::string err;
  int code;
};

#define BOM "\xEF\xBB\xBF"

TEST(Source, ByteOrderMarkOnlyAtTheVeryStart) {
  const SourceCase cases[] = {
      {BOM "writeln('first')\nwriteln(2)\n", false, "first\n2\n", "", 0},
      {BOM "writeln('first')\nwriteln(2)\n", true, "first\n2\n", "", 0},
      {BOM "# a comment on line 1\nwriteln('ok')\n", false, "ok\n", "", 0},
      {BOM "# a comment on line 1\nwriteln('ok')\n", true, "ok\n", "", 0},
      {BOM, false, "", "", 0},
      {BOM "\r\nwriteln('crlf')\r\n", false, "crlf\n", "", 0},
      // Line 1 is a label once the mark is gone: a jump back finds it.
      {BOM ":top\nargc = argc + 1\nif (argc < 5) goto top\nwriteln(argc)\n", false, "5\n", "", 0},
      // Anywhere else the bytes are text: on line 2, after blanks, twice, or cut short.
      {"writeln(1)\n" BOM "writeln(2)\n", false, "1\n", "eval() failed: function " BOM "writeln failed\n", 1},
      {"writeln(1)\n" BOM "writeln(2)\n", true, "1\n", "eval() failed: function " BOM "writeln failed\n", 1},
      {" " BOM "writeln(2)\n", false, "", "eval() failed: function " BOM "writeln failed\n", 1},
      {BOM BOM "writeln(2)\n", true, "", "eval() failed: function " BOM "writeln failed\n", 1},
      {"\xEF\xBBwriteln(2)\n", false, "", "eval() failed: function \xEF\xBBwriteln failed\n", 1},
      {"writeln('" BOM "')\n", false, BOM "\n", "", 0},
      {BOM "writeln('" BOM "')\n", false, BOM "\n", "", 0},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.script + (c.on_stdin ? " (standard input)" : " (file)"));
    ScriptOptions o;
    o.script_on_stdin = c.on_stdin;
    ScriptRun r = run_script(c.script, o);
    EXPECT_EQ(r.out, (c.on_stdin ? kNotice : "") + c.out);
    EXPECT_EQ(without_locations(r.err), c.err);
    EXPECT_EQ(r.code, c.code);
  }
}

}  // namespace
