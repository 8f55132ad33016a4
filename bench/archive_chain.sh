#!/usr/bin/env bash
# An archive that grows, at scale: a generated folder of FILES files (1,000,000) archived once
# (its catalogue the first of the chain), then a few thousand files added, and a second round
# planned against the chain. Times, with a warm cache, medians of RUNS rounds:
#   - `plan DIR` (the plain plan of the whole folder) against `plan DIR --after CATALOGUES`
#     (the same folder set against the chain): the difference is what --after costs; both for
#     a Blu-ray with splitting (the plan the chain was made with) and for the classic `dvd`
#     plan, which alone keeps no tree of the folder;
#   - `find CATALOGUES PATTERN` over the folder of the chain's catalogues.
# Targets: --after adds at most 1 s; find answers well under a second.
#
#   bench/archive_chain.sh
#
# Environment: PRESET (default "default"), BUILD_DIR (default build/$PRESET), FILES (1000000),
# FOLDERS (20000), NEW (5000 files added for round two), RUNS (5), FORMAT (tsv or json), KEEP
# (set: keep the tree in $TMPDIR for later runs).
# Exit status: 0 when both targets are met, 3 when one is missed, 1 on any other failure.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${PRESET:-default}
build=${BUILD_DIR:-$root/build/$preset}
files=${FILES:-1000000}
folders=${FOLDERS:-20000}
new=${NEW:-5000}
runs=${RUNS:-5}
format=${FORMAT:-tsv}
cli=$build/cli/discsplit-cli
maker=$build/bench/bench_make_tree
for tool in "$cli" "$maker"; do
  [[ -x $tool ]] || { echo "archive_chain: build $tool first" >&2; exit 1; }
done

work=${TMPDIR:-/tmp}/discsplit-bench-archive-$files
tree=$work/tree
cats=$work/cats
if [[ ! -d $tree ]]; then
  mkdir -p "$work"
  # Many top-level folders, so that each fits a Blu-ray and the whole chain holds every file.
  "$maker" "$tree" --files "$files" --folders "$folders" --top 400 >/dev/null
fi
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
plan=(--medium bd128 --split-oversize)

rm -rf "$cats" "$tree/new-round"
mkdir -p "$cats" "$tree/new-round"
DISCSPLIT_LANG=en "$cli" catalog "$tree" "${plan[@]}" --out "$cats/round1.$format" >/dev/null
# Round two: new files in a new folder and in folders already archived.
for ((i = 0; i < new; ++i)); do
  if ((i % 2)); then : >"$tree/new-round/n$i.dat"; else : >"$tree/top$((i % 40))/n$i.dat"; fi
done 2>/dev/null || true
entries=$(wc -l <"$cats/round1.$format")

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ms() {  # runs "$@" once, prints its wall time in ms
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || [[ $? == 1 ]]  # find's 1 is "nothing found"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

loadBefore=$(cut -d' ' -f1-3 /proc/loadavg)
plain=() after=() classic=() classicAfter=() finds=()
for ((r = 0; r < runs + 1; ++r)); do
  p=$(ms "$cli" plan "$tree" "${plan[@]}" --tsv)
  a=$(ms "$cli" plan "$tree" "${plan[@]}" --tsv --after "$cats")
  c=$(ms "$cli" plan "$tree" --tsv)
  ca=$(ms "$cli" plan "$tree" --tsv --after "$cats")
  f=$(ms "$cli" find "$cats" "f4242*")
  ((r == 0)) && continue  # warm-up
  plain+=("$p") after+=("$a") classic+=("$c") classicAfter+=("$ca") finds+=("$f")
done
p=$(printf '%s\n' "${plain[@]}" | median)
a=$(printf '%s\n' "${after[@]}" | median)
c=$(printf '%s\n' "${classic[@]}" | median)
ca=$(printf '%s\n' "${classicAfter[@]}" | median)
f=$(printf '%s\n' "${finds[@]}" | median)
echo "files $files, catalogue $format of $entries lines, $new new files, medians of $runs runs"
# The machine's own load tells how far the figures can be trusted: both plans share its cores.
echo "load average before: $loadBefore; after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "plan ${plan[*]}:          $p ms"
echo "plan ${plan[*]} --after:  $a ms ($((a - p)) ms more; target at most 1000 ms more)"
echo "plan (dvd):               $c ms"
echo "plan (dvd) --after:       $ca ms ($((ca - c)) ms more; target at most 1000 ms more)"
echo "find:                     $f ms (target well under 1000 ms)"
status=0
((a - p <= 1000 && ca - c <= 1000)) || status=3
((f < 1000)) || status=3
exit $status
