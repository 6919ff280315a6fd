#!/usr/bin/env bash
# build.sh [cross|native] -- set up the machine if needed, configure and build one preset.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-cross}
bash scripts/setup.sh
echo "[build] configuring and building the $preset preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
