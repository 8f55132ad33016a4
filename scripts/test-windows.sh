#!/usr/bin/env bash
# The Windows side: cross-builds every layer with MinGW-w64 (the window on the Win32 controls),
# runs the tests under Wine, then the end-to-end checks (tests/windows/end-to-end.sh, and
# tests/windows/images.sh for disc images) in a Western code page (1252) and in Simplified
# Chinese (936), and the window's real start (tests/windows/window-start.sh). Wine runs in a prefix of its own under the build, on a
# virtual X display: the window tests need one, and every Wine program of a session must see
# the same display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISCSPLIT_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/setup.sh)" >&2; exit 1; }
  DISCSPLIT_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
jobs=$(nproc)
build=build/windows

echo "=== windows build (MinGW-w64)" >&2
cmake --preset windows -DDISCSPLIT_WERROR=ON >/dev/null
cmake --build --preset windows -j "$jobs"

export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true' EXIT

# Wine takes its code pages from the locale; these two are made for it, beside the build.
export LOCPATH="$PWD/$build/locale"
for locale in en_US zh_CN; do
  if [ ! -d "$LOCPATH/$locale.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8" || [ -d "$LOCPATH/$locale.UTF-8" ]
  fi
done

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "=== making the Wine prefix" >&2
  if ! LC_ALL=en_US.UTF-8 timeout 300 wineboot -i >"$build/wineboot.log" 2>&1 </dev/null; then
    echo "wineboot could not make the Wine prefix; the end of what it said:" >&2
    tail -n 40 "$build/wineboot.log" >&2
    exit 1
  fi
  timeout 120 wineserver -w
fi

# The window under Wine: Wine draws its frame itself, since Xvfb has no window manager, and its
# caption buttons need the Marlett font (fonts-wine). Tahoma stays out of the prefix: Wine then
# draws the form's font with a system font that has the Chinese characters (WenQuanYi Micro
# Hei); Wine's Tahoma has none, and Wine does not link it to one that has.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp -f /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
LC_ALL=en_US.UTF-8 timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' \
  /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
timeout 120 wineserver -w

# One Wine session for the whole run, started with nowhere to write: its helper processes keep
# the output handles of whatever started them.
timeout 30 wineserver -p600 >/dev/null 2>&1 || true
LC_ALL=en_US.UTF-8 timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null || true

echo "=== windows tests under Wine, code page 1252" >&2
LC_ALL=en_US.UTF-8 DISCSPLIT_EXPECT_ACP=1252 ctest --preset windows -j "$jobs"

# The tests that depend on the code page, once more in 936.
echo "=== windows tests under Wine, code page 936" >&2
for tests in platform/tests/discsplit_platform_tests survey/tests/discsplit_survey_tests \
  window/win32/tests/discsplit_win32_window_tests; do
  LC_ALL=zh_CN.UTF-8 DISCSPLIT_EXPECT_ACP=936 \
    tests/windows/wine-run.sh "$WINEPREFIX" "$build/$tests.exe" --gtest_brief=1
done
# The batch files' messages, in Chinese in a code page that has it.
LC_ALL=zh_CN.UTF-8 DISCSPLIT_EXPECT_ACP=936 DISCSPLIT_LANG=zh \
  tests/windows/wine-run.sh "$WINEPREFIX" "$build/planning/tests/discsplit_planning_tests.exe" \
  --gtest_brief=1 --gtest_filter='BatchScriptRun.*:ScriptLanguage.*:ComputeDiscPlan.*'

echo "=== windows end to end" >&2
bash tests/windows/end-to-end.sh "$build" en_US.UTF-8 1252 437
bash tests/windows/end-to-end.sh "$build" zh_CN.UTF-8 936 936

echo "=== windows disc images, read back here" >&2
bash tests/windows/images.sh "$build" en_US.UTF-8 1252
bash tests/windows/images.sh "$build" zh_CN.UTF-8 936

echo "=== windows window start" >&2
bash tests/windows/window-start.sh "$build" zh_CN.UTF-8 "$build/screenshot-windows.png"

echo "=== windows zip" >&2
bash tests/windows/package.sh "$build"
