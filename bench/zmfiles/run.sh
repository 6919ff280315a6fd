#!/usr/bin/env bash
# run.sh BIN_DIR -- makes 20,000 empty files in a fresh folder on the Unix side (creating them through
# Wine takes minutes: each new name is checked against the whole directory), then runs the benchmark
# on that folder under Wine and removes it.
set -euo pipefail
bin=$1
root=$(mktemp -d /tmp/zmbench.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir "$root/files"
(cd "$root/files" && seq -f 'File%05g.txt' 0 19999 | xargs touch)
"$(dirname "$0")/../../scripts/wine-run.sh" "$bin/zmfiles_bench.exe" "Z:${root//\//\\}"
