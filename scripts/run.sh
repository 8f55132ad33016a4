#!/usr/bin/env bash
# Installs what building needs (no test tools, no Wine), builds both programs into
# build/run/bin/ (discsplit, the window; discsplit-cli, the command line) and starts the window.
# It needs a display, for instance `xvfb-run -a bash scripts/run.sh`. DISCSPLIT_BUILD_DIR picks
# another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
build=${DISCSPLIT_BUILD_DIR:-build/run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DDISCSPLIT_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target discsplit discsplit-cli
# Both programs in one folder.
mkdir -p "$build/bin"
ln -sf ../window/discsplit ../cli/discsplit-cli "$build/bin/"
echo "Built $build/bin/discsplit (the window) and $build/bin/discsplit-cli (the command line)." >&2
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "discsplit: no display to show the window on (DISPLAY is not set)." >&2
  echo "Run it on a desktop, or under a virtual one: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec "$build/bin/discsplit"
