#!/usr/bin/env python3
"""Writes the geometry-CIF end-to-end cases into this directory.

Each case directory holds an experiment (NAME.EXP), optionally its covariance
file, the command line (`args`) and the answers (`stdin`), in the layout of the
BONDAG end-to-end cases (tests/data/bondag/make_fixtures.py, whose helpers
this script uses). `NAME_geom.cif.expected` files are made by running
tests/bondag/geom_cif_runs.py with --update and are checked by hand; this
script never touches them.

Usage: make_cases.py [OUTPUT_DIRECTORY]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from make_fixtures import (Experiment, correlated_matrix, covariance_file, real,  # noqa: E402
                           write_case)


def anisotropic(experiment, phase, number, u, flags="A   "):
    """Replaces the B record of a two-record atom by U11 .. U23 and its flags."""
    experiment.put(f"CRS{phase}  AT{number:3d}B", "".join(real(v, 10, 5) for v in u) + "  " + flags)


def peaks(experiment, phase, limits, radii, distances, positions):
    """The peak record and one record per peak: (x, y, z, text); the text
    begins with the height in 10 columns."""
    value = "".join(real(v, 6, 1) for v in limits) + "".join(real(v, 4, 2) for v in radii + distances)
    experiment.put(f"CRS{phase}  PEAKRD", value)
    for m, (x, y, z, text) in enumerate(positions, 1):
        experiment.put(f"CRS{phase}  FPK{m:3d}", real(x, 10, 5) + real(y, 10, 5) + real(z, 10, 5) + "  " + text.ljust(12))


def tiny_cell():
    """One atom in a P 1 cell 0.95 A long: neighbours five cells away have no
    site-symmetry code, so the CIF leaves out their distances and the angles
    with them, and the listing says how many."""
    experiment = Experiment("A chain of atoms 0.95 A apart")
    experiment.atom_types([("H", 0.5, 0.5)])
    experiment.phase(1, 1, "Chain along a", (0.95, 7.0, 7.0), (90.0, 90.0, 90.0), (0.0005, 0.0, 0.0), None, "P 1",
                     [(1, "H1", "H", 0.1, 0.2, 0.3, 1.0)])
    experiment.control(1, "DMAX 4.8 DAGL 4.8")
    return experiment


def molecule():
    """A P 21/c molecule with anisotropic atoms (U s.u.s from the covariance
    file), two atoms named alike and one whose name begins with a blank, and
    Fourier peaks: one accepted (its distances are not in the CIF), one
    rejected for being too close to an atom."""
    experiment = Experiment("Anisotropic atoms, alike names and Fourier peaks")
    experiment.atom_types([("C", 0.77, 0.77), ("O", 0.66, 0.70), ("N", 0.70, 0.70)])
    atoms = [(1, "C1", "C", 0.22916, 0.30668, 0.16194, 1.0),
             (2, "C2", "C", 0.45832, 0.30668, 0.20779, 1.0),
             (3, "O1", "O", 0.57503, 0.39636, 0.29069, 0.95),
             (4, "O1", "O", 0.53056, 0.20854, 0.15708, 1.0),
             (5, " N 2", "N", 0.0, 0.5, 0.5, 1.0)]
    experiment.phase(1, 1, "Molecule with peaks", (7.1234, 9.4561, 10.2345), (90.0, 105.123, 90.0),
                     (0.0011, 0.0013, 0.0015), (0.0, 0.012, 0.0), "P 21/c", atoms)
    anisotropic(experiment, 1, 1, (0.021, 0.034, 0.027, 0.0, 0.006, 0.0))
    anisotropic(experiment, 1, 3, (0.031, 0.025, 0.041, -0.004, 0.011, 0.002))
    # an accepted peak 1 A from C2, and one at C1's place (rejected)
    peaks(experiment, 1, (9.0, 0.5), [0.6, 0.6], [0.3, 0.3, 0.3, 0.3],
          [(0.45832, 0.41243, 0.20779, "      1.25"), (0.22916, 0.30668, 0.16194, "      1.10")])
    experiment.control(1, "DMAX 3.0 DAGL 1.7 FORA")
    experiment.run_record(4, 77.0)
    experiment.lsq_controls()
    return experiment


def molecule_covariance(path):
    names = ["1  1X   ", "1  1Y   ", "1  1Z   ", "1  1U11 ", "1  1U22 ", "1  1U33 ", "1  1U13 ",
             "1  3FRAC", "1  3X   ", "1  3Y   ", "1  3Z   ", "1  3U11 ", "1  3U12 "]
    sigmas = [0.0021, 0.0025, 0.0019, 0.0012, 0.0015, 0.0013, 0.0011,
              0.012, 0.0016, 0.0015, 0.0017, 0.0021, 0.0009]
    covariance_file(path, 4, names, correlated_matrix(sigmas, 0.3), [(k + 1, k + 1, 1.0) for k in range(len(names))],
                    77.0)


def corundum():
    """Corundum in R -3 c on hexagonal axes (phase 1) and on rhombohedral axes
    (phase 2): the H-M names take :H and :R, and the cell ties of the
    rhombohedral classes shape the cell s.u.s."""
    experiment = Experiment("Corundum on hexagonal and rhombohedral axes")
    experiment.atom_types([("AL", 0.6, 0.6), ("O", 1.4, 1.4)])
    experiment.phase(1, 1, "Al2O3 hexagonal axes", (4.7589, 4.7589, 12.9910), (90.0, 90.0, 120.0),
                     (0.0004, 0.0004, 0.0011), None, "R -3 c",
                     [(1, "Al", "AL", 0.0, 0.0, 0.35216, 1.0), (2, "O", "O", 0.30624, 0.0, 0.25, 1.0)])
    experiment.control(1, "DMAX 2.1 DAGL 2.1")
    experiment.phase(2, 1, "Al2O3 rhombohedral axes", (5.1284, 5.1284, 5.1284), (55.28, 55.28, 55.28),
                     (0.0005, 0.0005, 0.0005), (0.01, 0.01, 0.01), "R -3 c R",
                     [(1, "Al", "AL", 0.35216, 0.35216, 0.35216, 1.0), (2, "O", "O", 0.55624, -0.05624, 0.25, 1.0)])
    experiment.control(2, "DMAX 2.1 DAGL 2.1")
    return experiment


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else HERE
    write_case(root, "tiny_cell", "CHAIN", tiny_cell())
    write_case(root, "molecule", "MOLECULE", molecule(), covariance=molecule_covariance)
    write_case(root, "corundum", "CORUNDUM", corundum())


if __name__ == "__main__":
    main()
