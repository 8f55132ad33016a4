#!/usr/bin/env bash
# Pictures of the window for docs/: builds discsplit's window, starts it under a virtual display
# on a sample folder (the dialogs answered through the toolkit's seams), and saves
#   docs/screenshot.png         the plan after 计算优化, the form at its stored size
#   docs/screenshot-listed.png  the listing after 选择目录
#   docs/screenshot-error.png   the error box of a click on 盘号 before any computation
#   docs/screenshot-progress.png  a survey of a larger folder in the middle of its walk
#   docs/screenshot-en.png, docs/screenshot-progress-en.png  the plan and the survey in English
#   docs/screenshot-summary.png   the plan panel opened: DVD+R, fewest discs, split
#   docs/screenshot-contents.png  what disc 1 holds, as a click on its bar shows it
#   docs/screenshot-archive.png   the panel planning only what a first round's discs do not hold
# DISCSPLIT_BUILD_DIR picks the build folder (default build/screenshot).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
build=${DISCSPLIT_BUILD_DIR:-build/screenshot}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DDISCSPLIT_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target discsplit-screenshot discsplit-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. scripts/sample-folder.sh
sample="$work/Media"
make_sample "$sample"
# A larger folder for the picture of a survey under way.
large="$work/Archive"
make_large_sample "$large"
# An archive's second round: the first one catalogued, then more files.
growing="$work/Growing"
make_growing_sample "$growing"
mkdir -p "$work/rounds"
"$build/cli/discsplit-cli" catalog "$growing" --out "$work/rounds/round1.tsv"
grow_sample "$growing"

mkdir -p "$work/shots" "$work/shots-en" docs
# Each run remembers nothing of the user's own use of the window, nor of the other run.
DISCSPLIT_LANG=zh XDG_CONFIG_HOME="$work/config-zh" xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/window/discsplit-screenshot" "$sample" "$work/plan.sh" "$work/shots" "$large" "$growing" \
  "$work/rounds"
# The same in English, for the pictures of the translation.
DISCSPLIT_LANG=en XDG_CONFIG_HOME="$work/config-en" xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/window/discsplit-screenshot" "$sample" "$work/plan-en.sh" "$work/shots-en" "$large"
cp "$work/shots-en/computed.png" docs/screenshot-en.png
cp "$work/shots-en/progress.png" docs/screenshot-progress-en.png
cp "$work/shots/computed.png" docs/screenshot.png
cp "$work/shots/listed.png" docs/screenshot-listed.png
cp "$work/shots/error.png" docs/screenshot-error.png
cp "$work/shots/progress.png" docs/screenshot-progress.png
cp "$work/shots/summary.png" docs/screenshot-summary.png
cp "$work/shots/contents.png" docs/screenshot-contents.png
cp "$work/shots/archive.png" docs/screenshot-archive.png
echo "Saved docs/screenshot.png, docs/screenshot-listed.png, docs/screenshot-error.png," \
  "docs/screenshot-progress.png, docs/screenshot-summary.png, docs/screenshot-contents.png," \
  "docs/screenshot-archive.png," \
  "and in English" \
  "docs/screenshot-en.png and docs/screenshot-progress-en.png. The script the window saved:" >&2
cat "$work/plan.sh"
