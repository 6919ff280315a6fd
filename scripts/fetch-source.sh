#!/usr/bin/env bash
# fetch-source.sh PACKAGE DIR -- unpack the Debian source package PACKAGE into DIR, replacing DIR
# (nothing of it is committed). Some mirrors lack the newest source upload: it falls back through
# the versions apt knows. Needs deb-src entries and fresh package lists (scripts/setup.sh).
set -euo pipefail
package=$1 dir=$2
fetch="$dir.fetch"
rm -rf "$fetch" && mkdir -p "$fetch"
(cd "$fetch" &&
  { apt-get source -qq "$package" >/dev/null 2>&1 ||
    for v in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -ru); do
      rm -rf ./* && apt-get source -qq "$package=$v" >/dev/null 2>&1 && break
    done; })
d=$(find "$fetch" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1)
[ -n "$d" ] || { echo "could not unpack $package's source package" >&2; exit 1; }
rm -rf "$dir" && mv "$d" "$dir" && rm -rf "$fetch"
