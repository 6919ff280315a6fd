#!/usr/bin/env bash
# run.sh -- build the kit and run its main job: zekmake on an example script, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh cross | grep -E "^\[(setup|build)\]"
bin=build/cross/bin
export WINEPREFIX=$PWD/build/cross/wineprefix
bash scripts/wine-prefix.sh start "$WINEPREFIX"
if [ -f "$bin/zekmake.exe" ]; then
  script=${1:-examples/tour.zek}
  echo "[run] zekmake $script"
  scripts/wine-run.sh "$bin/zekmake.exe" "$script"
else
  echo "[run] built so far:"
  ls "$bin" | grep -E '\.(dll|exe)$' | grep -v -E '_test|^kit_' | sed 's/^/  /'
fi
