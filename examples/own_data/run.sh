#!/usr/bin/env bash
# The README's "Your own data" commands, as a new user types them, on files
# shipped here: quartz.cif (a published structure), quartz.hkl (its F squared,
# written by make_quartz_hkl.py), ceo2.xy (a two-column profile with a header)
# and a symbol typed with subscript marks. No telk is needed: the programs
# find the atomic data file of the build.
set -euo pipefail
unset telk

echo "=== 1. A CIF to a bond table"
expmaint import-cif quartz quartz.cif --dmax 3.2 > /dev/null
bondag quartz > /dev/null 2>&1
sed -n '/_geom_bond_publ_flag/,/^$/p' quartz_geom.cif | head -n 5

echo
echo "=== 2. Reflections to the space group (phase 1 gives the cell and Laue class)"
expmaint import-hkl quartz quartz.hkl | grep -E 'read from|Merged'
rflsum -g quartz < /dev/null | sed -n '/Space groups allowed/,/Violated/p'

echo
echo "=== 2b. Reflections and a cell alone (no structure yet)"
printf 'Y\nquartz crystal\n' | expmaint new crystal > /dev/null
expmaint import-hkl crystal quartz.hkl --cell 4.9134 4.9134 5.4052 90 90 120 | grep -E 'best|Phase 1 made'
rflsum -g crystal < /dev/null | grep -E '^ +1 |Most likely'

echo
echo "=== 3. A profile to FXYE"
echo ceo2.xy | chicvt > /dev/null
head -n 3 ceo2.TLK | tr -d '\r'

echo
echo "=== 4. A symbol to its operators"
sgroup P2_1/c | head -n 12
