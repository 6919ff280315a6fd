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
  wine wine32:i386 libz-mingw-w64-dev googletest cmake g++ make
  xvfb xdotool imagemagick zip unzip dpkg-dev
  clang-14 libclang-rt-14-dev dash python3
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

# fetch_source PACKAGE DIR: unpacks the Debian source package PACKAGE into DIR (nothing of it is
# committed). Some mirrors lack the newest source upload; it falls back through the versions apt knows.
fetch_source() {
  local package=$1 dir=$2 fetch="$here/third_party/$1-fetch"
  apt_update
  step "fetching $package's source package"
  rm -rf "$fetch" && mkdir -p "$fetch"
  (cd "$fetch" &&
    { apt-get source -qq "$package" >/dev/null 2>&1 ||
      for v in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -ru); do
        rm -rf ./* && apt-get source -qq "$package=$v" >/dev/null 2>&1 && break
      done; })
  local d
  d=$(find "$fetch" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1)
  [ -n "$d" ] || { echo "[setup] could not unpack $package's source package" >&2; exit 1; }
  rm -rf "$dir" && mv "$d" "$dir" && rm -rf "$fetch"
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
step "done"
