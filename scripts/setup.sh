#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing discsplit need; does nothing
# when every one is there already.
set -euo pipefail

packages=(
  # build
  g++ clang cmake ninja-build pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine gdu
  # disc images: the tests compare the image accounting with xorriso itself
  xorriso
  # the window
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # seeing the window: a display, a CJK font, screenshots, clicks
  xvfb xauth xdotool imagemagick fonts-wqy-microhei
  # the Windows cross build, its tests under Wine, the locales Wine takes its code pages from
  g++-mingw-w64-x86-64-posix googletest wine wine64 locales
  # the Windows window under Wine: the Marlett glyphs of the frame Wine draws
  fonts-wine
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
