#!/usr/bin/env bash
# wine-prefix.sh create|start|stop PREFIX -- create the project-local Wine prefix on first use
# (create), and for a test run (start) keep one persistent wineserver, so that each Wine process
# starts in well under a second.
set -euo pipefail
action=$1 prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all
# A prefix is ready once wineboot -i has returned: the stamp says so at once, while a running
# wineserver may write system.reg only later.
create_prefix() {
  if [ ! -f "$prefix/.kit-ready" ] && [ ! -f "$prefix/system.reg" ]; then
    echo "[wine] creating the prefix $prefix (first start takes a few seconds)"
    mkdir -p "$prefix"
    # No display and no Mono/Gecko: Wine then offers no installer dialog that would wait forever.
    env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1 || true
    touch "$prefix/.kit-ready"
  fi
}
case $action in
  create) create_prefix ;;
  start)
    create_prefix
    # Detached from the test runner: ctest waits for every holder of its output pipe.
    wineserver -p </dev/null >/dev/null 2>&1 || true   # already running: Wine reuses it
    # Boot the prefix services now, detached too, rather than inside the first test.
    wine wineboot </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k || true
    ;;
  *) echo "usage: $0 create|start|stop PREFIX" >&2; exit 2 ;;
esac
