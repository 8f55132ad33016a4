#!/usr/bin/env bash
# Installs the Debian packages discsplit needs for a purpose; does nothing when every one is
# there already.
#   setup.sh run      building and running both programs: the compiler, CMake, Qt, a CJK font
#   setup.sh package  the above, and what making the Debian package needs
#   setup.sh test     all of it, and what the tests, benchmarks, screenshots, the package checks
#                     and the Windows cross build under Wine need (the default); it also unpacks
#                     Debian's source of libisofs for the cross build (libisofs-source.sh)
set -euo pipefail

purpose=${1:-test}
run_packages=(
  # build
  g++ cmake ninja-build pkg-config
  # the window, its translations, Qt's own dialogs in Chinese, a font that has the Chinese captions
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev fonts-wqy-microhei
  # the icon's PNG sizes, drawn from its SVG at build time
  librsvg2-bin
  # the catalogue's checksums (SHA-256 from libcrypto)
  libssl-dev
  # disc images made in-process
  libisofs-dev
  # discs burned in-process, the image streamed to the drive
  libburn-dev
)
# the Debian package: dpkg-shlibdeps finds its dependencies
package_packages=(dpkg-dev fakeroot file)
test_packages=(
  clang
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine gdu
  # disc images: the tests compare the image accounting with xorriso itself
  xorriso
  # seeing the window: a display, screenshots, clicks
  xvfb xauth xdotool imagemagick
  # the catalogue's HTML index, drawn by a headless browser
  chromium
  # the package test: lintian, the validators of what it installs, bash completion
  lintian desktop-file-utils appstream bash-completion
  # the Windows cross build, its tests under Wine, the locales Wine takes its code pages from
  g++-mingw-w64-x86-64-posix googletest wine wine64 locales
  # libisofs for the cross build: its source is unpacked by dpkg-source (dpkg-dev, above)
  # the Windows window under Wine: the Marlett glyphs of the frame Wine draws
  fonts-wine
)
case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "setup.sh: unknown purpose '$purpose' (run, package or test)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Windows cross build compiles libisofs from Debian's source of the version Linux links.
if [ "$purpose" = test ]; then
  bash "$(dirname "$0")/libisofs-source.sh"
fi
