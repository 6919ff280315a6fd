#!/usr/bin/env python3
"""zip_bench.py -- zekmake's zip and unzip against Info-ZIP zip -r -6 and unzip, in one run.

Builds a tree of 200 files (about 20 MB of text-like and incompressible data in 10 folders), then
per round packs and unpacks it with both tools and times each process from start to end. zekmake
runs under Wine with a persistent wineserver; the Wine start-up alone (an empty script) is timed too,
so the figures show how much of zekmake's time is the emulator's. Every run is timed twice, with
standard output to the null device and to a pipe (as in a build log): zekmake prints a line per file,
and a run time that writes the null device unbuffered would show there. Prints medians with their
ranges, and the ratios taken round by round (the machine is shared: only figures of one round
compare).
With --phases, the steps of zip's and unzip's work are then timed alone on the same files.
"""
import argparse, os, random, shutil, statistics, subprocess, sys, tempfile, time

WORDS = ("archive entry deflate block header directory stream window table record value name "
         "length offset checksum level build script label source target create write read").split()


def make_tree(root, files=200, total=20 << 20):
    rng = random.Random(20)
    size = total // files
    for i in range(files):
        folder = os.path.join(root, "tree", f"d{i % 10}")
        os.makedirs(folder, exist_ok=True)
        if i % 5 == 4:  # one file in five does not compress
            data = rng.randbytes(size)
        else:
            words = rng.choices(WORDS, k=size // 4)
            data = " ".join(w + ("\n" if i % 11 == 0 else "") for i, w in enumerate(words)).encode()
            data = (data * 2)[:size]
        with open(os.path.join(folder, f"f{i:03}.txt"), "wb") as f:
            f.write(data)


OUTPUTS = {"null": subprocess.DEVNULL, "pipe": subprocess.PIPE}


def timed(cmd, cwd, env=None, output="pipe"):
    start = time.perf_counter()
    subprocess.run(cmd, cwd=cwd, env=env, check=True, stdout=OUTPUTS[output])
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zekmake", required=True, help="zekmake.exe")
    ap.add_argument("--deflate", required=True, help="bench_deflate_only.exe")
    ap.add_argument("--wine", required=True, help="scripts/wine-run.sh")
    ap.add_argument("--prefix", required=True, help="the build tree's Wine prefix")
    ap.add_argument("--phases", help="bench_zip_phases.exe: each step timed alone")
    ap.add_argument("--rounds", type=int, default=7)
    a = ap.parse_args()
    env = dict(os.environ, WINEPREFIX=a.prefix, WINEDEBUG="-all", LC_ALL="C.UTF-8")
    subprocess.run([os.path.join(os.path.dirname(a.wine), "wine-prefix.sh"), "start", a.prefix],
                   env=env, check=True)
    work = tempfile.mkdtemp(prefix="zipbench")
    try:
        make_tree(work)
        scripts = {"empty": "", "zip": "zip('k.zip', 'tree\\*.*', 0)\n",
                   "unzip": "unzip('k.zip', 'kout')\n"}
        for name, text in scripts.items():
            with open(os.path.join(work, name + ".zek"), "w") as f:
                f.write(text)
        zek = lambda s: [a.wine, a.zekmake, s + ".zek"]
        timed(zek("zip"), work, env)  # warm-up: caches, wineserver
        files = sorted(os.path.join(d, f) for d, _, fs in os.walk(os.path.join(work, "tree")) for f in fs)
        ops = [op + "_" + o for o in OUTPUTS for op in ("zip", "unzip")]
        times = {k: [] for k in ["wine", "deflate"] + ops + ["peer_" + k for k in ops]}
        for _ in range(a.rounds):
            times["wine"].append(timed(zek("empty"), work, env))
            for o in OUTPUTS:
                for d in ("kout", "pout"):
                    shutil.rmtree(os.path.join(work, d), ignore_errors=True)
                for z in ("k.zip", "p.zip"):
                    if os.path.exists(os.path.join(work, z)):
                        os.remove(os.path.join(work, z))
                times["zip_" + o].append(timed(zek("zip"), work, env, o))
                times["peer_zip_" + o].append(timed(["zip", "-r", "-6", "p.zip", "tree"], work, None, o))
                times["unzip_" + o].append(timed(zek("unzip"), work, env, o))
                times["peer_unzip_" + o].append(timed(["unzip", "-o", "p.zip", "-d", "pout"], work, None, o))
            deflate = subprocess.run([a.wine, a.deflate, *files], env=env, check=True, capture_output=True)
            times["deflate"].append(float(deflate.stdout))
        med = {k: statistics.median(v) for k, v in times.items()}
        span = lambda v: f"{min(v):.3f}-{max(v):.3f}"
        sizes = {z: os.path.getsize(os.path.join(work, z)) for z in ("k.zip", "p.zip")}
        print(f"tree: 200 files, 20 MB; {a.rounds} rounds: median (range), seconds")
        print(f"  archive size      zekmake {sizes['k.zip']:>10}   Info-ZIP {sizes['p.zip']:>10}"
              f"   ratio {sizes['k.zip'] / sizes['p.zip']:5.3f}")
        print(f"  wine start-up     zekmake {med['wine']:10.3f} ({span(times['wine'])})   (an empty script)")
        for op in ops:
            k, p = times[op], times["peer_" + op]
            ratios = [x / y for x, y in zip(k, p)]
            label = op.replace("_null", " > null device").replace("_pipe", " > pipe")
            print(f"  {label:<20} zekmake {med[op]:7.3f} ({span(k)})   Info-ZIP {med['peer_' + op]:7.3f}"
                  f" ({span(p)})   ratio {statistics.median(ratios):4.2f}"
                  f" ({min(ratios):4.2f}-{max(ratios):4.2f})")
        d = med["deflate"]
        print(f"  zlib deflate only          {d:.3f}   (in process, the same files in 4096-byte blocks;"
              f" ratio to Info-ZIP zip {d / med['peer_zip_pipe']:5.2f})")
        if a.phases:
            subprocess.run([a.wine, a.phases, "phases", *files], cwd=work, env=env, check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        subprocess.run([os.path.join(os.path.dirname(a.wine), "wine-prefix.sh"), "stop", a.prefix],
                       env=env)


if __name__ == "__main__":
    sys.exit(main())
