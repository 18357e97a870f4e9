#!/usr/bin/env bash
# Times the covariance file: 1,000,000 parameterCovariance calls on a banded
# file of 15,000 variables and 50,000 terms, B = 100 (target: under 0.2 s),
# and readCovarianceFile of a full matrix of 5,000 variables in both byte
# orders against a plain read of the same bytes (target: as fast). The driver
# makes its input in a scratch directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j2 --target covariance_bench >/dev/null
"$top/build/bin/covariance_bench" "${1:-15000}" "${2:-50000}" "${3:-100}" "${4:-1000000}" "${5:-5000}"
