#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix is made on first use (under a lock, since tests run in parallel); Wine's own debug
# output is silenced, carriage returns are taken off standard output so text compares as on
# Linux, and the run is bounded by DISCSPLIT_WINE_TIMEOUT seconds (default 300).
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=${WINEPREFIX:-$prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and their installer would ask.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
limit=${DISCSPLIT_WINE_TIMEOUT:-300}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      timeout "$limit" wineboot -i >/dev/null 2>&1 || true
      timeout 60 wineserver -w || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# A server that outlives each program keeps Wine's start-up short for the next one.
wineserver -p 120 >/dev/null 2>&1 || true

timeout "$limit" wine "$@" | tr -d '\r'
