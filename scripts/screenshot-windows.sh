#!/usr/bin/env bash
# The pictures of the Windows window for docs/: cross-builds discsplit-screenshot.exe, runs it
# under Wine on a virtual display on the sample folder (the dialogs answered through the
# toolkit's seams, code page 936), and saves docs/screenshot-windows.png after 计算优化,
# docs/screenshot-windows-progress.png with a survey of a larger folder held in its middle, and
# the plan panel opened for a DVD+R, the fewest discs and splitting in Chinese
# (docs/screenshot-windows-panel.png) and in English (docs/screenshot-windows-panel-en.png).
# Run scripts/test-windows.sh once first: it makes the Wine prefix and its font settings.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISCSPLIT_UNDER_XVFB:-}" ]; then
  DISCSPLIT_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
build=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target discsplit-screenshot
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH="$PWD/$build/locale" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix: run scripts/test-windows.sh first" >&2; exit 1; }

work=$(mktemp -d)
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
. scripts/sample-folder.sh
make_sample "$work/Media"
plan=$(winepath -w "$work/plan.bat")

make_large_sample "$work/Archive"

# picture LANGUAGE PNG SAMPLE [--hold | --panel]: the window of one run of the tool, then Alt+F4.
picture() {
  local language=$1 png=$2 folder
  folder=$(winepath -w "$3")
  shift 3
  DISCSPLIT_LANG=$language timeout 120 wine "$build/window/discsplit-screenshot.exe" "$folder" "$plan" "$@" &
  local pid=$! window
  window=$(timeout 90 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
  # The panel's choices each plan again, the fewest discs with a search: time for them on a
  # busy machine.
  if [ "${1:-}" = --panel ]; then sleep 10; else sleep 3; fi
  import -window "$window" "$png"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  wait "$pid"
}
picture zh docs/screenshot-windows-progress.png "$work/Archive" --hold
picture zh docs/screenshot-windows.png "$work/Media"
picture zh docs/screenshot-windows-panel.png "$work/Media" --panel
picture en docs/screenshot-windows-panel-en.png "$work/Media" --panel
echo "Saved docs/screenshot-windows.png, docs/screenshot-windows-progress.png," \
  "docs/screenshot-windows-panel.png and docs/screenshot-windows-panel-en.png. The script the window saved:" >&2
iconv -f CP936 -t UTF-8 "$work/plan.bat"
