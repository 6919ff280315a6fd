#!/usr/bin/env bash
# mimalloc_peer.sh OUT_DLL WORK_DIR -- the mimalloc peer of bench/heap: fetches Debian's source
# package of mimalloc once into WORK_DIR and builds it for the target as a DLL whose malloc, free
# and realloc exports are mimalloc's (mapped by the .def: a DLL that defines functions named
# malloc itself would recurse into them at load). Only the benchmark needs it.
set -euo pipefail
out=$1 work=$2
mkdir -p "$work"
src=$work/mimalloc
if [ ! -f "$src/src/static.c" ]; then
  echo "[bench] fetching mimalloc's source package"
  bash "$(dirname "$0")/../../scripts/fetch-source.sh" mimalloc "$src"
fi
[ -f "$src/src/static.c" ] || { echo "[bench] no src/static.c in $src" >&2; exit 1; }
[ "$out" -nt "$src/src/static.c" ] && exit 0
cat >"$work/shim.c" <<'C'
#include <stddef.h>
void* mi_malloc(size_t size);
void mi_free(void* block);
void* mi_realloc(void* block, size_t size);
void* shim_malloc(size_t size) { return mi_malloc(size); }
void shim_free(void* block) { mi_free(block); }
void* shim_realloc(void* block, size_t size) { return mi_realloc(block, size); }
C
cat >"$work/shim.def" <<'DEF'
LIBRARY mimalloc_peer.dll
EXPORTS
  malloc=shim_malloc
  free=shim_free
  realloc=shim_realloc
DEF
echo "[bench] building the mimalloc peer"
i686-w64-mingw32-gcc-win32 -O2 -DNDEBUG -w -shared -static -static-libgcc -I"$src/include" \
    "$src/src/static.c" "$work/shim.c" "$work/shim.def" -lpsapi -ladvapi32 -lbcrypt -o "$out"
