// script_test.cpp -- the language as scripts run by zekmake: rows of script, arguments, expected
// standard output (banner removed), standard error and exit code, grouped by subject.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script_runner.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

const char* const kNotice = "no filename specified, using stdin, press Ctrl+Z/Enter to quit\n";

}  // namespace

TEST(Reader, LinesCommentsAndLineNumbers) {
  check_cases({
      {"", {}, "", "", 0},
      {"print('a#b')  # note\nwriteln()\n", {}, "a#b\n", "", 0},
      {"writeln('it''s # here')\n", {}, "it's # here\n", "", 0},
      // An odd number of quotes before the "#" keeps the rest of the line.
      {"writeln(1) ' # c\n", {}, "", "eval() failed: too many or too few ' characters\n", 1},
      // Blank and comment-only lines are stored and counted.
      {"\n   \n# only a comment\n\t\nif x\n", {}, "", "missing '(' at line 5\n", 1},
      {"writeln('no line feed at the end')", {}, "no line feed at the end\n", "", 0},
      {"writeln(1)\r\nwriteln(2)\r\n", {}, "1\n2\n", "", 0},
      // A failing line stops the script; later lines do not run.
      {"writeln('a')\nx\nwriteln('b')\n", {}, "a\n",
       "eval() failed: not `integer', not `double', not variable: x\n", 1},
  });
}

TEST(Reader, StartupVariables) {
  check_cases({
      {"writeln(pi, ' ', argc, ' ', argv[1], ' ', argv[2], ' ', argv[3])\n", {"-v", "b.txt"},
       "3.141593 4 script.zek -v b.txt\n", "", 0},
      {"pi = 3\nargc = 'changed'\nwriteln(pi, argc)\n", {}, "3changed\n", "", 0},
      {"writeln(pi * 10000000000.0)\n", {}, "31415926535.000000\n", "", 0},
  });
}

TEST(Reader, ScriptSource) {
  // The first argument that is no option names the script; the others reach it as arguments.
  ScriptOptions o;
  o.before = {"-v"};
  o.args = {"b.txt"};
  ScriptRun r = run_script("writeln(argc, argv[1], argv[2], argv[3])\n", o);
  EXPECT_EQ(r.out, "4-vscript.zekb.txt\n");
  EXPECT_EQ(r.code, 0);

  ScriptOptions missing;
  missing.before = {"-x", "missing.zek"};
  r = run_script("", missing);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "cannot open missing.zek: No such file or directory\n");
  EXPECT_EQ(r.code, 1);

  // No script argument (or options only): the script comes from standard input.
  ScriptOptions in;
  in.script_on_stdin = true;
  in.args = {"-v", "-w"};
  r = run_script("writeln('from stdin ', argc)\nexit()\nwriteln('not run')\n", in);
  EXPECT_EQ(r.out, std::string(kNotice) + "from stdin 3\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);

  in.args = {};
  r = run_script("", in);
  EXPECT_EQ(r.out, kNotice);
  EXPECT_EQ(r.code, 0);
}

TEST(Labels, JumpsForwardBackwardAndDuplicates) {
  check_cases({
      {"goto end\nwriteln('skipped')\n:end\nwriteln('after')\n", {}, "after\n", "", 0},
      // A label read ahead but never run is found among the stored lines.
      {"defint n\ngoto start\n:back\nwriteln('back ', n)\ngoto done\n:start\nn = n + 1\n"
       "if (n < 3) goto back\n:done\n",
       {}, "back 1\n", "", 0},
      // A label line that has run wins over an earlier one that has not.
      {"defint n\ngoto skip\n:x\nwriteln('first x')\ngoto out\n:skip\n:x\nwriteln('second x')\n"
       "n = n + 1\nif (n < 2) goto x\n:out\n",
       {}, "second x\nsecond x\n", "", 0},
      // Of two label lines that have not run, the nearer one to the start wins.
      {"goto y\n:y\nwriteln('first')\ngoto out\n:y\nwriteln('second')\n:out\n", {}, "first\n", "", 0},
      {"defint i\n:loop\ni = i + 1\nif (i < 100) goto loop\nwriteln(i)\n", {}, "100\n", "", 0},
      {":loop\ngoto Loop\n", {}, "", "label Loop not found\n", 1},
      {"goto end of work\nwriteln('no')\n:end of work\nwriteln('yes')\n", {}, "yes\n", "", 0},
      {":\nwriteln('goes on')\n", {}, "goes on\n", "process_label: ignoring invalid label at line 1\n", 0},
      {"writeln(1)\ngoto nowhere\nwriteln(2)\n:somewhere\n", {}, "1\n", "label nowhere not found\n", 1},
  });
}

TEST(Labels, LongLabelsAreCut) {
  // The label line runs once; the jump back finds its entry under the cut name.
  std::string message = "process_label: label is too long (more than 255 chars), truncated (at line 2)\n";
  check_cases({
      {"defint n\n:" + repeat("x", 300) + "\nn = n + 1\nif (n < 2) goto " + repeat("x", 255) +
           "\nwriteln(n)\n",
       {}, "2\n", message, 0},
  });
}

TEST(Values, KindsArraysAndReferences) {
  check_cases({
      {"defint a\na = 'x'\nwriteln(a + 'y')\n", {}, "xy\n", "", 0},
      {"defstra s\nwriteln('[', s[3], ']', s[3] + 'z')\n", {}, "[]z\n", "", 0},
      // A new element takes the kind element 0 has when the element is made.
      {"definta a\na[0] = 'str'\nwriteln(a[1] + 'x')\n", {}, "x\n", "", 0},
      {"definta a\na = 5\nwriteln(a[0])\n", {}, "5\n", "", 0},
      {"defint a\ndefinta a\na = 7\na[1] = 3\nwriteln(a, ' ', a[0], ' ', a[1])\n", {}, "7 0 3\n", "", 0},
      {"defint a\na = 5\ndefstr a\nwriteln('[', a, ']')\n", {}, "[]\n", "", 0},
      {"defint A\na = 1\n", {}, "", "eval() failed: not `integer', not `double', not variable: a\n", 1},
      {"push(1)\npop(&zz)\n", {}, "", "eval() failed: not `integer', not `double', not variable: &zz\n", 1},
      {"definta a\npush(5)\npop(&a[9])\nwriteln(a[9])\n", {}, "5\n", "", 0},
      {"definta a\na[-1] = 4\nwriteln(a[-1], a[0])\n", {}, "40\n", "", 0},
      {"defint i\ni = 2\nwriteln(a[i+1])\n", {}, "", "eval() failed: unknown array: a (a[3])\n", 1},
      {"deffloat f\ndefstr s\nwriteln(f, '|', s, '|')\n", {}, "0.000000||\n", "", 0},
      {"defint i  j\ti\nwriteln(i, j)\n", {}, "",
       "eval() failed: not `integer', not `double', not variable: j\n", 1},
      // A quoted run belongs to its name, blanks and all; an unclosed one ends the list.
      {"defint a 'b c' d\nwriteln(a, d)\n", {}, "00\n", "", 0},
      {"defint e 'f g\nwriteln(e)\nwriteln(g)\n", {}, "0\n",
       "eval() failed: not `integer', not `double', not variable: g\n", 1},
      // Names hold 31 characters; a longer one is refused.
      {"defint " + repeat("n", 31) + "\n" + repeat("n", 31) + " = 4\nwriteln(" + repeat("n", 31) + ")\n", {},
       "4\n", "", 0},
      // An element whose name would pass 31 characters cannot be made.
      {"definta " + repeat("e", 25) + "\nwriteln(" + repeat("e", 25) + "[99999])\n", {}, "",
       "add_var: name " + repeat("e", 25) + "[99999] is too long (more than 31 chars), refused (at line 2)\n"
       "eval() failed: unknown array: " + repeat("e", 25) + " (" + repeat("e", 25) + "[99999])\n", 1},
      {"defint " + repeat("n", 32) + "\nwriteln('not run')\n", {}, "",
       "add_var: name " + repeat("n", 32) + " is too long (more than 31 chars), refused (at line 1)\n", 1},
      // An array whose element 0 would pass 31 characters is refused too, and no scalar is made.
      {"definta " + repeat("m", 29) + "\nwriteln('not run')\n", {}, "",
       "add_var: name " + repeat("m", 29) + "[0] is too long (more than 31 chars), refused (at line 1)\n", 1},
      {"definta " + repeat("m", 28) + "\n" + repeat("m", 28) + "[0] = 2\nwriteln(" + repeat("m", 28) + ")\n", {},
       "2\n", "", 0},
  });
}

TEST(Evaluator, PrecedenceAndGrouping) {
  check_cases({
      {"writeln(1+2*3, ' ', (1+2)*3, ' ', 2*-3, ' ', -2*3, ' ', 7-2-1, ' ', !0, ' ', --2, ' ', +-2)\n", {},
       "7 9 -6 -6 4 1 2 -2\n", "", 0},
      {"writeln(1 < 2 == 1, ' ', 2 > 1 && 0 || 1, ' ', 1 + 2 < 4, ' ', ((((3)))))\n", {}, "1 1 1 3\n", "", 0},
      // "=" has the precedence of the comparisons and groups to the left.
      {"defint x\nx = 5 < 2\nwriteln(x)\nx = (5 < 2)\nwriteln(x)\n", {}, "5\n0\n", "", 0},
      {"writeln(1.5e3, ' ', .5, ' ', 2., ' ', 99999999999, ' ', 0012)\n", {},
       "1500.000000 0.500000 2.000000 2147483647 12\n", "", 0},
      {"writeln(1e5)\n", {}, "", "eval() failed: not `integer', not `double', not variable: 1e5\n", 1},
      {"writeln(strlen('a,b'), strlen ('xy'), strlen(''''), strlen('a''b'))\n", {}, "3223\n", "", 0},
      {"writeln('x') 2\n", {}, "x\n", "eval() failed: unexpected value: 2\n", 1},
      {"(1) 2\n", {}, "", "eval() failed: unexpected value: 2\n", 1},
      {"1+1\n", {}, "", "", 0},
  });
}

TEST(Evaluator, Errors) {
  check_cases({
      {"print('(')\n", {}, "", "eval() failed: unmatched '(' or ')'\n", 1},
      {"writeln('a)\n", {}, "", "eval() failed: too many or too few ' characters\n", 1},
      {"definta a\nwriteln(a[1)\n", {}, "", "eval() failed: ']' expected\n", 1},
      {"1,2,3\n", {}, "", "eval() failed: unexpected ','\n", 1},
      {")(\n", {}, "", "eval() failed: unexpected ')'\n", 1},
      {"writeln(1/0)\n", {}, "", "eval() failed: operator / failed\n", 1},
      {"nosuch(1)\n", {}, "", "eval() failed: function nosuch failed\n", 1},
      {"writeln(" + repeat("1,", 31) + "1)\n", {}, "", "eval() failed: too many arguments (more than 31)\n", 1},
      {"writeln(" + repeat("1,", 30) + "1)\n", {}, repeat("1", 31) + "\n", "", 0},
      {repeat("f(", 70) + repeat(")", 70) + "\n", {}, "",
       "eval() failed: calls and indexes nested too deeply (more than 64)\n", 1},
      // Calls and indexes nest inside arguments and indexes.
      {"definta a\na[2] = 7\nwriteln(strlen(inttostr(a[strlen('xy')] * 100)), a[a[2] - 5])\n", {}, "37\n", "", 0},
  });
}

TEST(Statements, IfElseAndGoto) {
  check_cases({
      {"defint x\nx = 2\nif(x>1) goto big\nwriteln('small')\n:big\nwriteln('big')\n", {}, "big\n", "", 0},
      {"if (0) writeln('p') else writeln('q') else writeln('r')\n", {}, "r\n", "", 0},
      {"if (1) writeln('p') else writeln('q') else writeln('r')\n", {}, "p\n",
       "eval() failed: function else writeln failed\n", 1},
      {"defstr s\nif (s == ')') writeln(1)\n", {}, "", "eval() failed: too many or too few ' characters\n", 1},
      {"if (1) if (2) x\n", {}, "", "eval() failed: function if failed\n", 1},
      // " else " is looked for in the whole text after the ")": right after it, the first command is empty.
      {"if (1) else writeln('no')\nwriteln('next')\n", {}, "next\n", "", 0},
      {"if (0)  else writeln('else')\n", {}, "else\n", "", 0},
      {"if (0.7) goto a\nwriteln('no jump')\n:a\n", {}, "no jump\n", "", 0},
      {"if ('x') writeln(1)\n", {}, "", "bad result value at line 1\n", 1},
      {"defint x y\nif (1) x=1 else\ty=2\n", {}, "",
       "eval() failed: not `integer', not `double', not variable: 1 else\ty\n", 1},
      {"iff (1)\n", {}, "", "eval() failed: function iff failed\n", 1},
      {"if (1) goto a  else goto b\n:a\n", {}, "", "label a  not found\n", 1},
      {"if (0) goto a  else goto b\n:a\nwriteln('a')\n:b\nwriteln('b')\n", {}, "b\n", "", 0},
      {"defint i j k\nwriteln(i, j, k)\n", {}, "000\n", "", 0},
      {"if x\n", {}, "", "missing '(' at line 1\n", 1},
      {"if (1\n", {}, "", "missing ')' at line 1\n", 1},
      {"if (1)   \n", {}, "", "missing command for `if' at line 1\n", 1},
      {"if (writeln('cond')) writeln('yes') else writeln('no')\n", {}, "cond\nyes\n", "", 0},
      {"if (writeln('c')) writeln('yes') else writeln('no')\n", {}, "c\nno\n", "", 0},
      {"x = 5\n", {}, "", "eval() failed: not `integer', not `double', not variable: x\n", 1},
      {"if () writeln('empty is 0') else writeln('else')\n", {}, "else\n", "", 0},
  });
}

TEST(Operators, ArithmeticComparisonLogic) {
  check_cases({
      {"writeln(7/2, ' ', 7.0/2, ' ', 1+2.5, ' ', 7.9%2, ' ', -7%2, ' ', 2.5*2, ' ', 1-0.5)\n", {},
       "3 3.500000 3.500000 1 -1 5.000000 0.500000\n", "", 0},
      {"writeln(2147483647 + 1, ' ', (0-2147483647-1)/(0-1), ' ', (0-2147483647-1)%(0-1))\n", {},
       "-2147483648 -2147483648 0\n", "", 0},
      {"writeln(1.0/0)\n", {}, "", "eval() failed: operator / failed\n", 1},
      {"writeln(7%0)\n", {}, "", "eval() failed: operator % failed\n", 1},
      {"writeln('a'%2)\n", {}, "", "eval() failed: operator % failed\n", 1},
      {"writeln(-'a')\n", {}, "", "eval() failed: operator #N failed\n", 1},
      {"writeln('ab'+'cd', +'x')\n", {}, "abcdx\n", "", 0},
      {"writeln('a'+1)\n", {}, "", "eval() failed: operator + failed\n", 1},
      {"writeln('abc'<'abd', 'b'>'abc', 'a'=='a', 'a'!='a', 'a'<='a', 'b'>='c', 2==2.0, 1.5<1)\n", {},
       "11101010\n", "", 0},
      {"writeln('a'==1)\n", {}, "", "eval() failed: operator == failed\n", 1},
      {"writeln(0.5&&1, 1&&2, 0||0, 0.5||0, !2.7, !0.4, !'')\n", {}, "", "eval() failed: operator ! failed\n", 1},
      {"writeln(0.5&&1, 1&&2, 0||0, 0.9||2, !2.7, !0.4)\n", {}, "010101\n", "", 0},
      {"writeln('a'&&1)\n", {}, "", "eval() failed: operator && failed\n", 1},
      {"5 = 3\n", {}, "", "eval() failed: operator = failed\n", 1},
      {"defint a b\na = b = 3\nwriteln(a, b)\n", {}, "03\n", "", 0},
  });
}

TEST(Operators, PrintWritelnSmc) {
#ifdef _WIN32
  // Floats are written by the system's run time (msvcrt), infinities and NaNs in its own texts.
  const char* const non_finite = "1.#INF007 -1.#INF00 -1.#IND00\n";
#else
  const char* const non_finite = "inf2 -inf -nan\n";
#endif
  check_cases({
      {"writeln(print(1.0e308 * 10), ' ', 0 - 1.0e308 * 10, ' ', 1.0e308 * 10 - 1.0e308 * 10)\n", {}, non_finite, "", 0},
      {"writeln(0.0000005, ' ', 0.0000015, ' ', 1.0e22, ' ', 0 - 0.0, ' ', -0.0)\n", {},
       "0.000000 0.000002 10000000000000000000000.000000 0.000000 -0.000000\n", "", 0},
      {"writeln(print(1, 2.5, 'x'))\n", {}, "12.500000x7\n", "", 0},
      {"writeln(writeln())\n", {}, "\n0\n", "", 0},
      {"print('a', '\\n', 'b', '\\n')\n", {}, "a\nb\n", "", 0},
      {"writeln(print(''), print('\\n'))\n", {}, "\n-10\n", "", 0},
      // smc(-1, ...) replaces the line before the running one; the new text runs when reached.
      {"defint n\n:top\nwriteln('old')\nn = n + 1\nsmc(-2, 'writeln(''new'')')\nif (n < 2) goto top\n", {},
       "old\nnew\n", "", 0},
      {"smc(0, 'x')\n", {}, "", "eval() failed: function smc failed\n", 1},
      {"smc(-1, 5)\n", {}, "", "eval() failed: function smc failed\n", 1},
      {"smc(-2, 'x')\n", {}, "", "eval() failed: function smc failed\n", 1},
      // The text is stored unchanged: an " else " at its very end has no command after it.
      {"goto set\n:top\nwriteln('old')\ngoto end\n:set\nsmc(-3, 'if (1) writeln(1) else ')\ngoto top\n:end\n", {},
       "", "missing command for `else' at line 3\n", 1},
      // Stored label lines that smc writes or overwrites are found, or no longer found, by jumps.
      {"goto set\n:old\nwriteln('old')\ngoto end\n:set\nsmc(-3, ':fresh')\ngoto fresh\nwriteln('x')\n:end\n"
       "writeln('end')\n", {}, "end\n", "", 0},
      {"goto set\n:old\nwriteln('old')\n:set\nsmc(-3, 'writeln(''was old'')')\ngoto old\n", {}, "",
       "label old not found\n", 1},
      // A label line overwritten with a shorter text, then the same label read again.
      {"defint n\n:top\nsmc(-1, '')\n:top\nn = n + 1\nif (n < 2) goto top\nwriteln(n)\n", {}, "2\n", "", 0},
      // Strings hold 511 characters: longer results are cut.
      {"defstr s\ns = 'xxxxxxxxxxxxxxxx'\ns = s + s\ns = s + s\ns = s + s\ns = s + s\ns = s + s + 'y'\n"
       "writeln(strlen(s), getc(s, 510))\n",
       {}, "511x\n", "", 0},
  });
}

TEST(Dispatcher, ArgumentTests) {
  check_cases({
      {"Strlen('a')\n", {}, "", "eval() failed: function Strlen failed\n", 1},
      {"strlen()\n", {}, "", "function strlen got 0 argument(s), expected 1\neval() failed: function strlen failed\n", 1},
      {"strlen(1)\n", {}, "", "function strlen got argument(s) of wrong type\neval() failed: function strlen failed\n", 1},
      {"strcopy(1, 'a', 'b')\n", {}, "",
       "function strcopy got argument(s) of wrong type\neval() failed: function strcopy failed\n", 1},
      {"writeln(strncmp('ab', 'ab', 2, 5), strlen('a', 1, 2.5))\n", {}, "01\n", "", 0},
      {"push()\nexit()\n", {}, "", "", 0},
      {"pop()\n", {}, "", "function pop got 0 argument(s), expected 1\neval() failed: function pop failed\n", 1},
      {"push(1)\n_init()\nwriteln(pop(0), pop(2.5), pop('x'))\n_quit()\n_quit()\n", {}, "000\n", "", 0},
  });
}

// Every built-in, as the language defines its least argument count and the kinds of its leading
// arguments: a call one argument short and a call with one wrongly kinded argument are refused
// before the built-in runs, with the dispatcher's message.
namespace {

struct Signature {
  const char* name;
  int argc;
  const char* types;   // I integer, F float, S string, N no string, X anything
};

const Signature kSignatures[] = {
    {"strlen", 1, "S"},    {"strstr", 2, "SS"},   {"strcopy", 3, "SII"},  {"strccpy", 2, "SS"},
    {"delquote", 1, "S"},  {"addquote", 2, "SI"}, {"strncmp", 3, "SSI"},  {"strdel", 3, "XII"},
    {"strins", 3, "XSI"},  {"inttostr", 1, "I"},  {"strtoint", 1, "S"},   {"jmp", 1, "S"},
    {"call", 1, "S"},      {"ret", 0, ""},        {"push", 0, ""},        {"pop", 1, "X"},
    {"msgbox", 0, ""},     {"F", 0, ""},          {"C", 0, ""},           {"gexcl", 1, "I"},
    {"exec", 2, "IS"},     {"fexists", 1, "S"},   {"rename", 2, "SS"},    {"erase", 1, "S"},
    {"getenv", 2, "SI"},   {"mkdir", 1, "S"},     {"rmdir", 1, "S"},      {"chdir", 1, "S"},
    {"getdir", 1, "I"},    {"fexpand", 1, "S"},   {"getc", 2, "SX"},      {"setc", 3, "XIX"},
    {"mktree", 2, "SS"},   {"zip", 3, "SSI"},     {"unzip", 2, "SS"},     {"fsearch", 1, "S"},
    {"readreg", 4, "SSSI"}, {"menu", 3, "SSI"},   {"input", 3, "SSI"},    {"hasarg", 1, "S"},
    {"argopt", 1, "S"},    {"_init", 0, ""},      {"_quit", 0, ""},       {"exit", 0, ""},
    {"deltree", 1, "S"},   {"pause", 0, ""},
};
static_assert(sizeof kSignatures / sizeof kSignatures[0] == 46, "46 built-ins");

// An argument of the kind a letter asks for, and one it refuses ("" for X, which refuses none):
// a float for I, which N would take, and an integer for F and S.
const char* fitting(char letter) { return letter == 'S' ? "'s'" : letter == 'F' ? "1.5" : "1"; }
const char* misfit(char letter) {
  switch (letter) {
    case 'I': return "1.5";
    case 'N': return "'x'";
    case 'F': case 'S': return "1";
    default: return "";
  }
}

// name(a0, a1, ...) with the fitting arguments of the first count letters (X beyond them), the
// argument at wrong (if any) replaced by its misfit.
std::string call_text(const Signature& s, int count, int wrong) {
  std::string text = std::string(s.name) + "(";
  for (int i = 0; i < count; ++i) {
    char letter = i < static_cast<int>(std::strlen(s.types)) ? s.types[i] : 'X';
    text += std::string(i ? ", " : "") + (i == wrong ? misfit(letter) : fitting(letter));
  }
  return text + ")\n";
}

}  // namespace

TEST(Dispatcher, EveryBuiltinRefusesShortAndMistypedCalls) {
  std::vector<ScriptCase> cases;
  for (const Signature& s : kSignatures) {
    std::string failed = std::string("eval() failed: function ") + s.name + " failed\n";
    if (s.argc > 0) {
      cases.push_back({call_text(s, s.argc - 1, -1), {}, "",
                       "function " + std::string(s.name) + " got " + std::to_string(s.argc - 1) +
                           " argument(s), expected " + std::to_string(s.argc) + "\n" + failed, 1});
    }
    for (int i = 0; s.types[i]; ++i) {
      if (!*misfit(s.types[i])) continue;
      cases.push_back({call_text(s, s.argc, i), {}, "",
                       "function " + std::string(s.name) + " got argument(s) of wrong type\n" + failed, 1});
    }
  }
  check_cases(cases);
}

TEST(Strings, Builtins) {
  check_cases({
      {"writeln(strlen(''), strlen('abc'), strstr('abc', 'c'), strstr('abc', ''), strstr('abc', 'x'))\n", {},
       "0320-1\n", "", 0},
      {"writeln('[', strcopy('hello', 1, 3), '|', strcopy('hello', 5, 1), '|', strcopy('hello', -1, 2), '|', "
       "strcopy('hello', 0, 99), '|', strcopy('hello', 2, 0), '|', strcopy('hello', 1, -3), ']')\n", {},
       "[ell|||hello||]\n", "", 0},
      {"writeln('[', strccpy('a=b=c', '='), '|', strccpy('abc', 'c'), '|', strccpy('abc', 'x'), '|', "
       "strccpy('abc', ''), ']')\n", {},
       "[b=c|||]\n", "", 0},
      {"writeln('[', delquote('''x'''), '|', delquote('\"ab'''), '|', delquote(''''), '|', delquote(''), '|', "
       "delquote('ab'), ']')\n", {},
       "[x|ab|||ab]\n", "", 0},
      {"writeln('[', addquote('', 1), '|', addquote('ab', 1), '|', addquote('''ab''', 1), '|', "
       "addquote('\"ab\"', 1), '|', addquote('ab', 0), ']')\n", {},
       "['|'ab'|'ab'|'\"ab\"'|\"ab\"]\n", "", 0},
      {"writeln(strncmp('abc', 'abd', 2), ' ', strncmp('abc', 'abd', 3) < 0, ' ', strncmp('b', 'a', 0), ' ', "
       "strncmp('ab', 'abc', 0-1) < 0, ' ', strncmp('ABC', 'abc', 3, 'nocase'), ' ', strncmp('ABC', 'abc', 3) < 0)\n",
       {}, "0 1 0 1 0 1\n", "", 0},
      {"writeln(inttostr(0), inttostr(0-45), ' ', strtoint('  -12ab'), ' ', strtoint('x1'), ' ', "
       "strtoint('+7'), ' ', strtoint('99999999999'))\n", {},
       "0-45 -12 0 7 2147483647\n", "", 0},
      {"writeln('[', getc('abc', 1), getc('abc', 3), getc('abc', 9), getc('abc', 0-1), ']')\n", {}, "[b]\n", "", 0},
      {"getc('abc', '1')\n", {}, "", "eval() failed: function getc failed\n", 1},
  });
}

TEST(Strings, EditingThroughReferences) {
  check_cases({
      {"defstr t\nt = 'hello'\nwriteln(strdel(&t, 0, 1), ' ', t)\n", {}, "ello ello\n", "", 0},
      {"writeln(strdel('hello', 1, 2), ' ', strdel('hello', 5, 2), ' ', strdel('hello', 3, 99), ' ', "
       "strdel('hello', 0-2, 1), ' ', strdel('hello', 1, 0-1))\n", {},
       "hlo hello hel ello hello\n", "", 0},
      {"defstr t\nt = 'abc'\nwriteln(strins(&t, 'XY', 1), ' ', t, ' ', strins('abc', 'XY', 0-5), ' ', "
       "strins('abc', 'XY', 9), ' ', strins('abc', 'XY', 1, 0), ' ', strins('abc', 'XY', 1, 1), ' ', "
       "strins('abc', 'XY', 1, 9))\n", {},
       "aXYbc aXYbc XYabc abcXY abc aXbc aXYbc\n", "", 0},
      {"strins('abc', 'XY', 1, 'n')\n", {}, "", "eval() failed: function strins failed\n", 1},
      {"defstr t\nt = 'abc'\nwriteln(setc(&t, 0, 65), ' ', t, ' ', setc('abc', 1, 'xyz'), ' ', "
       "setc('abc', 3, 'd'), ' ', setc('abc', 9, 'd'), ' ', setc('abc', 1, 0), ' ', setc('abc', 0-1, 'd'))\n",
       {}, "Abc Abc axc abcd abc a abc\n", "", 0},
      {"setc('abc', 1, 2.5)\n", {}, "", "eval() failed: function setc failed\n", 1},
      {"strdel(1.5, 0, 1)\n", {}, "", "eval() failed: function strdel failed\n", 1},
      {"defint n\nstrdel(&n, 0, 1)\n", {}, "", "eval() failed: function strdel failed\n", 1},
      {"strdel(7, 0, 1)\n", {}, "", "eval() failed: function strdel failed\n", 1},
      // A string value as target: only the result carries the edit.
      {"defstr t\nt = 'abc'\nwriteln(strdel(t, 0, 1), ' ', t)\n", {}, "bc abc\n", "", 0},
  });
}

TEST(Flow, CallRetJmp) {
  check_cases({
      {"call('sub')\nwriteln('back')\ngoto end\n:sub\nwriteln('in sub')\nret()\n:end\n", {},
       "in sub\nback\n", "", 0},
      // A label that lies before the call.
      {"goto main\n:sub\nwriteln('sub')\nret()\n:main\ncall('sub')\nwriteln('after')\n", {}, "sub\nafter\n", "", 0},
      {"call('a')\nwriteln('end')\nexit()\n:a\nwriteln('a')\ncall('b')\nwriteln('a again')\nret()\n"
       ":b\nwriteln('b')\nret()\n",
       {}, "a\nb\na again\nend\n", "", 0},
      {"writeln('x')\ncall('nowhere')\n", {}, "x\n",
       "call(): jump to label `nowhere' failed\neval() failed: function call failed\n", 1},
      {"jmp('over')\nwriteln('no')\n:over\nwriteln('yes')\njmp('gone')\n", {}, "yes\n",
       "jmp(): jump to label `gone' failed\neval() failed: function jmp failed\n", 1},
      {"ret()\n", {}, "", "ret(): no call to return from at line 1\neval() failed: function ret failed\n", 1},
  });
}

TEST(Flow, CallStackHoldsThirtyTwo) {
  // A subroutine that calls itself: 32 nested calls return in reverse order, the 33rd fails.
  std::string deep = "defint d\ncall('down')\nwriteln('top ', d)\nexit()\n:down\nd = d + 1\n"
                     "if (d < LIMIT) call('down')\nprint(d, ' ')\nd = d - 1\nret()\n";
  std::string ok = deep, too_deep = deep;
  ok.replace(ok.find("LIMIT"), 5, "32");
  too_deep.replace(too_deep.find("LIMIT"), 5, "33");
  std::string down;
  for (int i = 32; i >= 1; --i) down += std::to_string(i) + " ";
  check_cases({
      {ok, {}, down + "top 0\n", "", 0},
      {too_deep, {}, "", "call(): too many nested calls (more than 32) at line 7\neval() failed: function call failed\n", 1},
  });
}

TEST(Flow, ValueStackExitPause) {
  check_cases({
      {"push(1, 2.5, 'str')\nwriteln(pop(0), ' ', pop(0), ' ', pop(0), ' ', pop(0))\n", {}, "str 2.500000 1 0\n", "", 0},
      {"defint n\npush('text')\npop(&n)\nwriteln(n + '!')\n", {}, "text!\n", "", 0},
      {"defstr s\ns = 'keep'\npop(&s)\nwriteln(s)\n", {}, "keep\n", "", 0},
      {"defstr s\ns = 'abcdefghijkl'\npush(s)\ns = 'x'\npop(&s)\nwriteln(s)\n", {}, "abcdefghijkl\n", "", 0},
      {"exit(1, 'two', 3.5, 'four')\nwriteln('not run')\n", {}, "two\nfour\n", "", 0},
      {"writeln('a') + exit('b') + writeln('rest of the line runs')\nwriteln('no')\n", {},
       "a\nb\nrest of the line runs\n", "", 0},
      // pause reads one byte of redirected input, and returns at once at its end.
      {"pause()\nwriteln('done')\n", {}, "Press any key to continue...\ndone\n", "", 0},
  });
}

TEST(Flow, PauseOnScriptInput) {
  // The script itself is the input: pause must not eat a byte of it.
  ScriptOptions in;
  in.script_on_stdin = true;
  ScriptRun r = run_script("pause()\nwriteln('next line')\n", in);
  EXPECT_EQ(r.out, std::string(kNotice) + "Press any key to continue...\nnext line\n");
  EXPECT_EQ(r.code, 0);
}

TEST(Output, ConsoleLineEnds) {
  // Through the C run time's text mode a line feed reaches a file as CR LF on Windows.
  ScriptRun r = run_script("print('a', '\\n')\nwriteln('b')\n");
  EXPECT_EQ(r.out, "a\nb\n");
#ifdef _WIN32
  EXPECT_EQ(r.raw_out, "zekmake  v0.4  by the dosxkit developers\r\na\r\nb\r\n");
#else
  EXPECT_EQ(r.raw_out, std::string(kBanner) + "a\nb\n");
#endif
}

// Every diagnostic that does not name its line is followed by the line that says where: the script,
// the line's number and its cleaned text. Messages that name the line get no second line.
TEST(Locations, EveryMistakeSaysWhere) {
  struct Row {
    std::string script;
    bool on_stdin;
    std::string out;
    std::string err;   // byte for byte, locations included
  };
  const Row rows[] = {
      {"defint i\ni = (1 + 2\n", false, "", "eval() failed: unmatched '(' or ')'\n  at script.zek:2: i = (1 + 2\n"},
      {"writeln(1)\n\ngoto finish   # the end\n", false, "1\n", "label finish not found\n  at script.zek:3: goto finish\n"},
      {"defint n\nn = strlen(5)\n", false, "",
       "function strlen got argument(s) of wrong type\n  at script.zek:2: n = strlen(5)\n"
       "eval() failed: function strlen failed\n  at script.zek:2: n = strlen(5)\n"},
      {"nosuch(1)\n", false, "", "eval() failed: function nosuch failed\n  at script.zek:1: nosuch(1)\n"},
      {"  exec(16, 'x')\n", false, "", "eval() failed: function exec failed\n  at script.zek:1: exec(16, 'x')\n"},
      {"writeln(strlen(inttostr(1 / 0)))\n", false, "",
       "eval() failed: operator / failed\n  at script.zek:1: writeln(strlen(inttostr(1 / 0)))\n"},
      {"call('sub')\nexit()\n:sub\nif (1) y = 2\n", false, "",
       "eval() failed: not `integer', not `double', not variable: y\n  at script.zek:4: if (1) y = 2\n"},
      {"writeln(1)\nx\n", true, "1\n",
       "eval() failed: not `integer', not `double', not variable: x\n  at <stdin>:2: x\n"},
      {"if x\n", false, "", "missing '(' at line 1\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    ScriptOptions o;
    o.script_on_stdin = r.on_stdin;
    ScriptRun run = run_script(r.script, o);
    std::string out = run.out;
    if (r.on_stdin) out.erase(0, std::strlen(kNotice));
    EXPECT_EQ(out, r.out);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.code, 1);
  }
}
