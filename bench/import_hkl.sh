#!/usr/bin/env bash
# expmaint import-hkl of 1,000,000 reflections in SHELX HKLF 4, merged under
# the Laue group m m m into 68,920 unique reflections (each written about 14.5
# times, in random equivalent forms). Target: below 2 s.
# Usage: bench/import_hkl.sh [path to expmaint]  (default build/bin/expmaint)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/bin/expmaint}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
from pathlib import Path
out = Path(sys.argv[1])
def record(key, value=""):
    return (key + value.ljust(68) + "\r\n").encode("ascii")
experiment = [record("     VERSION", "    6     Fri Dec 11 05:00:00 2026"), record("      DESCR ", "  benchmark"),
              record(" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
              record("CRS1  SG SYM", "  P 21 21 21"), record("ZZZZZZZZZZZZ", "  Last EXP file record")]
(out / "BENCH.EXP").write_bytes(b"".join(experiment))
rng = random.Random(5)
lines = []
for n in range(1000000):
    h, k, l = rng.randint(0, 40), rng.randint(0, 40), rng.randint(0, 40)
    if h == k == l == 0:
        h = 1
    h, k, l = h * rng.choice((-1, 1)), k * rng.choice((-1, 1)), l * rng.choice((-1, 1))
    lines.append(f"{h:4d}{k:4d}{l:4d}{rng.uniform(-10, 9000):8.2f}{rng.uniform(0.5, 60):8.2f}\n")
(out / "bench.hkl").write_text("".join(lines) + "   0   0   0    0.00    0.00\n")
PY
cd "$work"
best=
for run in 1 2 3; do
  cp BENCH.EXP BENCH.keep
  start=$EPOCHREALTIME
  "$program" import-hkl BENCH bench.hkl < /dev/null > out.txt 2>&1
  end=$EPOCHREALTIME
  best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.3f", b }')
  mv BENCH.keep BENCH.EXP
  rm -f BENCH.S01 BENCH.O*
done
echo "expmaint import-hkl, 1000000 reflections merged: best of 3 runs $best s (target 2 s)"
cat out.txt
