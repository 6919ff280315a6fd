#!/usr/bin/env python3
"""check_program.py -- one Pascal test program against its expected rows, three ways.

  check_program.py KITCHECK KIT_DIR PROGRAM.exe EXPECTED

1. `kitcheck PROGRAM` must give the verdict "loads under the kit" (with its note that kernel32 is
   not checked: there is no list of the extender's here) and exit 0.
2. `kitcheck --run PROGRAM` (the kit's modules, the extender emulated, every other module refused)
   must print exactly the expected rows, exit with the expected code and say nothing on standard
   error: no module loaded at run time, no crash.
3. The program under plain Wine with Wine's own modules (the system modules' answers) must print
   the same rows, except where a row notes that the kit's fixed settings answer otherwise: there the
   note gives the system's row.

The expected file, one entry per line:
  # ...                               a comment
  exit N                              the exit code (under the kit and under the system modules)
  system: not run (REASON)            skip step 3 for this program, with the reason
  ROW                                 an output row, the same from the kit and the system modules
  ROW  ## kit: WHY; system: SYSROW    a row where the kit's documented fixed setting differs
  ROW  ## kit: WHY; system: none      ... and the system modules print no such row
"""
import os
import subprocess
import sys

NOTE = "  ## kit: "
SYSTEM = "; system: "
# The system modules then run with US English settings, as the kit's fixed ones are.
ENV = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")
TIMEOUT = 120
LOADS = "verdict: loads under the kit (kernel32 not checked: no --kernel32 list of the extender's)"


def parse(path):
    """Returns (kit rows, system rows or None when not run, exit code)."""
    kit, system, code, run_system = [], [], 0, True
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("exit "):
                code = int(line[5:])
            elif line.startswith("system: not run"):
                run_system = False
            elif NOTE in line:
                row, note = line.split(NOTE, 1)
                if SYSTEM not in note:
                    sys.exit(f"{path}: a kit note without '{SYSTEM.strip()}': {line}")
                kit.append(row)
                sysrow = note.rsplit(SYSTEM, 1)[1]
                if sysrow != "none":
                    system.append(sysrow)
            else:
                kit.append(line)
                system.append(line)
    return kit, system if run_system else None, code


def run(args, env):
    try:
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                           stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, f"(no answer within {TIMEOUT} s)", -1
    out = p.stdout.decode("latin-1").replace("\r\n", "\n")
    return out.split("\n")[:-1] if out.endswith("\n") else out.split("\n"), p.stderr.decode("latin-1"), p.returncode


def compare(what, rows, err, code, want_rows, want_code):
    """Prints every difference; returns the number of failed checks."""
    if rows is None:
        print(f"FAIL {what}: {err}")
        return 1
    failures = 0
    for i in range(max(len(rows), len(want_rows))):
        got = rows[i] if i < len(rows) else "(no row)"
        want = want_rows[i] if i < len(want_rows) else "(no row)"
        if got != want:
            print(f"FAIL {what}, row {i + 1}:\n  expected: {want}\n  got:      {got}")
            failures += 1
    if code != want_code:
        print(f"FAIL {what}: exit code {code}, expected {want_code}")
        failures += 1
    if failures and err.strip():
        print(f"  standard error of {what}:\n" + err.rstrip())
    if not failures:
        print(f"ok   {what}: {len(rows)} rows, exit code {code}")
    return failures


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    kitcheck, kit_dir, program, expected = sys.argv[1:]
    kit_rows, system_rows, code = parse(expected)
    name = os.path.basename(program)

    report, err, status = run([kitcheck, "--kit", kit_dir, program], ENV)
    verdict = [r for r in (report or []) if r.startswith("verdict:")]
    failures = 0
    if status == 0 and verdict == [LOADS] and not err:
        print(f"ok   kitcheck {name}: loads under the kit")
    else:
        print(f"FAIL kitcheck {name} (exit code {status}):\n" + "\n".join(report or []) + err)
        failures += 1

    rows, err, status = run([kitcheck, "--kit", kit_dir, "--run", program], ENV)
    failures += compare(f"kitcheck --run {name}", rows, err, status, kit_rows, code)
    if rows is not None and err:
        print(f"FAIL kitcheck --run {name}: standard error is not empty:\n" + err.rstrip())
        failures += 1

    if system_rows is None:
        print(f"skip {name} with the system modules: not run (see {os.path.basename(expected)})")
    else:
        env = dict(ENV, WINEDLLOVERRIDES="mscoree,mshtml=")
        rows, err, status = run(["wine", program], env)
        failures += compare(f"{name} with the system modules", rows, err, status, system_rows, code)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
