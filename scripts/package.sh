#!/usr/bin/env bash
# Installs what building and packaging need, builds the release programs with everything they
# install, and makes the Debian package build/run/discsplit_<version>_amd64.deb. Install it with
#   sudo apt-get install ./build/run/discsplit_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
build=${DISCSPLIT_BUILD_DIR:-build/run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DDISCSPLIT_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
