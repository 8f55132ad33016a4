#!/usr/bin/env bash
# Times `discsplit-cli list DIR --tsv` against `du -s --apparent-size DIR` on the same tree with a
# warm cache, and prints how many times du's time the listing takes (the target: 1.00 or less).
# Before timing, checks that the listing counts every file: the sum of its sizes must equal the
# sum of ceil(size / 2048) over every file that find sees.
#
#   bench/survey_vs_du.sh [DIR]
#
# Without DIR, a synthetic tree is made once in $TMPDIR (or /tmp) and kept for later runs.
# Environment: PRESET (default "default"), BUILD_DIR (default build/$PRESET), FILES (200000),
# FOLDERS (5000), RUNS (10).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${PRESET:-default}
build=${BUILD_DIR:-$root/build/$preset}
files=${FILES:-200000}
folders=${FOLDERS:-5000}
runs=${RUNS:-10}
cli=$build/cli/discsplit-cli
maker=$build/bench/bench_make_tree

for tool in hyperfine du find awk; do
  command -v "$tool" >/dev/null || { echo "survey_vs_du: $tool is missing (bash scripts/setup.sh)" >&2; exit 1; }
done

if [ ! -x "$cli" ] || { [ $# -eq 0 ] && [ ! -x "$maker" ]; }; then
  if [ -z "${BUILD_DIR:-}" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  cmake --build "$build" --target discsplit-cli bench_make_tree
fi

if [ $# -ge 1 ]; then
  dir=$1
else
  dir=${TMPDIR:-/tmp}/discsplit-bench-$files-$folders
  if [ ! -d "$dir" ]; then
    echo "Making $files files in $folders folders under $dir" >&2
    "$maker" "$dir" --files "$files" --folders "$folders" >&2
  fi
fi
[ -d "$dir" ] || { echo "survey_vs_du: not a folder: $dir" >&2; exit 1; }

# Every file counted: the listing's KB are two a block.
listed_kb=$("$cli" list "$dir" --tsv | awk -F'\t' '{ kb += $3 } END { printf "%.0f", kb }')
expected_blocks=$(find "$dir" -type f -printf '%s\n' |
  awk '{ blocks += int(($1 + 2047) / 2048) } END { printf "%.0f", blocks }')
if [ "$listed_kb" != "$((expected_blocks * 2))" ]; then
  echo "survey_vs_du: the listing counts $listed_kb KB, the files take $((expected_blocks * 2)) KB" >&2
  exit 1
fi
echo "Listing agrees with find: $expected_blocks blocks ($listed_kb KB)" >&2

results=$(mktemp)
trap 'rm -f "$results"' EXIT
hyperfine --warmup 3 --runs "$runs" -N --export-csv "$results" \
  -n discsplit-cli "$cli list $dir --tsv" \
  -n du "du -s --apparent-size $dir" >&2

# Wall time is what the user waits for; processor time (user + system) is steadier on a busy
# machine, so both ratios are printed.
awk -F, 'NR == 2 { cli = $2; cliCpu = $5 + $6 } NR == 3 { du = $2; duCpu = $5 + $6 }
  END {
    printf "discsplit-cli list: %.1f ms, du -s --apparent-size: %.1f ms, ratio %.2f (target <= 1.00)\n",
      cli * 1000, du * 1000, cli / du
    printf "processor time: %.1f ms against %.1f ms, ratio %.2f\n", cliCpu * 1000, duCpu * 1000,
      cliCpu / duCpu
  }' "$results"
