#!/usr/bin/env bash
# What the space-group table adds to an RFLSUM run: 1,000,000 reflections of a
# cubic phase (all candidates of m -3 m) in eleven powder histograms, one
# table over all of them, timed without and with --space-groups.
# Usage: bench/rflsum_space_groups.sh [path to rflsum]  (default build/bin/rflsum)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/bin/rflsum}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$top/tools/make_reflection_data.py" bench-cubic "$work" 1000000
cd "$work"
best() {
  local best=
  for run in 1 2 3; do
    start=$EPOCHREALTIME
    "$program" "$@" CUBIC <<< "Y" > out.txt 2>&1
    end=$EPOCHREALTIME
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.3f", b }')
  done
  echo "$best"
}
plain=$(best)
table=$(best -g)
echo "rflsum, 1,000,000 reflections in 11 histograms: best of 3 runs $plain s, with --space-groups $table s"
awk -v p="$plain" -v t="$table" 'BEGIN { printf "the space-group table adds %.3f s\n", t - p }'
grep -c "^ *[0-9]\+ .*  [PIF] " out.txt | sed 's/^/classes listed: /'
