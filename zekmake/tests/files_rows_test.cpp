// files_rows_test.cpp -- the file and file-group built-ins as script rows that mean the same on every
// platform, so that the handlers also run natively under the sanitizers.
#include <gtest/gtest.h>
#include "script_runner.h"

TEST(FilesRows, PortableRows) {
  check_cases({
      {"writeln(fexists('script.zek'), fexists('none'), fexists(''))\n", {}, "100\n", "", 0},
      {"writeln(mkdir('d'), mkdir('d'), mkdir('x\\y'), rmdir('d'), rmdir('d'))\n", {}, "10010\n", "", 0},
      {"writeln(mktree('t', 'a\\b'), fexists('t\\a\\b'), chdir('t\\a'), chdir('nowhere'))\n", {}, "1110\n", "", 0},
      {"defstr v\nv = 'old'\nwriteln(getenv('ZM_NO_SUCH_VALUE', &v), '[', v, ']')\n", {}, "0[]\n", "", 0},
      {"defstr d\ngetdir(&d)\nwriteln(strlen(d) > 1, strlen(fexpand('x')) > strlen(d))\n", {}, "11\n", "", 0},
      {"writeln('[', fsearch('zm-no-such-file'), ']')\nerase('none')\nrename('none', 'other')\n", {}, "[]\n", "", 0},
      {"mktree('q', 'r')\ndeltree('q')\ndeltree('')\nwriteln(fexists('q'))\n", {}, "0\n", "", 0},
      {"F('#script.zek')\nexec(0, 'zm-never-run')\nF(1, 'script.zek')\nexec(1, 'zm-never-run')\n", {}, "", "", 0},
      {"exec(3, 'zm-never-run')\nwriteln('on')\n", {}, "on\n", "exec: no files in group 3, skipped\n", 0},
      {"exec(-1, 'zm-no-such-program')\n", {}, "zekmake: executing zm-no-such-program\n*FAILED*\n",
       "eval() failed: function exec failed\n", 1},
      // Only a first argument that is an integer names the group; a later integer is passed over.
      {"F('script.zek', 3)\nexec(3, 'zm-never-run')\n", {}, "", "exec: no files in group 3, skipped\n", 0},
      {"F(2.0, 'script.zek')\nexec(2, 'zm-never-run')\n", {}, "", "exec: no files in group 2, skipped\n", 0},
      {"F('script.zek')\nC(2.0)\nexec(0, 'zm-never-run')\n", {}, "", "exec: no files in group 0, skipped\n", 0},
      // A recorded file is skipped also while the exclusion is off.
      {"F(1, 'script.zek')\ngexcl(0)\nF(2, 'script.zek')\nexec(2, 'zm-never-run')\n", {}, "", "", 0},
      // _init switches the exclusion back on, so group 2's copy is skipped; _quit leaves it off.
      {"gexcl(0)\n_init()\nF(1, 'script.zek')\nF(2, 'script.zek')\nexec(2, 'zm-never-run')\n", {}, "", "", 0},
      {"gexcl(0)\n_quit()\nF(1, 'script.zek')\nF(2, 'script.zek')\nexec(2, 'zm-no-such-program')\n", {},
       "zekmake: executing zm-no-such-program\n*FAILED*\n", "eval() failed: function exec failed\n", 1},
  });
}
