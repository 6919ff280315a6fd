"""zekrun.py -- runs zekmake.exe under Wine on a script, for the built-in tests' Python drivers.

The drivers are started by ctest as `python3 driver.py ZEKMAKE_EXE WINE_RUN_SH`, with WINEPREFIX
set to the build tree's prefix. Each test works in a fresh folder below the system's temporary one.
"""
import os, shutil, subprocess, sys, tempfile, unittest

ZEKMAKE, WINE_RUN = sys.argv[1], sys.argv[2]


class Result:
    def __init__(self, proc):
        self.code = proc.returncode
        out = proc.stdout.decode("latin-1").replace("\r\n", "\n")
        self.banner, _, self.out = out.partition("\n")
        # err: the diagnostics alone; err_raw also holds the location line that follows each one
        # that does not name its line ("  at SCRIPT:LINE: TEXT"), which the C++ table checks.
        self.err_raw = proc.stderr.decode("latin-1").replace("\r\n", "\n")
        self.err = "".join(l for l in self.err_raw.splitlines(True) if not l.startswith("  at "))

    def lines(self):
        return self.out.splitlines()


class ZekTest(unittest.TestCase):
    """A test case with a work folder and a way to run a script in it."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zektest")
        self.addCleanup(shutil.rmtree, self.work, True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def write(self, rel, data, mtime=None):
        p = self.path(*rel.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        if mtime is not None:
            os.utime(p, (mtime, mtime))
        return p

    def zek(self, script, *args, env=None, timeout=60):
        """Runs the script text (lines joined by LF) from the work folder; returns a Result."""
        with open(self.path("t.zek"), "w") as f:
            f.write(script)
        e = dict(os.environ, **(env or {}))
        proc = subprocess.run([WINE_RUN, ZEKMAKE, "t.zek", *args], cwd=self.work, env=e,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        os.remove(self.path("t.zek"))
        return Result(proc)


def main(extra_args=0):
    """Runs the tests; the command line holds ZEKMAKE_EXE WINE_RUN_SH, then extra_args of the driver."""
    unittest.main(argv=sys.argv[:1] + sys.argv[3 + extra_args:], verbosity=2)
