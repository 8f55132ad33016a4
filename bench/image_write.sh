#!/usr/bin/env bash
# A ~4 GB disc image from a warm tree of real (non-zero, non-sparse) data: WriteDiscImage
# (discsplit_image_write) against `xorriso -as mkisofs -R -J -input-charset UTF-8 -o` on the
# same tree, each run three times in turn; prints a Markdown table of the best and median times.
# Run: bench/image_write.sh BUILD_DIR [SCRATCH]   (SCRATCH: /dev/shm/discsplit-image-bench; it
# needs room for the tree and one image, about 8.6 GB)
set -euo pipefail
build=${1:?usage: image_write.sh BUILD_DIR [SCRATCH]}
scratch=${2:-/dev/shm/discsplit-image-bench}
writer=$build/bench/discsplit_image_write
tree=$scratch/tree
image=$scratch/image.iso
runs=${RUNS:-3}

mkdir -p "$tree"
# 40 files of 100 MiB in 4 folders, and 2,000 small ones: random bytes, so no block is skipped.
if [ ! -f "$tree/.complete" ]; then
  for folder in 1 2 3 4; do
    mkdir -p "$tree/Album $folder/small"
    for file in $(seq 1 10); do
      head -c 104857600 /dev/urandom >"$tree/Album $folder/track $file.flac"
    done
    for file in $(seq 1 500); do
      head -c $((1000 + file * 37)) /dev/urandom >"$tree/Album $folder/small/note $file.txt"
    done
  done
  touch "$tree/.complete"
fi
rm -f "$tree/.complete.iso"
cat "$tree"/*/* >/dev/null 2>&1 || true  # warm

ours=()
theirs=()
for run in $(seq 1 $runs); do
  rm -f "$image"
  start=$(date +%s%N)
  "$writer" "$tree" "$image" >/dev/null
  ours+=($(( ($(date +%s%N) - start) / 1000000 )))
  size=$(stat -c %s "$image")
  rm -f "$image"
  start=$(date +%s%N)
  xorriso -as mkisofs -R -J -input-charset UTF-8 -o "$image" "$tree" 2>/dev/null
  theirs+=($(( ($(date +%s%N) - start) / 1000000 )))
  xsize=$(stat -c %s "$image")
  rm -f "$image"
done

stats() {  # best and median of the arguments, in milliseconds
  sorted=$(printf '%s\n' "$@" | sort -n)
  echo "$(echo "$sorted" | head -1) $(echo "$sorted" | sed -n "$(( ($# + 1) / 2 ))p")"
}
read -r ob om <<<"$(stats "${ours[@]}")"
read -r tb tm <<<"$(stats "${theirs[@]}")"
echo "Image of $(du -sh --apparent-size "$tree" | cut -f1) in $scratch ($(nproc) cores), $runs runs each"
echo
echo "| writer | image bytes | best s | median s | MB/s (median) |"
echo "|---|---:|---:|---:|---:|"
awk -v s="$size" -v b="$ob" -v m="$om" 'BEGIN { printf "| WriteDiscImage | %.0f | %.2f | %.2f | %.0f |\n", s, b / 1000, m / 1000, s / m / 1000 }'
awk -v s="$xsize" -v b="$tb" -v m="$tm" 'BEGIN { printf "| xorriso -as mkisofs -R -J | %.0f | %.2f | %.2f | %.0f |\n", s, b / 1000, m / 1000, s / m / 1000 }'
awk -v o="$om" -v t="$tm" 'BEGIN { printf "\nWriteDiscImage takes %.1f %% of xorriso\047s median time.\n", 100 * o / t }'
