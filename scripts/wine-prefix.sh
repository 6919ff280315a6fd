#!/usr/bin/env bash
# wine-prefix.sh create|start|stop PREFIX -- create the project-local Wine prefix on first use
# (create), and for a test run (start) keep one persistent wineserver, so that each Wine process
# starts in well under a second.
set -euo pipefail
action=$1 prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all
# A prefix is ready once wineboot -i has succeeded: the stamp says so at once, while a running
# wineserver may write system.reg only later. A failed boot leaves no stamp, so the next use boots
# the prefix again.
create_prefix() {
  [ ! -f "$prefix/.kit-ready" ] || return 0
  echo "[wine] creating the prefix $prefix (first start takes a few seconds)"
  mkdir -p "$prefix"
  local log="$prefix/wineboot.log"
  # No display and no Mono/Gecko: Wine then offers no installer dialog that would wait forever.
  if ! env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "[wine] wineboot could not create the prefix $prefix (log: $log)" >&2
    exit 1
  fi
  touch "$prefix/.kit-ready"
}
# Everything started here is detached from the caller's output: ctest waits for every holder of its
# output pipe.
start_server() {
  wineserver -p </dev/null >/dev/null 2>&1 && return 0
  # A server of the prefix runs already. One that lingers after its last process (wineboot's, say)
  # ends within seconds: wait for it, then start the persistent one. One that stays is persistent
  # itself (another run's), and Wine uses it.
  timeout 10 wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 ||
    echo "[wine] using the wineserver that already runs for $prefix" >&2
}
case $action in
  create) create_prefix ;;
  start)
    create_prefix
    start_server
    # Boot the prefix services now rather than inside the first test.
    if ! wine wineboot </dev/null >/dev/null 2>&1; then
      echo "[wine] wineboot failed in the prefix $prefix" >&2
      exit 1
    fi
    ;;
  stop)
    # No server running means nothing to stop.
    wineserver -k 2>/dev/null || true
    ;;
  *) echo "usage: $0 create|start|stop PREFIX" >&2; exit 2 ;;
esac
