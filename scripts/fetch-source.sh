#!/usr/bin/env bash
# fetch-source.sh PACKAGE DIR -- unpack the Debian source package PACKAGE into DIR, replacing DIR
# (nothing of it is committed). Some mirrors lack the newest source upload: it falls back through
# the versions apt knows. Needs deb-src entries and fresh package lists (scripts/setup.sh).
set -euo pipefail
package=$1 dir=$2
fetch="$dir.fetch"
log="$dir.fetch.log"
rm -rf "$fetch" && mkdir -p "$fetch"
# Tries one version (or the newest, without one) in an empty folder; what a failed try leaves there
# is never taken for the source.
try_source() {
  rm -rf "${fetch:?}"/* && (cd "$fetch" && apt-get source -qq "$package${1:+=$1}") >>"$log" 2>&1
}
: >"$log"
fetched=0
if try_source; then
  fetched=1
else
  for v in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -ru); do
    if try_source "$v"; then fetched=1 && break; fi
  done
fi
d=$(find "$fetch" -maxdepth 1 -mindepth 1 -type d -name "$package-*" -print -quit)
if [ "$fetched" -ne 1 ] || [ -z "$d" ]; then
  tail -n 20 "$log" >&2
  echo "could not unpack $package's source package (log: $log)" >&2
  rm -rf "$fetch"
  exit 1
fi
rm -rf "$dir" && mv "$d" "$dir" && rm -rf "$fetch" "$log"
