#!/usr/bin/env python3
"""Writes a CIF of made-up molecules for the MOLPLOT benchmark.

  molplot_fixture.py FILE ATOMS

Zig-zag chains of 10 carbon atoms (1.54 A bonds, 112 degrees) with
anisotropic displacements, in P -1: every chain gets its inverted image, so
the picture holds twice the atoms of the asymmetric unit.
"""
import math
import random
import sys


def main():
    path, atoms = sys.argv[1], int(sys.argv[2])
    random.seed(1)
    chains = (atoms + 9) // 10
    across = math.ceil(math.sqrt(chains))
    cell = (16.0, 5.0 * across + 6.0, 5.0 * across + 6.0)
    lines = ["data_bench", f"_cell_length_a {cell[0]:.4f}", f"_cell_length_b {cell[1]:.4f}",
             f"_cell_length_c {cell[2]:.4f}", "_cell_angle_alpha 90", "_cell_angle_beta 90",
             "_cell_angle_gamma 90", "_symmetry_space_group_name_H-M 'P -1'",
             "loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z", "-x,-y,-z",
             "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
             "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
             "_atom_site_adp_type", "_atom_site_occupancy"]
    aniso = ["loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
             "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"]
    step_x, step_y = 1.54 * math.sin(math.radians(56)), 1.54 * math.cos(math.radians(56))
    n = 0
    for chain in range(chains):
        y0 = 3.0 + (chain % across) * 5.0
        z0 = 3.0 + (chain // across) * 5.0
        for k in range(10):
            if n == atoms:
                break
            n += 1
            x, y = 1.0 + k * step_x, y0 + (k % 2) * step_y
            u = [0.02 + 0.02 * random.random() for _ in range(3)]
            label = f"C{n}"
            lines.append(f"{label} C {x / cell[0]:.5f} {y / cell[1]:.5f} {z0 / cell[2]:.5f} "
                         f"{sum(u) / 3:.4f} Uani 1")
            aniso.append(f"{label} {u[0]:.4f} {u[1]:.4f} {u[2]:.4f} 0.002 -0.001 0.001")
    open(path, "w").write("\n".join(lines + aniso) + "\n")


if __name__ == "__main__":
    main()
