#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix is made on first use (under a lock, since tests run in parallel); Wine's own debug
# output is silenced, carriage returns are taken off the output so text compares as on Linux
# (standard error comes out on standard output), and the run is bounded by
# DISCSPLIT_WINE_TIMEOUT seconds (default 300).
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
wineserver -p60 >/dev/null 2>&1 || true

# Through a file, not a pipe: the helper processes Wine starts with a session inherit the
# program's output handles and would hold a pipe open long after the program ended.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
timeout "$limit" wine "$@" >"$output" 2>&1 </dev/null || status=$?
tr -d '\r' <"$output"
exit "$status"
