#!/usr/bin/env bash
# run.sh BIN_DIR -- the counting loop (defint i, a label, i = i + 1, if (i < N) goto the label) in
# zekmake.exe under Wine, against the same loop as a cmd.exe batch file under Wine and as bash and
# dash loops natively. Each peer runs a short and a long loop; the difference of the two times is
# the loop alone (start-up cancels out). Wine runs are timed inside Wine (QueryPerformanceCounter,
# bench/loop/peakmem.c), native ones by the shell's clock. Rounds interleave the peers; prints
# iterations per second for every round, the median, zekmake's ratio to each peer (median of the
# rounds' ratios), and zekmake's peak memory after a short and after a long loop.
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$(dirname "$bin")/wineprefix}
export LC_ALL=C.UTF-8
rounds=${ROUNDS:-9}
big=1000000 small=1000            # zekmake, bash and dash
cmd_big=20000 cmd_small=200       # cmd.exe is far slower: fewer iterations, compared as rates

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in $big $small; do
  printf 'defint i\n:loop\ni = i + 1\nif (i < %d) goto loop\n' "$n" > "$work/loop$n.zek"
  cp "$work/loop$n.zek" "$work/mem$n.zek"
  echo 'pause()' >> "$work/mem$n.zek"     # holds the process at the end for the memory reading
done
for n in $cmd_big $cmd_small; do
  printf '@echo off\r\nset /a i=0\r\n:loop\r\nset /a i+=1\r\nif %%i%% lss %d goto loop\r\n' "$n" > "$work/loop$n.cmd"
done

bash "$here/../../scripts/wine-prefix.sh" start "$WINEPREFIX" >/dev/null
wine=("$here/../../scripts/wine-run.sh")
zekmake=$(winepath -w "$bin/zekmake.exe" 2>/dev/null)
peakmem="$bin/peakmem.exe"
wdir=$(winepath -w "$work" 2>/dev/null)

# Milliseconds of one run: a Windows program under Wine (measured inside Wine), or a native command.
wine_ms() { "${wine[@]}" "$peakmem" "$@" | tail -n 1 | cut -d' ' -f1; }
native_ms() {
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f\n", ns / 1000000 }'
}
# Peak memory of a Windows program under Wine, read by peakmem while the script waits in pause().
wine_mem() { "${wine[@]}" "$peakmem" -pause "$@" | tail -n 1; }
shell_loop() { "$1" -c "i=0; while [ \$i -lt $2 ]; do i=\$((i+1)); done"; }
rate() { awk -v n="$1" -v big="$2" -v small="$3" 'BEGIN { d = big - small; printf "%.0f\n", (d > 0 ? n * 1000 / d : 0) }'; }

wine_ms "$zekmake" "$wdir\\loop$small.zek" >/dev/null   # warm up Wine and the caches
printf '%-6s %14s %14s %14s %14s\n' round zekmake cmd.exe bash dash
: > "$work/rates"
for r in $(seq "$rounds"); do
  zs=$(wine_ms "$zekmake" "$wdir\\loop$small.zek"); zb=$(wine_ms "$zekmake" "$wdir\\loop$big.zek")
  cs=$(wine_ms cmd.exe /c "$wdir\\loop$cmd_small.cmd"); cb=$(wine_ms cmd.exe /c "$wdir\\loop$cmd_big.cmd")
  bs=$(native_ms shell_loop bash $small); bb=$(native_ms shell_loop bash $big)
  ds=$(native_ms shell_loop dash $small); db=$(native_ms shell_loop dash $big)
  z=$(rate $((big - small)) "$zb" "$zs")
  c=$(rate $((cmd_big - cmd_small)) "$cb" "$cs")
  b=$(rate $((big - small)) "$bb" "$bs")
  d=$(rate $((big - small)) "$db" "$ds")
  printf '%-6s %14s %14s %14s %14s\n' "$r" "$z" "$c" "$b" "$d"
  echo "$z $c $b $d" >> "$work/rates"
done
awk '
  function median(col,   n, i, j, t, v) {
    n = 0; for (i = 1; i <= NR; ++i) v[++n] = rows[i, col]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { for (c = 1; c <= 4; ++c) rows[NR, c] = $c; for (c = 2; c <= 4; ++c) ratio[NR, c] = $1 / $c }
  END {
    printf "%-6s %14.0f %14.0f %14.0f %14.0f   iterations per second\n", "median", median(1), median(2), median(3), median(4)
    for (c = 2; c <= 4; ++c) { for (i = 1; i <= NR; ++i) rows[i, c + 10] = ratio[i, c] }
    printf "zekmake/cmd.exe %.0fx (goal 500x)   zekmake/bash %.2fx (goal 10x)   zekmake/dash %.2fx (goal 4x)   (median of per-round ratios)\n",
      median(12), median(13), median(14)
  }' "$work/rates"
read -r _ ws_small priv_small _ < <(wine_mem "$zekmake" "$wdir\\mem$small.zek")
read -r _ ws_big priv_big _ < <(wine_mem "$zekmake" "$wdir\\mem$big.zek")
echo "zekmake peak memory after the loop (peak working set / peak private bytes):" \
     "$small iterations ${ws_small} KB / ${priv_small} KB, $big iterations ${ws_big} KB / ${priv_big} KB"
