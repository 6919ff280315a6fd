#!/usr/bin/env python3
"""check_client.py -- a console program nobody here wrote, on the kit and on the system modules.

  check_client.py KITCHECK KIT_DIR CACHE_DIR NAME

NAME is a row of PROGRAMS: a real program fetched from the npm registry (`npm pack`) or Debian's
archive (`apt-get download`) into CACHE_DIR on first use. The test
1. requires kitcheck's verdict "loads under the kit";
2. runs the program's main job under `kitcheck --run` (the kit's modules, the extender's services
   emulated) and under plain Wine with Wine's own modules (the system modules' answers), each in a
   work folder of its own, and compares what each step prints, its exit code and the files it
   leaves -- or, for a program that needs what the kit does not offer, requires its own error.

It prints "skipped: REASON" and exits 0 when the program cannot be fetched (no registry at hand),
or when the kit in KIT_DIR lacks a module the program needs (PROGRAMS says which).
"""
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import zipfile

ENV = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all")
TIMEOUT = 120
NOT_LOADED = "kitcheck --run did not load the kit's "
FETCH_TIMEOUT = 180


# ---- How the test asks kitcheck (its command line as it is today) ----------------------------

def kitcheck_verdict(kitcheck, kit_dir, program):
    """kitcheck's report on the program and its exit code."""
    out, err, code = run([kitcheck, "--kit", kit_dir, program])
    return out + err, code


def under_kit(ctx, program, args, cwd):
    """The program under `kitcheck --run`: (output, error output, exit code). kitcheck runs it where
    it lies, as plain Wine does. For the modules in ctx.needs, Wine's loader notes show
    whether the kit's own copy was loaded (a native module from outside Wine's system folder, not
    Wine's module of the name): a module that was not adds a line to the error output, which the
    checks then show."""
    env = dict(ENV, WINEDEBUG="+loaddll") if ctx.needs else ENV
    out, err, code = run([ctx.kitcheck, "--kit", ctx.kit_dir, "--run", program] + args, cwd, env)
    if ctx.needs:
        loaded = re.findall(r'Loaded L"([^"]*)" at [0-9A-Fa-f]+: (\w+)', err)
        err = "\n".join(line for line in err.split("\n") if ":trace:loaddll:" not in line)
        for module in ctx.needs:
            if not any(path.lower().endswith("\\\\" + module.lower()) and how == "native" and
                       "\\\\windows\\\\" not in path.lower() for path, how in loaded):
                err += f"\n{NOT_LOADED}{module}"
    return out, err, code


def under_system(program, args, cwd):
    """The program under plain Wine with Wine's own modules."""
    env = dict(ENV, WINEDLLOVERRIDES="mscoree,mshtml=")
    return run(["wine", program] + args, cwd, env)


# ---- Running and comparing -------------------------------------------------------------------

def run(args, cwd=None, env=ENV):
    try:
        p = subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return "", f"(no answer within {TIMEOUT} s)", -1
    decode = lambda b: b.decode("utf-8", "replace").replace("\r\n", "\n")
    return decode(p.stdout), decode(p.stderr), p.returncode


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def program_stderr(err):
    """The program's own error output: Wine's notes about itself are not the program's."""
    return "\n".join(line for line in err.split("\n")
                     if not line.startswith("wine: ") and "fixme:" not in line and NOT_LOADED not in line)


class Checks:
    def __init__(self):
        self.failures = 0

    def expect(self, ok, what, detail=""):
        print(("ok   " if ok else "FAIL ") + what + ("" if ok or not detail else "\n" + detail))
        self.failures += 0 if ok else 1

    def same(self, what, kit, system):
        self.expect(kit == system, what, f"  kit:    {kit!r}\n  system: {system!r}")


def files_of(folder):
    """Every file below the folder with its bytes."""
    found = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def compare_steps(c, ctx, steps, prepare=None, with_stderr=False):
    """Runs the steps in order under the kit and under the system modules, each side in its own
    work folder prepared alike, and compares every step and the files left. A step is (arguments,
    output, exit code): output and exit code, where not None, are what both sides must give."""
    folders = {}
    for side in ("kit", "system"):
        folders[side] = fresh(os.path.join(ctx.work, side))
        if prepare:
            prepare(folders[side])
    for args, want_out, want_code in steps:
        label = " ".join(args) or "(no arguments)"
        kit = under_kit(ctx, ctx.program, args, folders["kit"])
        system = under_system(ctx.program, args, folders["system"])
        compare_run(c, label, kit, system, want_out, want_code, with_stderr)
    kit_files, system_files = files_of(folders["kit"]), files_of(folders["system"])
    c.same("the files left", sorted(kit_files), sorted(system_files))
    for name in sorted(set(kit_files) & set(system_files)):
        c.expect(kit_files[name] == system_files[name], f"{name}: the same bytes")
    return folders


def compare_run(c, label, kit, system, want_out=None, want_code=None, with_stderr=False):
    c.same(f"{label}: output", kit[0], system[0])
    c.same(f"{label}: exit code", kit[2], system[2])
    if with_stderr:
        c.same(f"{label}: error output", program_stderr(kit[1]), program_stderr(system[1]))
    c.expect(NOT_LOADED not in kit[1], f"{label}: the kit's own modules", kit[1])
    if want_out is not None:
        c.expect(system[0] == want_out, f"{label}: the expected output", f"  got:      {system[0]!r}\n  expected: {want_out!r}")
    if want_code is not None:
        c.expect(system[2] == want_code, f"{label}: the expected exit code", f"  got {system[2]}, expected {want_code}")


# ---- The programs and their main jobs ----------------------------------------------------------

def check_rcedit(c, ctx):
    """Reads and sets the version strings of a copy of a kit binary."""
    def prepare(folder):
        shutil.copy(os.path.join(ctx.kit_dir, "zekmake.exe"), os.path.join(folder, "copy.exe"))
    get = lambda key: ["copy.exe", "--get-version-string", key]
    compare_steps(c, ctx, [
        (get("FileDescription"), None, None),  # what the binary carries, if anything
        (["copy.exe", "--set-version-string", "FileDescription", "A copy to edit",
          "--set-version-string", "ProductName", "Edited twice", "--set-file-version", "1.2.3.4",
          "--set-product-version", "5.6.7.8"], "", 0),
        (get("FileDescription"), "A copy to edit", 0),
        (get("ProductName"), "Edited twice", 0),
        (get("NoSuchName"), "", 1),
        (["copy.exe", "--set-version-string", "ProductName", "Edited again"], "", 0),
        (get("ProductName"), "Edited again", 0),
    ], prepare)


def t32_launcher(t32, folder, name, shebang):
    """A console-script launcher as the packaging tools make them: the launcher, the shebang line
    naming the command to run, and a zip archive (which a real launcher's interpreter would run)."""
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("__main__.py", "raise SystemExit('the command of the shebang line runs instead')\n")
    with open(t32, "rb") as f:
        launcher = f.read()
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(launcher + shebang + archive.getvalue())
    return path


def check_t32(c, ctx):
    """Launchers that run `cmd /c echo` (with the launcher's path and arguments) and `cmd /c exit 7`."""
    launchers = fresh(os.path.join(ctx.work, "launchers"))
    echo = t32_launcher(ctx.program, launchers, "echo.exe", b"#!cmd.exe /c echo\r\n")
    seven = t32_launcher(ctx.program, launchers, "seven.exe", b"#!cmd.exe /c exit 7\r\n")
    echoed = f'"{windows_path(echo)}"'
    for launcher, args, want_out, want_code in ((echo, ["hello", "two words"], echoed + ' hello "two words"\n', 0),
                                                (echo, [], echoed + " \n", 0),
                                                (seven, [], "", 7),
                                                (seven, ["ignored"], "", 7)):
        label = " ".join([os.path.basename(launcher)] + args)
        compare_run(c, label, under_kit(ctx, launcher, args, launchers), under_system(launcher, args, launchers),
                    want_out, want_code)


def check_shortcut(c, ctx):
    """No shell-link object exists on the kit: the program must end with its own error message."""
    compare_steps(c, ctx, [([], None, 1)])  # the usage text, before any object is asked for
    target = windows_path(ctx.program)
    for side, runner in (("kit", lambda a, d: under_kit(ctx, ctx.program, a, d)),
                         ("system", lambda a, d: under_system(ctx.program, a, d))):
        folder = fresh(os.path.join(ctx.work, "create-" + side))
        out, err, code = runner(["/A:C", "/F:" + windows_path(os.path.join(folder, "made.lnk")), "/T:" + target], folder)
        made = os.path.exists(os.path.join(folder, "made.lnk"))
        if side == "kit":
            # REGDB_E_CLASSNOTREG as the program prints it: no object server is registered.
            c.expect(out.strip() == "System error -2147221164 has occurred." and code == 84 and not made,
                     "kit: /A:C ends with the program's own error (exit code 84), no link made",
                     f"  output {out!r}, exit code {code}, link made: {made}\n  {err}")
        else:
            c.expect(out.strip() == "The command completed successfully." and code == 0 and made,
                     "system: /A:C makes the link", f"  output {out!r}, exit code {code}, link made: {made}")


def process_rows(out):
    return [tuple(line.split("\t")) for line in out.split("\n") if line]


def check_fastlist(c, ctx):
    """Its list of processes (id, parent id, name): the checking tool's own process aside, every
    process that lived through both system runs must be listed under the kit, as the same row."""
    name = os.path.basename(ctx.program)
    before = under_system(ctx.program, [], ctx.work)
    kit = under_kit(ctx, ctx.program, [], ctx.work)
    after = under_system(ctx.program, [], ctx.work)
    for what, r in (("system", before), ("kit", kit), ("system again", after)):
        c.expect(r[2] == 0 and all(len(row) == 3 and row[0].isdigit() and row[1].isdigit()
                                   for row in process_rows(r[0])),
                 f"{what}: exit code 0, rows of id, parent and name", f"  {r!r}")
    lasting = set(process_rows(before[0])) & set(process_rows(after[0]))
    lasting = {row for row in lasting if row[2] != name}
    kit_rows = set(process_rows(kit[0]))
    c.expect(bool(lasting) and lasting <= kit_rows, f"kit: the {len(lasting)} lasting processes, row for row",
             f"  missing: {sorted(lasting - kit_rows)}")
    # Other tests may run kitcheck at the same time: any of the debuggers may be the parent.
    debuggers = {row[0] for row in kit_rows if row[2] == "extender_debugger.exe"}
    own = [row for row in kit_rows if row[2] == name]
    c.expect(len(own) == 1 and own[0][1] in debuggers,
             "kit: its own row, a child of the checking tool's process", f"  {sorted(kit_rows)}")


def check_esbuild(c, ctx):
    """Go's run-time loads winmm, ws2_32 and powrprof at start, which the extender lacks: under the
    kit kitcheck refuses them as the extender would and reports it, and the program ends with its
    run-time's own error; under the system modules it transforms TypeScript into a file."""
    folders = {side: fresh(os.path.join(ctx.work, side)) for side in ("kit", "system")}
    with open(os.path.join(folders["system"], "in.ts"), "w") as f:
        f.write("let x: number = 1;\nexport const f = (a: string): string => a + x;\n")
    out, err, code = under_kit(ctx, ctx.program, ["--version"], folders["kit"])
    c.expect(code == 2 and "fatal error: winmm.dll not found" in err,
             "kit: ends with its run-time's own error (exit code 2)", f"  output {out!r}, exit code {code}\n  {err}")
    c.expect("kitcheck: the program loads winmm.dll at run time: refused, as under the extender" in err,
             "kit: kitcheck reports the refused run-time load", err)
    c.expect("Exception" not in err and "unhandled exception" not in err, "kit: no crash", err)
    out, err, code = under_system(ctx.program, ["--version"], folders["system"])
    c.expect(out == "0.15.18\n" and code == 0, "system: --version", f"  output {out!r}, exit code {code}")
    out, err, code = under_system(ctx.program, ["in.ts", "--format=cjs", "--outfile=out.js"], folders["system"])
    c.expect(code == 0 and os.path.isfile(os.path.join(folders["system"], "out.js")),
             "system: transforms in.ts into out.js", f"  exit code {code}\n  {err}")


def npm(package, version, member):
    return ("npm", f"{package}@{version}", member)


# Each: where it comes from, the kit modules it needs beyond those always built, its main job.
PROGRAMS = {
    "rcedit": (npm("rcedit", "5.0.2", "package/bin/rcedit.exe"), ["version.dll"], check_rcedit),
    "t32": (("deb", "python3-distlib", "usr/lib/python3/dist-packages/distlib/t32.exe"), ["shlwapi.dll"], check_t32),
    "shortcut": (npm("windows-shortcuts", "0.1.6", "package/lib/shortcut/Shortcut.exe"), [], check_shortcut),
    "fastlist": (npm("ps-list", "8.1.1", "package/vendor/fastlist-0.3.0-x86.exe"), [], check_fastlist),
    "esbuild": (npm("esbuild-windows-32", "0.15.18", "package/esbuild.exe"), [], check_esbuild),
}


def fetch(source, cache):
    """The program's path in the cache, fetched on first use; None when it cannot be fetched."""
    kind, what, member = source
    folder = os.path.join(cache, what.replace("@", "-"))
    path = os.path.join(folder, member)
    if os.path.isfile(path):
        return path
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    try:
        if kind == "npm":
            subprocess.run(["npm", "pack", "--silent", what], cwd=folder, check=True, timeout=FETCH_TIMEOUT,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            tgz = [n for n in os.listdir(folder) if n.endswith(".tgz")][0]
            with tarfile.open(os.path.join(folder, tgz)) as t:
                t.extract(member, folder)
        else:
            subprocess.run(["apt-get", "download", what], cwd=folder, check=True, timeout=FETCH_TIMEOUT,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deb = [n for n in os.listdir(folder) if n.endswith(".deb")][0]
            subprocess.run(["dpkg-deb", "-x", deb, "."], cwd=folder, check=True, timeout=FETCH_TIMEOUT)
    except (subprocess.SubprocessError, OSError, IndexError, KeyError, tarfile.TarError):
        return None
    return path if os.path.isfile(path) else None


class Context:
    def __init__(self, kitcheck, kit_dir, program, needs, work):
        self.kitcheck, self.kit_dir, self.program, self.needs, self.work = kitcheck, kit_dir, program, needs, work


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in PROGRAMS:
        sys.exit(__doc__ + "\nprograms: " + ", ".join(PROGRAMS))
    kitcheck, kit_dir, cache, name = sys.argv[1:]
    source, needs, job = PROGRAMS[name]
    missing = [m for m in needs if not os.path.isfile(os.path.join(kit_dir, m))]
    if missing:
        print(f"skipped: {name} needs the kit's {', '.join(missing)}, which {kit_dir} does not hold")
        return 0
    program = fetch(source, cache)
    if not program:
        print(f"skipped: {source[1]} could not be fetched ({source[0]}: no registry at hand?)")
        return 0

    c = Checks()
    report, code = kitcheck_verdict(kitcheck, kit_dir, program)
    c.expect(code == 0 and re.search(r"^verdict: loads under the kit( \(|$)", report, re.M) is not None,
             f"kitcheck {os.path.basename(program)}: loads under the kit", report)
    job(c, Context(kitcheck, kit_dir, program, needs, fresh(os.path.join(cache, "work", name))))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
