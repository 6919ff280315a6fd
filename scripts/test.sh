#!/usr/bin/env bash
# test.sh -- build both presets and run every test: the shipped binaries under Wine, the portable
# logic natively with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh cross
bash scripts/build.sh native
echo "[test] native logic under the sanitizers"
ctest --preset native -j "$(nproc)"
echo "[test] shipped binaries under Wine"
ctest --preset cross -j "$(nproc)"
