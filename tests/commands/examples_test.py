"""examples_test.py -- the examples' own build-check-deploy-run lines, as the README shows them.

Run by ctest as `python3 examples_test.py SOURCE_DIR` after the cross build. Each example under
examples/ carries its commands in its first comment, one per line after "$ ", to be typed in the
examples folder. They run here from a copy of that folder outside the tree (with "../build" and
"../scripts" pointing at this tree's) in a shell with an empty environment but for the system's PATH,
as a newcomer's would be. The build and the check must succeed with the verdict "loads under the kit", and the deployed
program must print exactly its rows and exit with its code, with nothing on standard error. The
README's deployment section must show the C example's lines and the Pascal build line.
"""
import os, re, shutil, subprocess, sys, tempfile, unittest

SOURCE = sys.argv[1]
EXAMPLES = os.path.join(SOURCE, "examples")
LOADS = "verdict: loads under the kit (kernel32 not checked: no --kernel32 list of the extender's)"

# file, rows the deployed program prints, its exit code
CASES = [
    ("kit_hello_c.c", "hello from C, 2 + 3 = 5\nkit_hello_c\na message box, printed as text\n", 5),
    ("kit_hello_pascal.pp", "hello from Free Pascal\nUPPER CASE: HELLO FROM FREE PASCAL\n", 6),
]


def commands(path):
    with open(path) as f:
        return [m.group(1) for m in re.finditer(r"^\s*\$ (.+)$", f.read(), re.M)]


class Examples(unittest.TestCase):
    def run_example(self, name, rows, code):
        lines = commands(os.path.join(EXAMPLES, name))
        self.assertEqual(len(lines), 4, lines)   # build, check, copy, run
        work = tempfile.mkdtemp(prefix="kitexamples")
        self.addCleanup(shutil.rmtree, work, True)
        folder = os.path.join(work, "examples")
        shutil.copytree(EXAMPLES, folder)
        results = []
        for line in lines:
            line = line.replace("../build/", SOURCE + "/build/").replace("../scripts/", SOURCE + "/scripts/")
            p = subprocess.run(["env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "/bin/bash", "-c", line], cwd=folder, capture_output=True, timeout=300)
            results.append((p.stdout.decode("latin-1").replace("\r\n", "\n"), p.stderr.decode("latin-1"), p.returncode))
        (build_out, build_err, build_code), check, copy, run = results
        self.assertEqual(build_code, 0, build_out + build_err)
        self.assertEqual((check[1], check[2]), ("", 0), check[0])
        self.assertEqual(check[0].splitlines()[-1], LOADS)
        self.assertEqual(copy[2], 0, copy[1])
        self.assertEqual(run, (rows, "", code))

    def test_c_example(self):
        self.run_example(*CASES[0])

    def test_pascal_example(self):
        if not os.path.exists(os.path.join(SOURCE, "build", "fpc", "built")):
            self.skipTest("no Free Pascal cross compiler in build/fpc (scripts/setup.sh builds it)")
        self.run_example(*CASES[1])

    def test_readme_shows_the_examples_lines(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        lines = commands(os.path.join(EXAMPLES, "kit_hello_c.c")) + commands(os.path.join(EXAMPLES, "kit_hello_pascal.pp"))[:1]
        for line in lines:
            self.assertTrue(line in readme, "README.md lacks: " + line)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
