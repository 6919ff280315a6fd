"""scripts_test.py -- the set-up scripts record a step as done only when it succeeded.

Run by ctest as `python3 scripts_test.py SOURCE_DIR`. Each row runs a script with stand-ins for the
outside commands it calls (wineboot, wine, wineserver, apt-get, apt-cache) first on PATH: each logs
how it was called and succeeds or fails as the row asks. Exit codes, messages and what is left on
disk are compared.
"""
import os, shutil, subprocess, sys, tempfile, unittest

SCRIPTS = os.path.join(os.path.abspath(sys.argv[1]), "scripts")

# A stand-in command: logs its name and arguments, then exits with $FAKE_<NAME>_RC (0 by default),
# after running $FAKE_<NAME>_DO when it is set.
FAKE = """#!/bin/bash
name=$(basename "$0")
echo "$name $*" >>"$FAKE_LOG"
var=FAKE_${name//-/_}_RC do=FAKE_${name//-/_}_DO
[ -z "${!do:-}" ] || eval "${!do}"
exit "${!var:-0}"
"""


class Scripts(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kitscripts")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.bin = os.path.join(self.work, "bin")
        os.mkdir(self.bin)
        for name in ("wineboot", "wine", "wineserver", "apt-get", "apt-cache"):
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(FAKE)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.work, "calls.log")

    def run_script(self, script, *args, **fakes):
        env = {"PATH": self.bin + ":/usr/bin:/bin", "FAKE_LOG": self.log, "HOME": self.work}
        env.update({"FAKE_" + k: v for k, v in fakes.items()})
        open(self.log, "w").close()
        proc = subprocess.run(["bash", os.path.join(SCRIPTS, script), *args], cwd=self.work, env=env,
                              capture_output=True, text=True, timeout=60)
        with open(self.log) as f:
            calls = f.read().splitlines()
        return proc.returncode, proc.stdout, proc.stderr, calls

    def test_a_prefix_is_stamped_ready_only_after_wineboot_succeeded(self):
        prefix = os.path.join(self.work, "prefix")
        stamp = os.path.join(prefix, ".kit-ready")
        creating = "[wine] creating the prefix %s (first start takes a few seconds)\n" % prefix
        code, out, err, calls = self.run_script("wine-prefix.sh", "create", prefix, wineboot_RC="3",
                                                wineboot_DO="echo cannot boot >&2")
        self.assertEqual((code, out), (1, creating))
        self.assertEqual(err, "cannot boot\n[wine] wineboot could not create the prefix %s (log: %s)\n"
                         % (prefix, os.path.join(prefix, "wineboot.log")))
        self.assertEqual(calls, ["wineboot -i"])
        self.assertFalse(os.path.exists(stamp))
        # The next use boots again; once that succeeded, the prefix is not booted again.
        self.assertEqual(self.run_script("wine-prefix.sh", "create", prefix), (0, creating, "", ["wineboot -i"]))
        self.assertTrue(os.path.exists(stamp))
        self.assertEqual(self.run_script("wine-prefix.sh", "create", prefix), (0, "", "", []))

    def test_start_fails_when_the_prefix_does_not_boot(self):
        prefix = os.path.join(self.work, "prefix")
        rows = [
            # stand-ins' settings, exit code, standard error, calls
            ({}, 0, "", ["wineboot -i", "wineserver -p", "wine wineboot"]),
            # a lingering server: waited for, then the persistent one starts (here it still runs)
            ({"wineserver_RC": "2"}, 0, "[wine] using the wineserver that already runs for %s\n" % prefix,
             ["wineserver -p", "wineserver -w", "wineserver -p", "wine wineboot"]),
            ({"wine_RC": "1"}, 1, "[wine] wineboot failed in the prefix %s\n" % prefix,
             ["wineserver -p", "wine wineboot"]),
        ]
        for fakes, code, err, calls in rows:
            with self.subTest(fakes=fakes):
                got = self.run_script("wine-prefix.sh", "start", prefix, **fakes)
                self.assertEqual((got[0], got[2], got[3]), (code, err, calls))

    def test_a_source_package_that_did_not_unpack_is_not_taken(self):
        target = os.path.join(self.work, "src")
        partial = "mkdir -p pkg-1.0 && touch pkg-1.0/half"
        versions = "printf 'Version: 1.0\\nVersion: 0.9\\n'"
        code, out, err, calls = self.run_script("fetch-source.sh", "pkg", target, apt_get_RC="100",
                                                apt_get_DO=partial, apt_cache_DO=versions)
        self.assertEqual(code, 1)
        self.assertTrue(err.endswith("could not unpack pkg's source package (log: %s.fetch.log)\n" % target), err)
        self.assertEqual(calls, ["apt-get source -qq pkg", "apt-cache showsrc pkg",
                                 "apt-get source -qq pkg=1.0", "apt-get source -qq pkg=0.9"])
        self.assertFalse(os.path.exists(target))
        self.assertFalse(os.path.exists(target + ".fetch"))
        # An unpacked one replaces the folder.
        code, out, err, calls = self.run_script("fetch-source.sh", "pkg", target, apt_get_DO=partial)
        self.assertEqual((code, out, err), (0, "", ""))
        self.assertEqual(os.listdir(target), ["half"])
        self.assertFalse(os.path.exists(target + ".fetch.log"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
