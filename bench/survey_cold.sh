#!/usr/bin/env bash
# Times the survey with a cold cache, by walker count: before every run the page, folder and
# inode caches are dropped, so each run reads the tree from the disk. Beside it, a plain
# 8-walker getdents+fstatat loop (the floor) and `du -s --apparent-size`.
#
#   sudo bench/survey_cold.sh [DIR]
#
# Needs root (it writes /proc/sys/vm/drop_caches). The runs take turns, one of each a round,
# and the medians are printed, so a disk or machine that slows down weighs on all alike.
# Without DIR, the synthetic tree of bench/survey_vs_du.sh is used (made once in $TMPDIR).
# Environment: PRESET (default "default"), BUILD_DIR (default build/$PRESET), FILES (200000),
# FOLDERS (5000), RUNS (7 rounds), WALKERS (the counts to time, default "1 2 4 8 16 32").
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${PRESET:-default}
build=${BUILD_DIR:-$root/build/$preset}
files=${FILES:-200000}
folders=${FOLDERS:-5000}
runs=${RUNS:-7}
walkers=${WALKERS:-1 2 4 8 16 32}
survey=$build/bench/bench_survey_folder
plain=$build/bench/bench_plain_walk
maker=$build/bench/bench_make_tree

if [ ! -w /proc/sys/vm/drop_caches ]; then
  echo "survey_cold: run as root: the caches are dropped before every run" >&2
  exit 1
fi
if [ ! -x "$survey" ] || [ ! -x "$plain" ] || [ ! -x "$maker" ]; then
  if [ -z "${BUILD_DIR:-}" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  cmake --build "$build" --target bench_survey_folder bench_plain_walk bench_make_tree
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
[ -d "$dir" ] || { echo "survey_cold: not a folder: $dir" >&2; exit 1; }

names=()
for n in $walkers; do names+=("survey-$n"); done
names+=(plain-8 du)
run() {
  case $1 in
    survey-*) "$survey" "$dir" --threads "${1#survey-}" ;;
    plain-8) "$plain" "$dir" --threads 8 ;;
    du) du -s --apparent-size "$dir" ;;
  esac
}

times=$(mktemp)
trap 'rm -f "$times"' EXIT
TIMEFORMAT='%3R'
for ((round = 1; round <= runs; round++)); do
  for name in "${names[@]}"; do
    sync
    echo 3 >/proc/sys/vm/drop_caches
    measured=$( { time run "$name" >/dev/null 2>&1; } 2>&1 )
    echo "$name $measured" >>"$times"
  done
done

read -r load _ </proc/loadavg
echo "cold cache, medians of $runs rounds, load average $load on $(nproc) cores:"
printf '%-10s %8s %8s %8s\n' walkers median min max
for name in "${names[@]}"; do
  awk -v name="$name" '$1 == name { print $2 * 1000 }' "$times" | sort -g |
    awk -v name="${name#survey-}" '{ v[NR] = $1 }
      END { printf "%-10s %5.0f ms %5.0f ms %5.0f ms\n", name,
            (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'
done
