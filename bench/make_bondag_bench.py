#!/usr/bin/env python3
"""Writes the experiments BONDAG is timed on: zig-zag chains in P 21/c and
randomly placed atoms in F d -3 m (192 images per atom), DMAX 2.0, DAGL 1.6,
compact atom records, and a covariance file of the current cycle in which
every coordinate is refined (one variable each, banded matrix of half-width
30).

Usage: make_bondag_bench.py DIRECTORY ATOMS...   (writes CHAINS<n>.* and CUBIC<n>.*)
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "bondag"))
from make_fixtures import Experiment, coordinate_names, framed  # noqa: E402

import struct  # noqa: E402

BAND = 30


def banded_covariance(path, cycle, names, file_value):
    n = len(names)
    elements = []
    for m in range(1, n + 1):
        for column in range(m - BAND, m + 1):
            elements.append(0.0 if column < 1 else (1.0e-7 if column == m else 1.0e-9))
    first = struct.pack("<ii", cycle, n) + b"".join(name.encode() for name in names)
    first += struct.pack("<i", n) + b" " * (8 * n) + struct.pack("<f", file_value)
    second = struct.pack("<ii", len(elements), BAND) + struct.pack(f"<{len(elements)}f", *elements)
    third = struct.pack("<i", n) + b"".join(struct.pack("<if", p * 46340 + p, 1.0) for p in range(1, n + 1))
    with open(path, "wb") as out:
        out.write(framed(first) + framed(second) + framed(third))


def chains(count):
    """Chains of 20 atoms along a (1.25 A apart, 0.8 A zig-zag along b), 4 A apart."""
    length = 20
    number = (count + length - 1) // length
    across = math.ceil(math.sqrt(number))
    edge = across * 4.0 / 0.19
    atoms = []
    for chain in range(number):
        y0 = 0.03 + (chain % across) * 4.0 / edge
        z0 = 0.03 + (chain // across) * 4.0 / edge
        for k in range(length):
            if len(atoms) == count:
                break
            atoms.append(((k + 0.5) / length, y0 + (k % 2) * 0.8 / edge, z0))
    return "P 21/c", (length * 1.25, edge, edge), atoms


def cubic(count):
    """Random atoms; the cell keeps the density of the images at 0.05 per cubic angstrom."""
    edge = (192.0 * count / 0.05) ** (1.0 / 3.0)
    rng = random.Random(12345)
    return "F d -3 m", (edge, edge, edge), [(rng.random(), rng.random(), rng.random()) for _ in range(count)]


def write(directory, name, structure):
    symbol, lengths, positions = structure
    experiment = Experiment(f"Timing: {len(positions)} atoms in {symbol}")
    experiment.atom_types([("C", 0.8, 0.8)])
    atoms = [(n, f"C{n}", "C", x, y, z, 1.0) for n, (x, y, z) in enumerate(positions, 1)]
    experiment.phase(1, 4, "Timing phase", lengths, (90.0,) * 3, (0.001,) * 3, None, symbol, atoms, compact=True)
    experiment.control(1, "DMAX 2.0 DAGL 1.6")
    experiment.run_record(7, 1000.0)
    experiment.lsq_controls()
    experiment.write(os.path.join(directory, name + ".EXP"))
    banded_covariance(os.path.join(directory, name + ".CMT"), 7,
                      coordinate_names(1, range(1, len(positions) + 1), compact=True), 1000.0)


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for count in (int(a) for a in sys.argv[2:]):
        write(directory, f"CHAINS{count}", chains(count))
        write(directory, f"CUBIC{count}", cubic(count))


if __name__ == "__main__":
    main()
