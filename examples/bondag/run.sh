#!/usr/bin/env bash
# BONDAG on three published structures (quartz, gypsum, pyrite; see README.md):
# every distance and angle with its standard uncertainty, from the cell
# uncertainties and the covariance file MINERALS.CMT. Then one distance and one
# angle are flagged "Y" in the publication file, as a user would, and a second
# run keeps both flags.
set -euo pipefail
bondag MINERALS
echo
echo "=== the listing file MINERALS.LST (first phase)"
awk '/The atom type radii/ { on = 1 } /Space group I 1 2\/c 1/ { exit } on' MINERALS.LST
echo
echo "=== flag the first Si1-O1 distance and the first O1-Si1-O1 angle, run again"
awk 'BEGIN { d = 0; a = 0 }
     /^N 1 0/ && !d && substr($0, 26, 10) == "    1    2" { $0 = "Y" substr($0, 2); d = 1 }
     /^N 1 1/ && !a { $0 = "Y" substr($0, 2); a = 1 }
     { print }' MINERALS.BONDAG > flagged && mv flagged MINERALS.BONDAG
bondag MINERALS > /dev/null 2>&1
echo "=== lines flagged for publication after the second run"
grep '^Y' MINERALS.BONDAG
echo
echo "=== the same values in MINERALS_geom.cif (bonds flagged yes)"
grep ' yes$' MINERALS_geom.cif
