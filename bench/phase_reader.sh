#!/usr/bin/env bash
# Times the phase reader on a phase of 5,000 compact atoms with every atom
# parameter named in the covariance list (target: under 0.1 s), and on a
# two-record phase of 999 atoms. The driver makes its input in a scratch
# directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j2 --target phase_reader_bench >/dev/null
"$top/build/bin/phase_reader_bench" "${1:-5000}" "${2:-999}"
