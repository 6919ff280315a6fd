#!/usr/bin/env bash
# run.sh -- build the kit and run its main job: zekmake on an example script, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build's progress lines show; all of its output goes to a log, shown when the build fails.
mkdir -p build
log=build/run-build.log
if ! bash scripts/build.sh cross 2>&1 | tee "$log" | grep --line-buffered -E "^\[(setup|build)\]"; then
  tail -n 40 "$log" >&2
  echo "[run] the build failed (full log: $log)" >&2
  exit 1
fi
bin=build/cross/bin
export WINEPREFIX=$PWD/build/cross/wineprefix
bash scripts/wine-prefix.sh create "$WINEPREFIX"
script=${1:-examples/tour.zek}
echo "[run] zekmake $script"
exec scripts/wine-run.sh "$bin/zekmake.exe" "$script"
