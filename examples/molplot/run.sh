#!/usr/bin/env bash
# MOLPLOT on the BONDAG example's gypsum (phase 2 of ../bondag/MINERALS.EXP):
# a framework, so the asymmetric unit is drawn with the atoms bonded to it,
# 50 % ellipsoids seen along the fragment's mean plane; then the same down the
# cell's a axis as EPS, and quartz (phase 1) as PDF. The PNG is the README's
# picture (pictures/ is copied to docs/ by tools/examples.sh).
set -euo pipefail
cp ../bondag/MINERALS.EXP .
mkdir -p pictures
molplot --phase 2 -o pictures/molplot_gypsum.png MINERALS
molplot --phase 2 --view a -o gypsum_a.eps MINERALS
molplot --phase 1 --probability 30 -o quartz.pdf MINERALS
echo
echo "=== the labels in gypsum_a.eps"
sed -n 's/^(\(.*\)) dup stringwidth.*/\1/p' gypsum_a.eps | tr '\n' ' '
echo
ls -l pictures/molplot_gypsum.png gypsum_a.eps quartz.pdf | awk '{ print $5, $9 }'
