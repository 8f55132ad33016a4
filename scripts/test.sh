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
# The route most users take: plain CMake, its default generator and build type, as if the test
# tools were not installed. It must build with no warning, and a second build must do nothing.
echo "=== plain cmake build" >&2
plain=build/plain
cmake -S . -B "$plain" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
log="$plain/build.log"
cmake --build "$plain" -j "$jobs" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
if grep -E 'warning:|error:' "$log"; then
  echo "test.sh: the plain build printed warnings (see $log)" >&2
  exit 1
fi
cmake -S . -B "$plain" >/dev/null
if cmake --build "$plain" -j "$jobs" | grep -E 'Building|Linking'; then
  echo "test.sh: a second plain build, with nothing changed, built something again" >&2
  exit 1
fi
