#!/usr/bin/env bash
# Re-makes data/atmdata.dat from the cctbx tables and checks that the
# committed file is the same. Skipped (77) without cctbx.
set -u
top=$1
/usr/bin/python3 -c "from cctbx.eltbx import xray_scattering" 2>/dev/null || { echo "cctbx missing"; exit 77; }
scratch=$(mktemp)
trap 'rm -f "$scratch"' EXIT
/usr/bin/python3 "$top/tools/make_atmdata.py" "$scratch" || exit 1
diff -q "$top/data/atmdata.dat" "$scratch"
