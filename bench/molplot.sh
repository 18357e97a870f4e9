#!/usr/bin/env bash
# Times MOLPLOT drawing a made-up phase to PNG (the experiment read, the
# molecules completed, the picture painted and written): chains of carbon
# atoms with anisotropic displacements in P -1, imported from a CIF. Target:
# 200 atoms under 0.5 s. Elapsed and CPU time are both shown (the CPU time
# does not depend on the other load of a shared machine); best of 5 runs.
# Usage: bench/molplot.sh [ATOMS ...]   (default 200 1000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j2 --target molplot expmaint >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export telk="$top"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200 1000)
TIMEFORMAT='%R %U %S'
for atoms in "${sizes[@]}"; do
  name=MOL$atoms
  python3 "$top/bench/molplot_fixture.py" "$work/$name.cif" "$atoms"
  (cd "$work" && "$top/build/bin/expmaint" import-cif "$name" "$name.cif" >/dev/null)
  best_elapsed=999 best_cpu=999
  for run in 1 2 3 4 5; do
    read -r elapsed user system < <({ time (cd "$work" && "$top/build/bin/molplot" -o "$name.png" "$name" \
      >"$name.out" 2>&1); } 2>&1) || { cat "$work/$name.out"; exit 1; }
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
    best_elapsed=$(awk -v a="$best_elapsed" -v b="$elapsed" 'BEGIN { print (b < a) ? b : a }')
    best_cpu=$(awk -v a="$best_cpu" -v b="$cpu" 'BEGIN { print (b < a) ? b : a }')
  done
  printf ' %5d atoms in the asymmetric unit: %s; %6.3f s elapsed  %6.3f s CPU\n' \
    "$atoms" "$(sed 's/^ MOLPLOT: //' "$work/$name.out")" "$best_elapsed" "$best_cpu"
done
