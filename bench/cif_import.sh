#!/usr/bin/env bash
# expmaint import-cif of a CIF with 1,500 atoms, every coordinate with an
# s.u., in P 21/c (target: under 0.2 s). The CIF is made here: atoms on a
# jittered grid, anisotropic U for every other atom.
# Usage: bench/cif_import.sh [path to expmaint]  (default build/bin/expmaint)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/bin/expmaint}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN {
  srand(1500)
  print "data_bench"
  print "_cell_length_a 40.123(4)"; print "_cell_length_b 41.456(5)"; print "_cell_length_c 42.789(6)"
  print "_cell_angle_alpha 90"; print "_cell_angle_beta 101.23(1)"; print "_cell_angle_gamma 90"
  print "_symmetry_space_group_name_H-M \x27P 1 21/c 1\x27"
  print "loop_"; print "_symmetry_equiv_pos_as_xyz"
  print "x,y,z"; print "-x,y+1/2,-z+1/2"; print "-x,-y,-z"; print "x,-y+1/2,z+1/2"
  print "loop_"
  print "_atom_site_label"; print "_atom_site_type_symbol"; print "_atom_site_fract_x"; print "_atom_site_fract_y"
  print "_atom_site_fract_z"; print "_atom_site_U_iso_or_equiv"; print "_atom_site_occupancy"
  split("C N O S", types, " ")
  for (n = 1; n <= 1500; ++n) {
    i = (n - 1) % 12; j = int((n - 1) / 12) % 12; k = int((n - 1) / 144)
    printf "%s%d %s %.5f(%d) %.5f(%d) %.5f(%d) 0.0%d(%d) 1\n", types[n % 4 + 1], n, types[n % 4 + 1],
      (i + 0.3 * rand()) / 12, 1 + int(9 * rand()), (j + 0.3 * rand()) / 24, 1 + int(9 * rand()),
      (k + 0.3 * rand()) / 22, 1 + int(9 * rand()), 10 + int(80 * rand()), 1 + int(9 * rand())
  }
  print "loop_"
  print "_atom_site_aniso_label"
  print "_atom_site_aniso_U_11"; print "_atom_site_aniso_U_22"; print "_atom_site_aniso_U_33"
  print "_atom_site_aniso_U_12"; print "_atom_site_aniso_U_13"; print "_atom_site_aniso_U_23"
  for (n = 2; n <= 1500; n += 2)
    printf "%s%d 0.021(2) 0.023(2) 0.025(3) 0.001(2) 0.004(2) -0.002(2)\n", types[n % 4 + 1], n
}' /dev/null > "$work/bench.cif"
cd "$work"
best=
for run in 1 2 3; do
  rm -f BENCH.EXP BENCH.CMT
  start=$EPOCHREALTIME
  telk="$top" "$program" import-cif BENCH bench.cif > out.txt 2>&1
  end=$EPOCHREALTIME
  best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.3f", b }')
done
echo "expmaint import-cif, 1500 atoms with s.u.s: best of 3 runs $best s (target < 0.2 s)"
grep "Phase 1" out.txt
