#!/usr/bin/env bash
# Draws the sample HTML index in a headless browser and checks that the picture shows
# something: no blank page, and the many colours of text, bars and tables.
#   index_screenshot.sh SAMPLE_PROGRAM OUT_DIR
# Exit 77 (skipped) when no browser is installed here; under CI a missing browser fails.
set -euo pipefail
sample=$1
out=$2
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "chromium is missing (scripts/setup.sh test)" >&2
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
mkdir -p "$out"
"$sample" "$out/index.html"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
# --no-sandbox: CI runs as root, where the browser's sandbox refuses to start.
timeout 120 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars \
  --user-data-dir="$profile" --window-size=1280,1720 --screenshot="$out/index.png" \
  "file://$out/index.html" >"$out/browser.log" 2>&1 || { cat "$out/browser.log" >&2; exit 1; }
[ -s "$out/index.png" ] || { echo "no screenshot written" >&2; cat "$out/browser.log" >&2; exit 1; }
deviation=$(identify -format '%[fx:standard_deviation]' "$out/index.png")
colours=$(identify -format '%k' "$out/index.png")
echo "standard deviation $deviation, $colours colours"
awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }' || { echo "the page is blank" >&2; exit 1; }
[ "$colours" -gt 200 ] || { echo "too few colours: $colours" >&2; exit 1; }
