#!/usr/bin/python3
"""Writes quartz.hkl (SHELX HKLF 4) for the "Your own data" example: F squared
of every reflection of quartz.cif to d = 0.8 A, computed by gemmi, with
sigma = 0.02 F**2 + 2, h and k from -7 to 7, l from 0 to 7 (so that merging
under the Laue group has equivalents to merge)."""
import gemmi

structure = gemmi.read_small_structure("quartz.cif")
calculator = gemmi.StructureFactorCalculatorX(structure.cell)
lines = []
for h in range(-7, 8):
    for k in range(-7, 8):
        for l in range(0, 8):
            if (h, k, l) == (0, 0, 0) or structure.cell.calculate_d([h, k, l]) < 0.8:
                continue
            intensity = abs(calculator.calculate_sf_from_small_structure(structure, [h, k, l])) ** 2
            lines.append(f"{h:4d}{k:4d}{l:4d}{intensity:8.2f}{0.02 * intensity + 2.0:8.2f}")
with open("quartz.hkl", "w") as out:
    out.write("\n".join(lines) + "\n   0   0   0    0.00    0.00\n")
