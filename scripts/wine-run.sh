#!/usr/bin/env bash
# wine-run.sh -- run a Windows program under Wine with the kit's test settings: the prefix of the
# build tree (WINEPREFIX, set by the tests), no debug chatter, no Mono or Gecko installer prompts.
: "${WINEPREFIX:?must name the prefix of the build tree (build/cross/wineprefix); to run a tool yourself use: bash scripts/kit.sh zekmake|zekpatch|kickoff [ARGUMENT ...]}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
