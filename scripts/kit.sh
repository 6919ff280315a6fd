#!/usr/bin/env bash
# kit.sh zekmake|zekpatch|kickoff [ARGUMENT ...] -- run one of the kit's tools on this machine, under
# Wine in the build tree's own prefix, from any folder and with no settings of your own. Builds the
# kit first when the tool is not built yet. The tool's standard output, standard error and exit code
# are its own; anything kit.sh has to say goes to standard error.
set -euo pipefail
export PATH   # even when bash had to supply it: cmake and Wine find themselves through it
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: bash scripts/kit.sh zekmake|zekpatch|kickoff [ARGUMENT ...]" >&2
  echo "  e.g. bash scripts/kit.sh zekmake my.zek   (docs/zekmake.md, docs/zekpatch.md, docs/kickoff.md)" >&2
  exit 2
}
[ $# -ge 1 ] || usage
case $1 in
  zekmake | zekpatch | kickoff) tool=$1 ;;
  *) usage ;;
esac
shift
exe=$root/build/cross/bin/$tool.exe
if [ ! -f "$exe" ]; then
  echo "[kit] $tool.exe is not built yet: building the kit first" >&2
  bash "$root/scripts/build.sh" cross >&2
fi
export WINEPREFIX=$root/build/cross/wineprefix
bash "$root/scripts/wine-prefix.sh" create "$WINEPREFIX" >&2
exec "$root/scripts/wine-run.sh" "$exe" "$@"
