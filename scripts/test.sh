#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the default build and the
# address+undefined sanitizer build, warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test

jobs=$(nproc)
for preset in default asan; do
  echo "=== $preset build" >&2
  cmake --preset "$preset" -DDISCSPLIT_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The Windows side: a MinGW-w64 cross build, its tests and the batch script run under Wine.
bash scripts/test-windows.sh
