#!/usr/bin/env bash
# kit.sh zekmake|zekpatch|kickoff|kitcheck [ARGUMENT ...] -- run one of the kit's tools on this
# machine, from any folder and with no settings of your own: the three Windows tools under Wine in
# the build tree's own prefix, kitcheck (a host program) with that prefix for --run. Builds the kit
# first when the tool is not built yet. The tool's standard output, standard error and exit code are
# its own; anything kit.sh has to say goes to standard error.
set -euo pipefail
export PATH   # even when bash had to supply it: cmake and Wine find themselves through it
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: bash scripts/kit.sh zekmake|zekpatch|kickoff|kitcheck [ARGUMENT ...]" >&2
  echo "  e.g. bash scripts/kit.sh zekmake my.zek   (docs/zekmake.md, docs/zekpatch.md, docs/kickoff.md)" >&2
  echo "       bash scripts/kit.sh kitcheck prog.exe   (docs/kitcheck.md)" >&2
  exit 2
}
[ $# -ge 1 ] || usage
case $1 in
  zekmake | zekpatch | kickoff) tool=$1 exe=$root/build/cross/bin/$1.exe ;;
  # The host build of kitcheck that the cross build makes, with its Windows half beside the kit.
  kitcheck) tool=$1 exe=$root/build/cross/host/kitcheck ;;
  *) usage ;;
esac
shift
if [ ! -f "$exe" ] || { [ "$tool" = kitcheck ] && [ ! -f "$root/build/cross/bin/extender_debugger.exe" ]; }; then
  echo "[kit] $tool is not built yet: building the kit first" >&2
  bash "$root/scripts/build.sh" cross >&2
fi
export WINEPREFIX=$root/build/cross/wineprefix
bash "$root/scripts/wine-prefix.sh" create "$WINEPREFIX" >&2
[ "$tool" = kitcheck ] && exec "$exe" "$@"
exec "$root/scripts/wine-run.sh" "$exe" "$@"
