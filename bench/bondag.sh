#!/usr/bin/env bash
# Times whole BONDAG runs (experiment and covariance file read, every distance
# and angle listed and written to the publication file) on made-up phases:
# zig-zag chains in P 21/c and random atoms in F d -3 m, DMAX 2.0, DAGL 1.6,
# every coordinate refined. Targets: 2,000 atoms in P 21/c under 0.5 s,
# 5,000 atoms in F d -3 m under 3 s; the time grows with the lines written.
# Elapsed and CPU time are both shown: on a shared machine the CPU time is the
# figure that does not depend on the other load.
# BONDAG_OPTIONS adds options to every run (the torsion and hydrogen-bond
# sections: BONDAG_OPTIONS="-t -b"); BONDAG_BINARY runs another build of it.
# Usage: bench/bondag.sh [ATOMS ...]   (default 500 1000 2000 5000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${BONDAG_BINARY:-$top/build/bin/bondag}
if [ -z "${BONDAG_BINARY:-}" ]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$top/build" -j2 --target bondag >/dev/null
fi
read -r -a options <<< "${BONDAG_OPTIONS:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(500 1000 2000 5000)
TIMEFORMAT='%R %U %S'
for kind in p21c fd3m; do
  for atoms in "${sizes[@]}"; do
    name=B${kind^^}$atoms
    python3 "$top/bench/bondag_fixture.py" "$work" "$name" "$kind" "$atoms"
    read -r elapsed user system < <({ time (cd "$work" && "$binary" "${options[@]}" "$name" </dev/null \
      >/dev/null 2>"$name.err"); } 2>&1) || { cat "$work/$name.err"; exit 1; }
    distances=$(grep -c '^. 1 0' "$work/$name.BONDAG" || true)
    angles=$(grep -c '^. 1 1' "$work/$name.BONDAG" || true)
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
    printf ' %-5s %5d atoms %7d distances %7d angles  %6.3f s elapsed  %6.3f s CPU  (%5.1f us CPU per line)\n' \
      "$kind" "$atoms" "$distances" "$angles" "$elapsed" "$cpu" \
      "$(awk -v c="$cpu" -v n="$((distances + angles))" 'BEGIN { print c * 1000000 / n }')"
  done
done
