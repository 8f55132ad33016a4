#!/usr/bin/env bash
# The real start of the Windows window: discsplit.exe under Wine on the X display of the caller
# (a virtual one, from xvfb-run), its window found by its title, pictured, closed with Alt+F4,
# and the program must end with exit code 0. A Wine that cannot show the window fails here
# with the reason; it is never skipped.
#
#   window-start.sh BUILD_DIR LOCALE SCREENSHOT
#
# WINEPREFIX and the like come from the caller (scripts/test-windows.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
locale=$2
shot=$3
program="$build/window/discsplit.exe"
log="$build/window-start.log"

fail() {
  echo "FAIL [window start]: $*" >&2
  [ -s "$log" ] && { echo "--- what Wine said:" >&2; tail -n 30 "$log" >&2; }
  exit 1
}
[ -n "${DISPLAY:-}" ] || fail "no X display to show the window on (run under xvfb-run -a)"
[ -f "$program" ] || fail "$program was not built"
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
command -v import >/dev/null || fail "ImageMagick's import is missing (scripts/setup.sh installs it)"

export LC_ALL=$locale LANG=$locale
WINEDEBUG=-all timeout 120 wine "$program" >"$log" 2>&1 </dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Exactly the title, so no other window of that name-part is taken.
window=$(timeout 90 xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) ||
  true
[ -n "$window" ] || fail "no window titled Form1 appeared within 90 s"
sleep 2  # the first paint, fonts loaded
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window: ${WIDTH}x${HEIGHT} at $X,$Y" >&2
{ [ "$WIDTH" -ge 689 ] && [ "$HEIGHT" -ge 287 ]; } ||
  fail "the window is ${WIDTH}x${HEIGHT}, smaller than its client area of 689x287"
mkdir -p "$(dirname "$shot")"
import -window "$window" "$shot" || fail "the window could not be pictured"
colours=$(convert "$shot" -format '%k' info:)
[ "$colours" -ge 8 ] || fail "the picture has $colours colours: nothing was drawn"

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
status=0
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then fail "the window did not close on Alt+F4"; fi
wait "$pid" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "discsplit.exe ended with exit code $status"
echo "window start: shown, pictured in $shot, closed with exit code 0" >&2
