#!/usr/bin/env bash
# Times whole BONDAG runs (experiment opened, phase read with its covariance
# file, every distance and angle listed and written to the publication file)
# on zig-zag chains in P 21/c and random atoms in F d -3 m, DMAX 2.0, DAGL 1.6,
# every coordinate refined; 500 to 5,000 atoms unless sizes are given.
# Targets: 2,000 atoms in P 21/c under 0.5 s, 5,000 in F d -3 m under 3 s,
# the time growing with the lines written.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j2 --target bondag >/dev/null
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(500 1000 2000 5000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/make_bondag_bench.py" "$work" "${sizes[@]}"
cd "$work"
for structure in CHAINS CUBIC; do
  for n in "${sizes[@]}"; do
    name=$structure$n
    # elapsed, user and system seconds (the machine may be shared: CPU time
    # is the figure that does not depend on the other load)
    TIMEFORMAT='%R %U %S'
    read -r elapsed user system < <({ time "$top/build/bin/bondag" "$name" > /dev/null 2>&1; } 2>&1)
    # kind in columns 4-5 of every line but the header and the end marker
    distances=$(awk 'NR > 1 && substr($0, 4, 2) == " 0"' "$name.BONDAG" | wc -l)
    angles=$(awk 'NR > 1 && substr($0, 4, 2) == " 1"' "$name.BONDAG" | wc -l)
    cpu=$(echo "$user + $system" | bc)
    printf ' %-6s %5d atoms %8d distances %8d angles %7.3f s elapsed %7.3f s CPU %6.2f us CPU per line\n' \
      "$structure" "$n" "$distances" "$angles" "$elapsed" "$cpu" \
      "$(echo "1000000 * $cpu / ($distances + $angles + 1)" | bc -l)"
  done
done
