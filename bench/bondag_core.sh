#!/usr/bin/env bash
# Times the distance and angle core of BONDAG (images, index, distances,
# angles and their uncertainties; no output) on zig-zag chains in P 21/c and
# random atoms in F d -3 m, 500 to 5,000 atoms, DMAX 2.0, DAGL 1.6, every
# coordinate refined. Targets: 2,000 atoms in P 21/c well under 0.5 s,
# 5,000 atoms in F d -3 m under 3 s, time growing with the distances found.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j2 --target bondag_core_bench >/dev/null
"$top/build/bin/bondag_core_bench" "$@"
