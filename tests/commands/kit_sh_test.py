"""kit_sh_test.py -- `bash scripts/kit.sh TOOL ...`, the README's command for running the kit's tools.

Run by ctest as `python3 kit_sh_test.py SOURCE_DIR` after the cross build. Each row runs kit.sh from
a fresh folder outside the tree with an empty environment (env -i), as a newcomer's shell would
have nothing of the build's settings, and compares standard output, standard error and exit code
exactly. The tools find the build tree's binaries and Wine prefix through kit.sh alone.
"""
import os, shutil, subprocess, sys, tempfile, unittest

SOURCE = sys.argv[1]
KIT_SH = os.path.join(SOURCE, "scripts", "kit.sh")
BANNER = "zekmake  v0.4  by the dosxkit developers\n"
USAGE = ("usage: bash scripts/kit.sh zekmake|zekpatch|kickoff|kitcheck [ARGUMENT ...]\n"
         "  e.g. bash scripts/kit.sh zekmake my.zek   (docs/zekmake.md, docs/zekpatch.md, docs/kickoff.md)\n"
         "       bash scripts/kit.sh kitcheck prog.exe   (docs/kitcheck.md)\n")
KITCHECK_USAGE = ("usage: kitcheck [OPTIONS] PROGRAM.exe|LIBRARY.dll\n"
                  "       kitcheck [OPTIONS] --run [--anyway] PROGRAM.exe [ARGS...]\n"
                  "(kitcheck --help lists the options)\n")
LOADS = "verdict: loads under the kit (kernel32 not checked: no --kernel32 list of the extender's)\n"


class KitSh(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kitsh")
        self.addCleanup(shutil.rmtree, self.work, True)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(text.encode())
        return path

    def kit(self, *args, stdin=b""):
        proc = subprocess.run(["env", "-i", "/bin/bash", KIT_SH, *args], cwd=self.work, input=stdin,
                              capture_output=True, timeout=120)
        lf = lambda b: b.decode("latin-1").replace("\r\n", "\n")
        return lf(proc.stdout), lf(proc.stderr), proc.returncode

    def test_tools_run_with_their_arguments_output_and_exit_codes(self):
        self.write("show.zek", "writeln(argc, '|', argv[2], '|', argv[3], '|', argv[4])\n")
        self.write("fails.zek", "writeln('before')\nnosuch\n")
        absolute = self.write("abs.zek", "writeln('absolute path')\n")
        # zekpatch with the tests' deltatool, which writes RESULT as ORIGINAL followed by DIFF.
        os.mkdir(os.path.join(self.work, "old"))
        self.write("old/app.cfg", "one")
        self.write("app.dif", "+two")
        self.write("zekpatch.in", "deltatool\n$(DROOT)\\old\napp.cfg\nnew.cfg\napp.dif\n")
        patched = ("Deleting destination files if exist...\n"
                   "original=.\\old\\app.cfg,result=new.cfg,diff=app.dif\n"
                   "\"deltatool\" \"new.cfg\" = \".\\old\\app.cfg\" + \"app.dif\"\n"
                   "Executing deltatool...\n"
                   "deltatool: wrote new.cfg\n"
                   "Checking if all destination files exist...\nOKAY\n")
        # kitcheck on a program of the build, copied here: checked, then run in this folder.
        shutil.copy(os.path.join(SOURCE, "build", "cross", "bin", "kc_emulated.exe"), self.work)
        rows = [
            # arguments, standard input, standard output, standard error, exit code
            (["zekmake", "show.zek", "a b", "-c", "trail\\"], b"", BANNER + "5|a b|-c|trail\\\n", "", 0),
            (["zekmake", absolute], b"", BANNER + "absolute path\n", "", 0),
            (["zekmake", "fails.zek"], b"", BANNER + "before\n",
             "eval() failed: not `integer', not `double', not variable: nosuch\n  at fails.zek:2: nosuch\n", 1),
            (["zekmake", "missing.zek"], b"", BANNER, "cannot open missing.zek: No such file or directory\n", 1),
            (["zekmake"], b"writeln('piped')\n", BANNER +
             "no filename specified, using stdin, press Ctrl+Z/Enter to quit\npiped\n", "", 0),
            (["zekpatch", "--version"], b"", "this is zekpatch v20030909 by the dosxkit developers\n", "", 0),
            (["zekpatch", "-droot=."], b"", patched, "", 0),
            (["zekpatch", "other.in"], b"", "", "other.in: No such file or directory\n", 1),
            (["kickoff"], b"", "", "", 0),
            ([], b"", "", USAGE, 2),
            (["zekmake.exe", "show.zek"], b"", "", USAGE, 2),
            (["extender_debugger"], b"", "", USAGE, 2),
            (["kitcheck", "--version"], b"", "kitcheck 2.0\n", "", 0),
            (["kitcheck"], b"", "", KITCHECK_USAGE, 2),
            (["kitcheck", "--run", "kc_emulated.exe"], b"", "dos output\nvideo mode 3, vector 08h read, registry -1\n", "", 3),
        ]
        for args, stdin, out, err, code in rows:
            with self.subTest(args=args):
                self.assertEqual(self.kit(*args, stdin=stdin), (out, err, code))
        out, err, code = self.kit("kitcheck", "kc_emulated.exe")
        self.assertEqual((out.splitlines()[0], out.splitlines()[-1] + "\n", err, code),
                         ("kc_emulated.exe: 32-bit program, imports 2 modules", LOADS, "", 0))
        with open(os.path.join(self.work, "new.cfg")) as f:
            self.assertEqual(f.read(), "one+two")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
