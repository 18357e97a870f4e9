#!/bin/bash
# Geometry CIF of every space-group setting of the reference table, checked
# with gemmi: bonds and angles recomputed from the CIF, and every H-M name
# (with its :2, :H or :R) meaning the operations of the symop loop.
# Usage: geom_cif_settings.sh GEOM_CIF_SETTINGS REFERENCE_TABLE
set -u
program=$1
table=$2
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
if ! "$python" -c 'import gemmi' 2>/dev/null; then
  echo "python3-gemmi is not installed: skipped"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/telk_geom_cif_XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$program" "$table" "$scratch/settings_geom.cif" || exit 1
# Two settings the interpreter's rules place at another origin than the
# International Tables (the space-group reference test lists them): their
# names cannot say so, and the symop loop is the authority.
"$python" "$here/check_geom_cif.py" --names --allow-name 'P 21 n m' --allow-name 'A b a m:2' \
  "$scratch/settings_geom.cif"
