#!/usr/bin/env bash
# Installs what is missing, builds and starts discsplit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target discsplit-cli
exec build/default/cli/discsplit-cli "$@"
