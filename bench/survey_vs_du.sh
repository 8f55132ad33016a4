#!/usr/bin/env bash
# Times `discsplit-cli list DIR --tsv` against `du -s --apparent-size DIR` and
# `gdu -n -p -s -a DIR` on the same tree with a warm cache, and prints how many times each
# peer's time the listing takes. Targets: at most 1/2 of du's time and 1/3 of gdu's.
# Before timing, checks that the listing counts every file: the sum of its sizes must equal the
# sum of ceil(size / 2048) over every file that find sees.
#
#   bench/survey_vs_du.sh [DIR]
#
# The three programs take turns, one run each a round, and the medians are compared: the load
# of a shared machine then weighs on all three alike. Both wall time (what the user waits for)
# and processor time (user + system, steadier on a busy machine) are printed.
#
# Without DIR, a synthetic tree is made once in $TMPDIR (or /tmp) and kept for later runs.
# Environment: PRESET (default "default"), BUILD_DIR (default build/$PRESET), FILES (200000),
# FOLDERS (5000), RUNS (15 rounds), WARMUP (2 rounds, not counted).
# Exit status: 0 when both targets are met, 3 when one is missed, 1 on any other failure.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${PRESET:-default}
build=${BUILD_DIR:-$root/build/$preset}
files=${FILES:-200000}
folders=${FOLDERS:-5000}
runs=${RUNS:-15}
warmup=${WARMUP:-2}
cli=$build/cli/discsplit-cli
maker=$build/bench/bench_make_tree

for tool in du gdu find awk sort; do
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

# Another session busy on the cores gets its share first: the walk then runs on about one core
# while du, on one core anyway, loses little. The ratios mean most on a quiet machine.
read -r load _ </proc/loadavg
echo "Load average before timing: $load on $(nproc) cores" >&2

names=(discsplit-cli du gdu)
run() {
  case $1 in
    0) "$cli" list "$dir" --tsv ;;
    1) du -s --apparent-size "$dir" ;;
    2) gdu -n -p -s -a "$dir" ;;
  esac
}

times=$(mktemp)
trap 'rm -f "$times"' EXIT

# One line a run: program, wall seconds, user seconds, system seconds.
TIMEFORMAT='%3R %3U %3S'
for ((round = 1 - warmup; round <= runs; round++)); do
  for i in "${!names[@]}"; do
    # The command's own output goes nowhere; only the measurement comes out of the braces.
    measured=$( { time run "$i" >/dev/null 2>&1; } 2>&1 )
    if [ "$round" -ge 1 ]; then
      echo "${names[$i]} $measured" >>"$times"
    fi
  done
done

median() {  # program, column (2 wall, 5 processor)
  awk -v name="$1" -v column="$2" '$1 == name { print (column == 5 ? $3 + $4 : $column) }' "$times" |
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

cli_wall=$(median discsplit-cli 2)
du_wall=$(median du 2)
gdu_wall=$(median gdu 2)
cli_cpu=$(median discsplit-cli 5)
du_cpu=$(median du 5)
gdu_cpu=$(median gdu 5)

awk -v cli="$cli_wall" -v du="$du_wall" -v gdu="$gdu_wall" \
    -v cliCpu="$cli_cpu" -v duCpu="$du_cpu" -v gduCpu="$gdu_cpu" -v runs="$runs" '
  function verdict(ratio, target) { return ratio <= target ? "met" : "MISSED" }
  BEGIN {
    printf "medians of %d rounds, wall time: discsplit-cli list %.0f ms, du -s --apparent-size %.0f ms, gdu -n -p -s -a %.0f ms\n",
      runs, cli * 1000, du * 1000, gdu * 1000
    printf "discsplit-cli / du:  %.2f (target <= 0.50, %s)\n", cli / du, verdict(cli / du, 0.5)
    printf "discsplit-cli / gdu: %.2f (target <= 0.33, %s)\n", cli / gdu, verdict(cli / gdu, 1 / 3)
    printf "processor time: %.0f ms against du %.0f ms (%.2f) and gdu %.0f ms (%.2f)\n",
      cliCpu * 1000, duCpu * 1000, cliCpu / duCpu, gduCpu * 1000, cliCpu / gduCpu
    exit (cli / du <= 0.5 && cli / gdu <= 1 / 3) ? 0 : 3
  }'
