#!/usr/bin/env bash
# Pictures of the window for docs/: builds discsplit's window, starts it under a virtual display
# on a sample folder (the dialogs answered through the toolkit's seams), and saves
#   docs/screenshot.png         the plan after 计算优化
#   docs/screenshot-listed.png  the listing after 选择目录
#   docs/screenshot-error.png   the error box of a click on 盘号 before any computation
#   docs/screenshot-progress.png  a survey of a larger folder in the middle of its walk
#   docs/screenshot-summary.png   the plan panel of a taller window: DVD+R, fewest discs, split
# DISCSPLIT_BUILD_DIR picks the build folder (default build/screenshot).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${DISCSPLIT_BUILD_DIR:-build/screenshot}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DDISCSPLIT_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target discsplit-screenshot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample="$work/Media"
# Sparse files: real sizes, no room taken.
mkfile() { mkdir -p "$(dirname "$sample/$1")"; truncate -s "$2" "$sample/$1"; }
mkfile "电影 2019/正片.mkv" 3900000000
mkfile "电影 2019/花絮.mkv" 400000000
for i in 01 02 03 04 05 06 07 08; do mkfile "照片/2020/IMG_00$i.jpg" 4200000; done
mkfile "a.iso" 2500000000
mkfile "clip one.avi" 700000000
mkfile "100% done.mkv" 1200000000
mkfile "backup.tar" 4800000000
mkfile "说明.txt" 3000
mkfile "Music/album 1/track 01.flac" 30000000
mkfile "Music/album 1/track 02.flac" 28000000
mkdir -p "$sample/空目录"

# A larger folder for the picture of a survey under way: eight top-level folders of sparse files.
large="$work/Archive"
for top in "2018 旅行" "2019 旅行" "Music" "Photos" "Projects" "Videos" "备份" "文档"; do
  for sub in $(seq -w 1 12); do
    mkdir -p "$large/$top/$sub"
    (cd "$large/$top/$sub" && seq -f "file %04g.dat" 1 250 | tr '\n' '\0' | xargs -0 truncate -s 3500000)
  done
done

mkdir -p "$work/shots" docs
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/window/discsplit-screenshot" "$sample" "$work/plan.sh" "$work/shots" "$large"
cp "$work/shots/computed.png" docs/screenshot.png
cp "$work/shots/listed.png" docs/screenshot-listed.png
cp "$work/shots/error.png" docs/screenshot-error.png
cp "$work/shots/progress.png" docs/screenshot-progress.png
cp "$work/shots/summary.png" docs/screenshot-summary.png
echo "Saved docs/screenshot.png, docs/screenshot-listed.png, docs/screenshot-error.png and" \
  "docs/screenshot-progress.png. The script the window saved:" >&2
cat "$work/plan.sh"
