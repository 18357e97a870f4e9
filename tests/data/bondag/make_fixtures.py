#!/usr/bin/env python3
"""Writes BONDAG's end-to-end cases under tests/data/bondag/cases/.

Each case directory holds an experiment (NAME.EXP), optionally its covariance
file (NAME.CMT) and an old publication file (NAME.BONDAG), the command line
(`args`), the answers (`stdin`) and optionally `env`. The expected files
(`expected/`) are made by running tests/end_to_end/run_cases.sh with
--update and are checked by hand; this script never touches them.

Usage: make_fixtures.py [OUTPUT_DIRECTORY]
"""
import math
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


# --- Experiment records --------------------------------------------------------

def record(key, value=""):
    assert len(key) == 12, key
    assert len(value.rstrip()) <= 68, value
    return key + value.ljust(68)[:68] + "\r\n"


def real(value, width, decimals):
    return f"{value:{width}.{decimals}f}"


class Experiment:
    def __init__(self, title):
        self.records = {}
        self.put("     VERSION", "    6     Mon Mar  2 10:15:22 2026")
        self.put("      DESCR ", "  " + title)
        self.put("ZZZZZZZZZZZZ", "  Last EXP file record")
        self.phase_types = [0] * 9
        self.types = []

    def put(self, key, value):
        self.records[key] = value

    def history(self, lines):
        for number, line in enumerate(lines, 1):
            self.put(f"    HSTRY{number:3d}", line)

    def atom_types(self, types):
        """types: (name, bond radius, angle radius)."""
        self.types = types
        self.put(" EXPR  NATYP", f"{len(types):5d}")
        for number, (name, bond, angle) in enumerate(types, 1):
            # columns 3-10 name, 16-25 bond radius, 26-35 angle radius
            self.put(f" EXPR ATYP{number:2d}", "  " + name.ljust(8) + " " * 5 + real(bond, 10, 3) + real(angle, 10, 3))

    def phase(self, p, phase_type, name, lengths, angles, length_sigmas, angle_sigmas, symbol, atoms, compact=False):
        """atoms: (record number, label, type, x, y, z, fraction)."""
        self.phase_types[p - 1] = phase_type
        self.put(" EXPR NPHAS ", "".join(f"{t:5d}" for t in self.phase_types))
        prefix = f"CRS{p}  "
        self.put(prefix + "  PNAM", "  " + name)
        self.put(prefix + " NATOM", f"{len(atoms):5d}")
        self.put(prefix + "  ABC ", "".join(real(v, 10, 5) for v in lengths))
        if length_sigmas is not None:
            self.put(prefix + "  ASIG", "".join(real(v, 10, 5) for v in length_sigmas))
        self.put(prefix + "ANGLES", "".join(real(v, 10, 5) for v in angles))
        if angle_sigmas is not None:
            self.put(prefix + "ANGSIG", "".join(real(v, 10, 5) for v in angle_sigmas))
        self.put(prefix + "SG SYM", "  " + symbol)
        for number, label, type_name, x, y, z, fraction in atoms:
            if compact:
                # 3-10 type, 11-16 fraction, 17-40 x, y, z, 41-46 Uiso, 47-54 label,
                # 55-56 residue, 57-60 residue number, 61-63 flags
                value = ("  " + type_name.ljust(8) + real(fraction, 6, 4) + real(x, 8, 5) + real(y, 8, 5) +
                         real(z, 8, 5) + real(0.025, 6, 4) + label.ljust(8) + "  " + "   0" + "I  ")
                self.put(prefix + f"AT{number:04X}", value)
            else:
                value = ("  " + type_name.ljust(8) + real(x, 10, 6) + real(y, 10, 6) + real(z, 10, 6) +
                         real(fraction, 10, 5) + label.ljust(8) + "   1" + " " + "010")
                self.put(prefix + f"AT{number:3d}A", value)
                self.put(prefix + f"AT{number:3d}B", real(0.025, 10, 5) + " " * 52 + "I   ")

    def control(self, p, value):
        self.put(f"  BDAG CDAT{p}", value)

    def run_record(self, cycle, run_value, when="Mon Mar  2 10:15:22 2026"):
        value = list(f"on {when}".ljust(68))
        value[43:47] = f"{cycle:4d}"
        value[49:64] = f"{run_value:15.4f}"
        self.put("  LSQR  RUN ", "".join(value))

    def lsq_controls(self):
        self.put("  LSQR CDAT1", "  CVRG-200MXCY   5WGHT   1DSMN 850NEGI Z  ")

    def write(self, path):
        with open(path, "w", newline="") as out:
            for key in sorted(self.records):
                out.write(record(key, self.records[key]))


# --- Covariance file --------------------------------------------------------------

def framed(data):
    return struct.pack("<i", len(data)) + data + struct.pack("<i", len(data))


def covariance_file(path, cycle, names, matrix, terms, file_value, bandwidth=0, older_layout=False):
    """names: 8-character parameter names; matrix: full symmetric N x N list;
    terms: (parameter index, variable number, coefficient), sorted by parameter."""
    n = len(matrix)
    first = struct.pack("<ii", cycle, len(names)) + b"".join(name.ljust(8)[:8].encode() for name in names)
    first += struct.pack("<i", n) + b"".join(f"V{v + 1:<7d}".encode() for v in range(n))
    if not older_layout:
        first += struct.pack("<f", file_value)
    if bandwidth == 0:
        elements = [matrix[u][w] for u in range(n) for w in range(u, n)]
    else:
        elements = []
        for m in range(n):
            for column in range(m - bandwidth, m + 1):
                elements.append(matrix[column][m] if column >= 0 else 0.0)
    second = struct.pack("<ii", len(elements), bandwidth) + struct.pack(f"<{len(elements)}f", *elements)
    third = struct.pack("<i", len(terms))
    for parameter, variable, coefficient in terms:
        third += struct.pack("<if", parameter * 46340 + variable, coefficient)
    with open(path, "wb") as out:
        out.write(framed(first) + framed(second) + framed(third))


def correlated_matrix(sigmas, correlation):
    """Covariance of the given uncertainties, neighbours in the list correlated."""
    n = len(sigmas)
    matrix = [[0.0] * n for _ in range(n)]
    for i in range(n):
        matrix[i][i] = sigmas[i] ** 2
        if i + 1 < n:
            matrix[i][i + 1] = matrix[i + 1][i] = correlation * sigmas[i] * sigmas[i + 1]
    return matrix


def coordinate_names(phase, numbers, compact=False):
    names = []
    for number in numbers:
        for axis in "XYZ":
            names.append(f"{phase}{number:04X}{axis}  " if compact else f"{phase}{number:3d}{axis}   ")
    return names


# --- Structures -------------------------------------------------------------------

def fractional(lengths, angles, cartesian):
    """Fractional coordinates of a Cartesian point: a along x, c in the x-z plane."""
    a, b, c = lengths
    ca, cb, cg = (math.cos(math.radians(t)) for t in angles)
    sg = math.sin(math.radians(angles[2]))
    # rows: the edges a, b, c in Cartesian coordinates (b in the x-y plane)
    ax = (a, 0.0, 0.0)
    bx = (b * cg, b * sg, 0.0)
    cx_ = c * cb
    cy = c * (ca - cb * cg) / sg
    cz = math.sqrt(c * c - cx_ * cx_ - cy * cy)
    cx = (cx_, cy, cz)
    x, y, z = cartesian
    fz = z / cx[2]
    fy = (y - fz * cx[1]) / bx[1]
    fx = (x - fy * bx[0] - fz * cx[0]) / ax[0]
    return fx, fy, fz


P21C_CELL = ((7.1234, 9.4561, 10.2345), (90.0, 105.123, 90.0))
P21C_SIGMAS = ((0.0011, 0.0013, 0.0015), (0.0, 0.012, 0.0))


ORIGIN = (1.0, 0.9, 1.2)


def acetamide_atoms(cell=P21C_CELL):
    """An acetamide-like molecule placed in a cell (coordinates in angstrom)."""
    molecule = [("C1", "C", (0.0, 0.0, 0.0)), ("C2", "C", (1.51, 0.0, 0.0)),
                ("O1", "O", (2.12, 1.06, 0.0)), ("N1", "N", (2.16, -1.16, 0.0))]
    origin = ORIGIN
    atoms = []
    for number, (label, type_name, (x, y, z)) in enumerate(molecule, 1):
        # the molecule's plane tilted out of the x-y plane
        cart = (origin[0] + x, origin[1] + 0.8 * y, origin[2] + 0.6 * y + 0.3 * x)
        fx, fy, fz = fractional(*cell, cart)
        atoms.append((number, label, type_name, round(fx, 6), round(fy, 6), round(fz, 6), 1.0))
    return atoms


ORGANIC_TYPES = [("C", 0.77, 0.77), ("O", 0.66, 0.70), ("N", 0.70, 0.70), ("NA", 1.02, 1.10), ("CL", 1.81, 1.81)]


def add_acetamide(experiment, phase, control="DMAX 3.5 DAGL 1.7"):
    experiment.phase(phase, 1, "Acetamide-like test molecule in P 21/c", P21C_CELL[0], P21C_CELL[1], P21C_SIGMAS[0],
                     P21C_SIGMAS[1], "P 21/c", acetamide_atoms())
    experiment.control(phase, control)


def add_rock_salt(experiment, phase, control="DMAX 3.0 DAGL 3.0"):
    experiment.phase(phase, 1, "Rock salt", (5.6402,) * 3, (90.0,) * 3, (0.0003,) * 3, None, "F m 3 m",
                     [(1, "Na", "NA", 0.0, 0.0, 0.0, 1.0), (2, "Cl", "CL", 0.5, 0.5, 0.5, 1.0)])
    experiment.control(phase, control)


def acetamide_covariance(path, cycle=12, file_value=1234.5, older_layout=False):
    names = ["1  1FRAC", "1  1UISO"] + coordinate_names(1, range(1, 5))
    sigmas = [0.00021, 0.00025, 0.00019, 0.00018, 0.00022, 0.00020, 0.00016, 0.00015, 0.00017, 0.00019, 0.00021,
              0.00018]
    # variable k+1 carries coordinate k; N1's x is tied to two variables
    # (x = v10 + 0.5 v11 - 0.5 v11'), an angle constraint of the kind LSQREF writes.
    matrix = correlated_matrix(sigmas + [0.00012], 0.35)
    terms = [(2, 13, 1.0)]
    for k in range(12):
        parameter = 3 + k
        if k == 9:
            terms += [(parameter, 10, 1.0), (parameter, 13, -0.5)]
        else:
            terms.append((parameter, k + 1, 1.0))
    covariance_file(path, cycle, names, matrix, terms, file_value, older_layout=older_layout)


ACID_CELL = ((4.8, 9.1, 8.2), (90.0, 101.5, 90.0))
ACID_TYPES = [("C", 0.77, 0.77), ("O", 0.66, 0.70), ("H", 0.37, 0.60)]


def acid_atoms():
    """C3-C2-C1(=O2)-O1-H1, the carboxyl along a: O1-H1 points at O2 of the
    molecule one cell along a (O1...O2 2.6 A)."""
    molecule = [("C1", "C", (0.0, 0.0, 0.0)), ("O1", "O", (1.1, 0.7, 0.0)), ("O2", "O", (-1.1, 0.7, 0.0)),
                ("C2", "C", (0.0, -1.5, 0.0)), ("C3", "C", (0.8, -2.75, 0.35)), ("H1", "H", (2.03, 0.86, 0.05))]
    origin = (1.6, 3.0, 2.4)
    atoms = []
    for number, (label, type_name, (x, y, z)) in enumerate(molecule, 1):
        fx, fy, fz = fractional(*ACID_CELL, (origin[0] + x, origin[1] + y, origin[2] + z))
        atoms.append((number, label, type_name, round(fx, 6), round(fy, 6), round(fz, 6), 1.0))
    return atoms


def acid_covariance(path):
    names = coordinate_names(1, range(1, 7))
    sigmas = [0.0004, 0.0003, 0.0003] * 5
    matrix = correlated_matrix(sigmas, 0.3)
    # parameter k+1 carries variable k+1 for the five heavy atoms; H1's x, y, z
    # are O1's variables 4, 5, 6 (riding).
    terms = [(k + 1, k + 1, 1.0) for k in range(15)] + [(16 + a, 4 + a, 1.0) for a in range(3)]
    covariance_file(path, 7, names, matrix, terms, 987.5)


def write_case(root, name, experiment_name, experiment, args=None, stdin="", env=None, covariance=None,
               old_publication=None):
    """One case of the end-to-end runner (tests/end_to_end/run_cases.sh): the
    input files under in/, args and env one item a line; expected/ is kept."""
    directory = os.path.join(root, name)
    inputs = os.path.join(directory, "in")
    os.makedirs(directory, exist_ok=True)
    for stale in os.listdir(directory):
        if stale != "expected":
            path = os.path.join(directory, stale)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    os.makedirs(inputs)
    experiment.write(os.path.join(inputs, experiment_name + ".EXP"))
    if covariance:
        covariance(os.path.join(inputs, experiment_name + ".CMT"))
    if old_publication is not None:
        with open(os.path.join(inputs, experiment_name + ".BONDAG"), "w", newline="") as out:
            out.write(old_publication)
    with open(os.path.join(directory, "args"), "w") as out:
        out.writelines(word + "\n" for word in (experiment_name if args is None else args).split())
    with open(os.path.join(directory, "stdin"), "w") as out:
        out.write(stdin)
    if env:
        with open(os.path.join(directory, "env"), "w") as out:
            out.writelines(word + "\n" for word in env.split())
    # The experiment is only read, and nothing half-written is left.
    with open(os.path.join(directory, "flags"), "w") as out:
        out.write("no-temporary\nunchanged *.EXP\n")


def two_phase_experiment(title="Two phases: a molecule in P 21/c and rock salt"):
    experiment = Experiment(title)
    experiment.history(["SETUPR  created the experiment", "LSQREF  cycle 12, Rwp 0.0612"])
    experiment.atom_types(ORGANIC_TYPES)
    add_acetamide(experiment, 1)
    add_rock_salt(experiment, 2)
    experiment.run_record(12, 1234.5)
    experiment.lsq_controls()
    return experiment


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "cases")
    os.makedirs(root, exist_ok=True)

    # An old publication file flagged by the user (the rerun and the failing runs).
    rerun_old = (
        "       12          1234.5    \n"
        "Y 1 0   1.57648   0.00189    1    2    1  555\n"   # C1-C2
        "Y 1 0   1.23000   0.00100    2    4    1  555\n"   # C2-N1: the numbers are not compared
        "y 1 0   2.44069   0.00388    4    4   -1  655\n"   # N1 and its inverted image, lower case
        "Y 1 1  119.1409    0.1277    3    2    4    1  555    1  555\n"
        "Y 1 0   3.26929   0.00244    3    4    2  656\n"   # another cell now: not flagged
        "N 1 0   2.21318   0.00283    3    4    1  555\n"
        "y 2 0   2.82010   0.00015    1    2  201  454\n"
        "Y 2 1   90.0000    0.0000    2    1    2  101  444  201  444\n"
        "99999\n")

    # Two phases, a covariance file of the last cycle and the controls summary.
    write_case(root, "two_phases", "TWO", two_phase_experiment(), covariance=acetamide_covariance)

    # The same with short pages: every heading is repeated after a page break.
    write_case(root, "page_breaks", "TWO", two_phase_experiment(), covariance=acetamide_covariance, env="LENPAGE=24")

    # Without a covariance file: uncertainties from the cell only.
    write_case(root, "no_covariance", "TWO", two_phase_experiment())

    # A covariance file of another cycle whose value says it is stale.
    write_case(root, "stale_covariance", "TWO", two_phase_experiment(),
               covariance=lambda path: acetamide_covariance(path, cycle=9, file_value=5000.0))

    # A covariance file of another cycle that is still used (value ratio 1.5 or less).
    write_case(root, "other_cycle", "TWO", two_phase_experiment(),
               covariance=lambda path: acetamide_covariance(path, cycle=11, file_value=1500.0))

    # A covariance file cut short: the run stops with the input/output error
    # report naming the file before anything is written to the publication file.
    def truncated_covariance(path):
        acetamide_covariance(path)
        with open(path, "r+b") as damaged:
            damaged.truncate(100)
    write_case(root, "damaged_covariance", "TWO", two_phase_experiment(), covariance=truncated_covariance,
               old_publication=rerun_old)

    # A covariance matrix that is not positive definite gives the sodium's x a
    # negative variance: the "Negative SIGMA**2" line before each distance it
    # spoils (on the listing and the terminal), the distance's uncertainty from
    # the absolute value, and asterisks for the coordinate's own uncertainty.
    salt = Experiment("Rock salt with a negative variance")
    salt.atom_types(ORGANIC_TYPES)
    add_rock_salt(salt, 1)
    salt.run_record(2, 10.0)
    salt.lsq_controls()
    write_case(root, "negative_variance", "SALT", salt,
               covariance=lambda path: covariance_file(path, 2, ["1  1X   "], [[-4.0e-6]], [(1, 1, 1.0)], 10.0))

    # Compact atom records (phase type 4) with hexadecimal record numbers, in P -1.
    compact = Experiment("Compact atom records in P -1")
    compact.atom_types(ORGANIC_TYPES)
    compact_cell = ((5.9, 6.3, 7.1), (95.5, 101.25, 88.75))
    atoms = [(n, label, t, x, y, z, f)
             for n, (_, label, t, x, y, z, f) in zip((1, 2, 10, 11), acetamide_atoms(compact_cell))]
    compact.phase(1, 4, "Compact atoms", *compact_cell, (0.001, 0.001, 0.002), (0.01, 0.02, 0.01), "P -1", atoms,
                  compact=True)
    compact.run_record(3, 100.0)
    compact.lsq_controls()
    compact.control(1, "DMAX 2.6 DAGL 1.7")
    write_case(root, "compact_atoms", "COMPACT", compact,
               covariance=lambda path: covariance_file(
                   path, 3, coordinate_names(1, (1, 2, 10, 11), compact=True),
                   correlated_matrix([0.0002 + 0.00001 * k for k in range(12)], -0.2),
                   [(k + 1, k + 1, 1.0) for k in range(12)], 100.0))

    # ONCR mode on scheelite (I 41/a): relative Cartesian coordinates of the
    # neighbours; the oxygen refined, the 4-fold images tie its coordinates.
    scheelite = Experiment("Scheelite CaWO4, neighbours in Cartesian coordinates")
    scheelite.atom_types([("CA", 1.2, 1.2), ("W", 0.9, 0.9), ("O", 1.3, 1.3)])
    scheelite.phase(1, 1, "CaWO4", (5.2429, 5.2429, 11.3737), (90.0,) * 3, (0.0002, 0.0004, 0.0009), None, "I 41/a",
                    [(1, "Ca", "CA", 0.0, 0.25, 0.625, 1.0), (2, "W", "W", 0.0, 0.25, 0.125, 1.0),
                     (3, "O", "O", 0.2413, 0.9011, 0.9611, 1.0)])
    scheelite.control(1, "DMAX 2.6 DAGL 2.0 NONE ONCR")
    scheelite.run_record(5, 50.0)
    scheelite.lsq_controls()
    write_case(root, "oncr", "CAWO4", scheelite,
               covariance=lambda path: covariance_file(
                   path, 5, coordinate_names(1, (3,)), correlated_matrix([0.0011, 0.0012, 0.0005], 0.1),
                   [(1, 1, 1.0), (2, 2, 1.0), (3, 3, 1.0)], 50.0))

    # Cut-offs from the radii (no DMAX, no DAGL) on rutile; the titanium's bond
    # radius is raised to its angle radius; an atom type with a negative bond
    # radius is never a central atom.
    rutile = Experiment("Rutile TiO2, cut-offs from the atom-type radii")
    rutile.atom_types([("TI", 0.95, 1.05), ("O", 1.0, 0.9), ("LP", -0.5, -0.5)])
    rutile.phase(1, 1, "TiO2", (4.5937, 4.5937, 2.9587), (90.0,) * 3, (0.0001, 0.0001, 0.0001), None, "P 42/m n m",
                 [(1, "Ti", "TI", 0.0, 0.0, 0.0, 1.0), (2, "O", "O", 0.30478, 0.30478, 0.0, 1.0),
                  (3, "Lp", "LP", 0.30478, 0.30478, 0.5, 1.0)])
    rutile.control(1, "")
    write_case(root, "radii_cutoffs", "RUTILE", rutile)

    # One atom in a small primitive cubic cell with DMAX 5.2: 32 neighbours, the
    # last six two cells away; the 25 nearest kept, the rest marked "*", 300 angles.
    crowded = Experiment("Primitive cubic, more than 25 neighbours")
    crowded.atom_types([("CU", 1.3, 1.3)])
    crowded.phase(1, 1, "Simple cubic", (2.5, 2.5, 2.5), (90.0,) * 3, (0.001, 0.001, 0.001), None, "P m 3 m",
                  [(1, "Cu", "CU", 0.0, 0.0, 0.0, 1.0)])
    crowded.control(1, "DMAX 5.2 DAGL 5.2")
    write_case(root, "many_neighbours", "CUBIC", crowded)

    # A rerun: the old publication file's "Y" and "y" flags are kept on the
    # lines that still match; a line whose codes no longer match loses its flag.
    write_case(root, "rerun_flags", "TWO", two_phase_experiment(), covariance=acetamide_covariance,
               old_publication=rerun_old)

    # Damaged lines in the old publication file are skipped; the good ones count.
    damaged_old = (
        "garbage that is not a publication line\n"
        "Y 1 0   1.57648   0.00189    1    2  1x1  555\n"                      # a damaged code: skipped
        "Y 2\x00 0\n"
        "Y 1 0   1.23883   0.00294    2    4    1  555\n"                      # kept
        "Y 1 0   2.61371   0.00226    1    3    199999999\n"                   # codes run together: skipped
        "Y 2 1   90.0000    0.0000    2    1    2  101  444  201  444" + " trailing text" * 10 + "\n"  # kept
        "\xff\xfe\n"
        "Y 2 0   2.82010   0.00015    1    2  301  445")                       # no line end: kept
    write_case(root, "damaged_publication", "TWO", two_phase_experiment(), covariance=acetamide_covariance,
               old_publication=damaged_old)

    # No least-squares control records although LSQREF ran: the error block and
    # the missing-record stop; the old publication file is left as it was.
    missing = two_phase_experiment("Run record without least-squares controls")
    del missing.records["  LSQR CDAT1"]
    write_case(root, "missing_controls", "TWO", missing, covariance=acetamide_covariance, old_publication=rerun_old)

    # A phase whose cell record is missing stops the run after phase 1 was
    # listed; the old publication file survives untouched.
    broken = two_phase_experiment("Phase 2 without its cell record")
    del broken.records["CRS2    ABC "]
    write_case(root, "stops_early", "TWO", broken, covariance=acetamide_covariance, old_publication=rerun_old)

    # A control record whose cut-off is not a number stops the run.
    bad_control = two_phase_experiment("Unreadable cut-off in a control record")
    bad_control.control(2, "DMAX 3.O DAGL 3.0")
    write_case(root, "bad_control", "TWO", bad_control, covariance=acetamide_covariance, old_publication=rerun_old)

    # A cell that cannot exist (gamma above alpha + beta) is refused when phase 2
    # is read: the report names the phase and its cell record (status 2).
    impossible = two_phase_experiment("Phase 2 with angles no cell has")
    impossible.put("CRS2  ANGLES", real(30.0, 10, 5) + real(30.0, 10, 5) + real(120.0, 10, 5))
    write_case(root, "impossible_cell", "TWO", impossible, covariance=acetamide_covariance, old_publication=rerun_old)

    # A cut-off that would take the search across 3193 cells along each axis
    # stops the run before phase 2 is listed, naming DMAX, the cell and the
    # cells; nothing is cut short, the old publication file stays.
    too_far = two_phase_experiment("Phase 2 with a cut-off across thousands of cells")
    too_far.control(2, "DMAX 9000.0 DAGL 3.0")
    write_case(root, "search_too_large", "TWO", too_far, covariance=acetamide_covariance, old_publication=rerun_old)

    # No phase is processed: phase 1 has no control record, phase 2's control
    # record belongs to an empty phase slot. Header line and end marker only.
    nothing = Experiment("No phase asks for distances")
    nothing.atom_types(ORGANIC_TYPES)
    add_rock_salt(nothing, 1)
    del nothing.records["  BDAG CDAT1"]
    nothing.control(2, "DMAX 3.0")
    write_case(root, "no_phase", "NOTHING", nothing)

    # The name typed at the prompt: the listing goes to the terminal.
    screen = Experiment("Rock salt on the screen")
    screen.atom_types(ORGANIC_TYPES)
    add_rock_salt(screen, 1)
    write_case(root, "screen", "SALT", screen, args="", stdin="salt\n")

    # 250 atoms: the terminal shows the progress line at atoms 100 and 200. Their
    # type's negative bond radius keeps every atom from being a central atom.
    many = Experiment("Progress over 250 atoms")
    many.atom_types([("Q", -1.0, -1.0)])
    many.phase(1, 1, "Dummy atoms", (20.0, 20.0, 20.0), (90.0,) * 3, None, None, "P 1",
               [(n, f"Q{n}", "Q", (n % 10) / 10, (n // 10 % 10) / 10, (n // 100) / 10, 1.0) for n in range(1, 251)])
    many.control(1, "DMAX 2.0")
    write_case(root, "progress", "MANY", many)

    # Torsion angles and hydrogen bonds on the listing (-t -b): a propanoic
    # acid-like molecule in P -1 whose O-H donates to the carbonyl O of the
    # molecule one cell along a; the hydrogen rides on O1 (its parameters are
    # O1's variables), and H1...O2 is within DAGL.
    acid = Experiment("Torsions and hydrogen bonds: an acid catemer in P -1")
    acid.history(["LSQREF  cycle 7, Rwp 0.0512"])
    acid.atom_types(ACID_TYPES)
    acid.phase(1, 1, "Acid catemer along a", ACID_CELL[0], ACID_CELL[1], (0.0008, 0.0011, 0.0012), (0.0, 0.009, 0.0),
               "P -1", acid_atoms())
    acid.control(1, "DMAX 3.0 DAGL 1.75")
    acid.run_record(7, 987.5)
    acid.lsq_controls()
    write_case(root, "torsions_hbonds", "ACID", acid, args="-t --hbonds ACID", covariance=acid_covariance)

    # Options.
    write_case(root, "help", "SALT", screen, args="--help")
    write_case(root, "unknown_option", "SALT", screen, args="-x")


if __name__ == "__main__":
    main()
