#!/usr/bin/env python3
"""Writes a large experiment for the BONDAG benchmark: NAME.EXP and NAME.CMT.

  bondag_fixture.py DIRECTORY NAME p21c|fd3m ATOMS [CONTROL] [--cif]

CONTROL is the control record (default "DMAX 2.0 DAGL 1.6"); --cif also writes
NAME.cif, the same structure as a CIF, for other programs to read beside BONDAG.

p21c: zig-zag chains in P 21/c (20 atoms of 1.48 A bonds per chain along a,
      chains 4 A apart); fd3m: atoms at random in F d -3 m (192 images each),
      the cell grown with the atom count to keep 0.05 images per cubic angstrom.
Atoms are compact records; every coordinate is refined, one variable each, in a
banded covariance matrix (half-width 30) of the current cycle. Beyond 46,340
parameters the terms are indexed triples, as a 32-bit key cannot hold them.
"""
import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "bondag"))
from make_fixtures import Experiment, coordinate_names, framed  # noqa: E402

BAND = 30
CYCLE = 7
RUN_VALUE = 4321.0


def zig_zag_chains(atoms):
    chain_length = 20
    chains = (atoms + chain_length - 1) // chain_length
    across = math.ceil(math.sqrt(chains))
    edge = across * 4.0 / 0.19
    positions = []
    for chain in range(chains):
        y0 = 0.03 + (chain % across) * 4.0 / edge
        z0 = 0.03 + (chain // across) * 4.0 / edge
        for k in range(chain_length):
            if len(positions) < atoms:
                positions.append(((k + 0.5) / chain_length, y0 + (k % 2) * 0.8 / edge, z0))
    return "P 21/c", (chain_length * 1.25, edge, edge), positions


def random_cubic(atoms):
    edge = (192.0 * atoms / 0.05) ** (1.0 / 3.0)
    generator = random.Random(12345)
    positions = [(generator.random(), generator.random(), generator.random()) for _ in range(atoms)]
    return "F d -3 m", (edge, edge, edge), positions


def banded_covariance(path, names):
    n = len(names)
    first = struct.pack("<ii", CYCLE, n) + b"".join(name.ljust(8)[:8].encode() for name in names)
    first += struct.pack("<i", n) + b"".join(f"V{v + 1:<7d}".encode() for v in range(n))
    first += struct.pack("<f", RUN_VALUE)
    row = [1.0e-9] * BAND + [1.0e-7]  # columns m - B .. m of row m
    elements = []
    for m in range(n):
        elements.extend(0.0 if m - BAND + k < 0 else value for k, value in enumerate(row))
    second = struct.pack("<ii", len(elements), BAND) + struct.pack(f"<{len(elements)}f", *elements)
    if n * 46340 + n < 2 ** 31:
        third = struct.pack("<i", n) + b"".join(struct.pack("<if", (v + 1) * 46340 + v + 1, 1.0) for v in range(n))
    else:
        third = struct.pack("<i", n) + b"".join(struct.pack("<iif", v + 1, v + 1, 1.0) for v in range(n))
    with open(path, "wb") as out:
        out.write(framed(first) + framed(second) + framed(third))


def write_cif(path, symbol, lengths, positions):
    lines = ["data_bench", f"_cell_length_a {lengths[0]:.5f}", f"_cell_length_b {lengths[1]:.5f}",
             f"_cell_length_c {lengths[2]:.5f}", "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
             f"_symmetry_space_group_name_H-M '{symbol}'", "loop_", "_atom_site_label", "_atom_site_type_symbol",
             "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"]
    lines += [f"C{n} C {x:.6f} {y:.6f} {z:.6f}" for n, (x, y, z) in enumerate(positions, 1)]
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    arguments = [a for a in sys.argv[1:] if a != "--cif"]
    directory, name, kind, atoms = arguments[0], arguments[1], arguments[2], int(arguments[3])
    control = arguments[4] if len(arguments) > 4 else "DMAX 2.0 DAGL 1.6"
    symbol, lengths, positions = (zig_zag_chains if kind == "p21c" else random_cubic)(atoms)
    experiment = Experiment(f"Benchmark: {atoms} atoms in {symbol}")
    experiment.history(["LSQREF  cycle 7"])
    experiment.atom_types([("C", 0.77, 0.77)])
    records = [(n, f"C{n}", "C", x, y, z, 1.0) for n, (x, y, z) in enumerate(positions, 1)]
    experiment.phase(1, 4, f"{atoms} atoms in {symbol}", lengths, (90.0, 90.0, 90.0), (0.001,) * 3, None, symbol,
                     records, compact=True)
    experiment.control(1, control)
    experiment.run_record(CYCLE, RUN_VALUE)
    experiment.lsq_controls()
    experiment.write(os.path.join(directory, name + ".EXP"))
    banded_covariance(os.path.join(directory, name + ".CMT"), coordinate_names(1, range(1, atoms + 1), compact=True))
    if "--cif" in sys.argv[1:]:
        write_cif(os.path.join(directory, name + ".cif"), symbol, lengths, positions)


if __name__ == "__main__":
    main()
