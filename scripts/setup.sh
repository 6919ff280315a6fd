#!/usr/bin/env bash
# setup.sh -- install what the kit's build and tests need, skipping whatever is already there.
# Idempotent; prints one progress line per step. Runs as root or through sudo.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

step() { printf '[setup] %s\n' "$*"; }

# Debian packages the build and the tests use; i386 ones carry their architecture.
packages=(
  g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686
  wine wine32:i386 googletest cmake g++ make
  xvfb xdotool imagemagick zip unzip dpkg-dev
  clang-14 libclang-rt-14-dev dash python3
  fp-compiler fp-utils fp-units-base fp-units-fcl
)

updated=0
apt_update() {
  if [ "$updated" -eq 0 ]; then
    step "refreshing the package lists"
    $SUDO apt-get update -qq >/dev/null
    updated=1
  fi
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  step "adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
  updated=0
fi

# The deb-src entries mirror the machine's own apt sources (deb822 and one-line forms), so no host
# is named here.
srcbase=/etc/apt/sources.list.d/dosxkit-src
if [ ! -f "$srcbase.sources" ] && [ ! -f "$srcbase.list" ]; then
  step "adding source entries derived from the existing apt sources"
  tmp822=$(mktemp) tmplist=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" >>"$tmp822"
    echo >>"$tmp822"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^deb\([ \t]\)/deb-src\1/p' "$f" >>"$tmplist"
  done
  [ -s "$tmp822" ] && $SUDO cp "$tmp822" "$srcbase.sources"
  [ -s "$tmplist" ] && $SUDO cp "$tmplist" "$srcbase.list"
  if [ ! -s "$tmp822" ] && [ ! -s "$tmplist" ]; then
    echo "[setup] no apt source entry found to derive a deb-src entry from" >&2
  fi
  rm -f "$tmp822" "$tmplist"
  updated=0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt_update
  step "installing ${missing[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  step "packages already installed"
fi

# fetch_source PACKAGE DIR: unpacks the Debian source package PACKAGE into DIR (fetch-source.sh).
fetch_source() {
  apt_update
  step "fetching $1's source package"
  bash "$here/scripts/fetch-source.sh" "$1" "$2" || { echo "[setup] stopped" >&2; exit 1; }
}

# minizip ships inside zlib's Debian source package; the build compiles zlib and minizip from there.
if [ ! -f "$here/third_party/zlib-src/contrib/minizip/zip.c" ]; then
  fetch_source zlib "$here/third_party/zlib-src"
else
  step "minizip source present"
fi

# libdeflate, the whole-buffer deflate library of zip's and unzip's in-memory path, from its Debian
# source package; the build compiles it for the target from there.
if [ ! -f "$here/third_party/libdeflate-src/libdeflate.h" ]; then
  fetch_source libdeflate "$here/third_party/libdeflate-src"
else
  step "libdeflate source present"
fi

# A Free Pascal i386-win32 cross compiler, its win32 RTL and the packages a console program needs
# (Variants, fcl-base, the registry classes), built once from Debian's fpc source package with the
# host's Free Pascal into build/fpc/: bin/ppcross386 and units/<package>/. The test suite compiles
# its Pascal programs with it. Free Pascal's internal assembler and linker write the PE files.
fpc_dir="$here/build/fpc"
if [ ! -f "$fpc_dir/built" ]; then
  fpc_log="$fpc_dir/log"
  fpc_run() {   # fpc_run LOGNAME COMMAND...: run quietly, show the log's tail on failure
    "${@:2}" >"$fpc_log/$1.log" 2>&1 && return 0
    tail -n 20 "$fpc_log/$1.log" >&2
    echo "[setup] building Free Pascal failed at '$1' (full log: $fpc_log/$1.log)" >&2
    exit 1
  }
  rm -rf "$fpc_dir" && mkdir -p "$fpc_log"
  fetch_source fpc "$fpc_dir/source"
  src="$fpc_dir/source/fpcsrc"
  [ -d "$src" ] || { echo "[setup] Free Pascal's source package holds no fpcsrc folder" >&2; exit 1; }
  step "building the Free Pascal i386-win32 cross compiler"
  echo "'$(fpc -iV)'" >"$src/compiler/version.inc"   # Debian's packaging writes it; the source lacks it
  fpc_run fpcmake bash -c "cd '$src' && fpcmake -Tlinux,win32 &&
    (cd compiler && fpcmake -r -Tlinux,win32) && (cd rtl && fpcmake -r -Tlinux,win32)"
  fpc_run compiler make -C "$src" -j 8 compiler_cycle OS_TARGET=win32 CPU_TARGET=i386 CROSSINSTALL=1
  ppc="$src/compiler/ppcross386"
  step "building its win32 run-time library"
  fpc_run rtl make -C "$src" -j 8 rtl_all OS_TARGET=win32 CPU_TARGET=i386 FPC="$ppc"
  fpmkunit=$(find /usr/lib -path "*/fpc/$(fpc -iV)/units/*-linux/fpmkunit" -type d -print -quit)
  [ -n "$fpmkunit" ] || { echo "[setup] the host's Free Pascal has no fpmkunit units" >&2; exit 1; }
  for pkg in rtl-objpas fcl-base fcl-xml fcl-registry; do
    step "building the $pkg package for win32"
    (cd "$src/packages/$pkg" &&
      fpc_run "$pkg-fpmake" fpc -Fu"$fpmkunit" fpmake.pp &&
      fpc_run "$pkg" ./fpmake compile --os=win32 --cpu=i386 --compiler="$ppc" -n -T 8 \
        -o "-Fu$src/rtl/units/i386-win32" -UL "$src" -UG "$src/packages")
  done
  mkdir -p "$fpc_dir/bin" "$fpc_dir/units/rtl"
  cp "$ppc" "$fpc_dir/bin/"
  cp "$src"/rtl/units/i386-win32/* "$fpc_dir/units/rtl/"
  for pkg in rtl-objpas fcl-base fcl-xml fcl-registry; do
    mkdir -p "$fpc_dir/units/$pkg" && cp "$src/packages/$pkg/units/i386-win32/"* "$fpc_dir/units/$pkg/"
  done
  rm -rf "$fpc_dir/source"
  touch "$fpc_dir/built"
else
  step "Free Pascal cross compiler present"
fi
step "done"
