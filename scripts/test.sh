#!/usr/bin/env bash
# test.sh -- build the presets and run every test: the shipped binaries under Wine, the portable
# logic natively with AddressSanitizer and UndefinedBehaviorSanitizer, the heap's threads under
# ThreadSanitizer, the host tools, and a short smoke pass of every fuzz target over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh cross
bash scripts/build.sh native
bash scripts/build.sh fuzz
bash scripts/build.sh tsan
echo "[test] shipped binaries under Wine"
# A Wine process very rarely dies in its own teardown after its tests passed (about 1 in 300
# parallel runs here); one rerun of a failed test program separates that from a real failure.
ctest --preset cross -j "$(nproc)" --repeat until-pass:2
# Native second: kitcheck's tests read the cross-built binaries and use the cross build's prefix.
echo "[test] native logic under the sanitizers, and the host tools"
ctest --preset native -j "$(nproc)"
echo "[test] the heap from several threads under ThreadSanitizer"
ctest --preset tsan -j "$(nproc)"
echo "[test] fuzz targets: a short smoke pass of each over its corpus (KIT_FUZZ_SMOKE_SECONDS)"
ctest --preset fuzz -j 2
