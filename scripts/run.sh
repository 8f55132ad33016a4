#!/usr/bin/env bash
# Installs what is missing, builds and starts discsplit (the window; it needs a display, for
# instance `xvfb-run -a bash scripts/run.sh`). DISCSPLIT_BUILD_DIR picks another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${DISCSPLIT_BUILD_DIR:-build/default}
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target discsplit
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "discsplit: no display to show the window on (DISPLAY is not set)." >&2
  echo "Run it on a desktop, or under a virtual one: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec "$build/window/discsplit"
