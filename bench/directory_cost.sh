#!/usr/bin/env bash
# A run's cost against the number of other files in its directory: BONDAG on
# the example (three small structures, examples/bondag) in an empty directory
# and in one holding OTHERS other files (default 50,000), RUNS runs each
# (default 20); prints the median CPU time (user + system) and the system
# calls' share. The two medians should agree within the noise.
# Usage: bench/directory_cost.sh [OTHERS] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
others=${1:-50000}
runs=${2:-20}
cmake --build "$build" -j2 --target bondag >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# CPU seconds (user + system) of one run: RUNS runs timed together, for the
# clock's 10 ms resolution; the median of three such batches.
median_cpu() {  # directory
  for batch in 1 2 3; do
    (cd "$1" && /usr/bin/time -f '%U %S' -o "$work/time.out" bash -c \
      'for ((r = 0; r < $1; ++r)); do "$0" MINERALS </dev/null >/dev/null 2>&1; done' "$build/bin/bondag" "$runs")
    awk -v n="$runs" '{ printf "%.5f %.5f\n", ($1 + $2) / n, $2 / n }' "$work/time.out"
  done | sort -g | sed -n 2p
}
for case in empty crowded; do
  dir=$work/$case
  mkdir "$dir"
  cp "$top/examples/bondag/MINERALS.EXP" "$top/examples/bondag/MINERALS.CMT" "$dir/"
  if [ "$case" = crowded ]; then
    (cd "$dir" && seq -f 'other%06.0f.dat' 1 "$others" | xargs touch)
  fi
  read -r cpu system < <(median_cpu "$dir")
  printf ' %-8s %6d other files: CPU %7.4f s a run (system %7.4f s), median of 3 batches of %d runs\n' "$case" \
    "$([ "$case" = crowded ] && echo "$others" || echo 0)" "$cpu" "$system" "$runs"
done
