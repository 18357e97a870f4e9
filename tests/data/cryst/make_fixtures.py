#!/usr/bin/env python3
"""Writes the phase-reader and covariance-file fixtures of this directory.

The covariance files are written here with Python's struct module, apart from
the C++ reader, so that a byte-order or layout fault in the reader cannot be
hidden by the same fault in a test writer. Run from any directory:
    python3 tests/data/cryst/make_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- covariance files

NAMES = [
    "1  1X   ",  # 1
    "1  1Y   ",  # 2
    "1  5X   ",  # 3  atom record 5 has x refined but not y
    "1  5Z  *",  # 4  matches "1  5Z   " on its first 7 characters
    "1  2UISO",  # 5
    "1  1U11 ",  # 6
    "1  1FRAC",  # 7
    "2000AX  ",  # 8  compact atom n = 10
    "2000AUIS",  # 9
    "2000CX Q",  # 10 near miss: compact names must match all 8 characters
    "1  1X   ",  # 11 duplicate: the first match wins
]
CYCLE = 7
FILE_VALUE = 2.5
VARIABLES = 3
# Symmetric 3 x 3 matrix.
M = {(1, 1): 0.01, (1, 2): 0.002, (1, 3): 0.003, (2, 2): 0.04, (2, 3): 0.005, (3, 3): 0.09}
# (parameter, variable, coefficient), sorted by parameter.
TERMS = [
    (1, 1, 1.0),
    (2, 2, 1.0),
    (3, 3, 1.0),
    (4, 1, 2.0),
    (5, 1, 1.0), (5, 2, -1.0),  # two terms: M11 - 2 M12 + M22
    (6, 3, 0.5),
    (7, 0, 5.0), (7, 2, 0.5),   # variable 0 takes no part
    (8, 3, 1.0),
    (9, 2, 1.0),
    (10, 1, 1.0),
    (11, 1, 1.0),
]


def element(v, w):
    return M[(min(v, w), max(v, w))]


def full_matrix():
    return [element(u, w) for u in range(1, VARIABLES + 1) for w in range(u, VARIABLES + 1)]


def banded_matrix(band):
    out = []
    for m in range(1, VARIABLES + 1):
        for col in range(m - band, m + 1):
            out.append(element(col, m) if col >= 1 else 0.0)
    return out


def record(order, data):
    return struct.pack(order + "i", len(data)) + data + struct.pack(order + "i", len(data))


def covariance_file(order, band, older):
    names = "".join(NAMES).encode()
    rec1 = struct.pack(order + "ii", CYCLE, len(NAMES)) + names + struct.pack(order + "i", VARIABLES)
    rec1 += b"".join(struct.pack(order + "ii", v, 0) for v in range(1, VARIABLES + 1))
    if not older:
        rec1 += struct.pack(order + "f", FILE_VALUE)
    matrix = full_matrix() if band == 0 else banded_matrix(band)
    rec2 = struct.pack(order + "ii", len(matrix), band) + struct.pack(order + "%df" % len(matrix), *matrix)
    rec3 = struct.pack(order + "i", len(TERMS))
    rec3 += b"".join(struct.pack(order + "if", p * 46340 + v, c) for p, v, c in TERMS)
    return record(order, rec1) + record(order, rec2) + record(order, rec3)


COVARIANCE_FILES = {
    "cov_full_be.CMT": (">", 0, False),
    "cov_full_le_old.CMT": ("<", 0, True),
    "cov_banded_be_old.CMT": (">", 1, True),
    "cov_banded_le.CMT": ("<", 1, False),
}


# ---------------------------------------------------------------- experiment files

def value(*fields):
    """A 68-column record value from (first column, text) pairs."""
    line = [" "] * 68
    for column, text in fields:
        for i, c in enumerate(text):
            line[column - 1 + i] = c
    return "".join(line)


def physical(key, val):
    assert len(key) == 12 and len(val) == 68, (key, val)
    return (key + val + "\r\n").encode()


def f(x, width, decimals):
    return ("%*.*f" % (width, decimals, x))[:width]


def experiment(records):
    return b"".join(physical(k, v) for k, v in sorted(records)) + physical("ZZZZZZZZZZZZ", value((3, "Last EXP file record")))


def atom_types(names_radii):
    recs = [(" EXPR  NATYP", value((1, "%5d" % len(names_radii))))]
    for number, (name, bond, angle) in names_radii:
        recs.append((" EXPR ATYP%2d" % number, value((3, "%-8s" % name), (16, f(bond, 10, 2)), (26, f(angle, 10, 2)))))
    return recs


def cell(prefix, abc, angles, abc_sigma=None, angle_sigma=None):
    triple = lambda xs: value(*((1 + 10 * i, f(x, 10, 5)) for i, x in enumerate(xs)))
    recs = [(prefix + "  ABC ", triple(abc)), (prefix + "ANGLES", triple(angles))]
    if abc_sigma:
        recs.append((prefix + "  ASIG", triple(abc_sigma)))
    if angle_sigma:
        recs.append((prefix + "ANGSIG", triple(angle_sigma)))
    return recs


def two_record_atom(prefix, n, type_name, xyz, fraction, label, u, flags):
    a = value((3, "%-8s" % type_name), *((11 + 10 * i, f(x, 10, 6)) for i, x in enumerate(xyz)),
              (41, f(fraction, 10, 6)), (51, "%-8s" % label), (59, "   1"), (64, "XYZ"))
    b = value(*((1 + 10 * i, f(x, 10, 6)) for i, x in enumerate(u)), (63, "%-4s" % flags))
    return [(prefix + "AT%3dA" % n, a), (prefix + "AT%3dB" % n, b)]


def compact_atom(prefix, n, type_name, fraction, xyz, uiso, label, residue, residue_number, flags):
    v = value((3, "%-8s" % type_name), (11, f(fraction, 6, 4)), *((17 + 8 * i, f(x, 8, 5)) for i, x in enumerate(xyz)),
              (41, f(uiso, 6, 4)), (47, "%-8s" % label), (55, residue), (57, "%4d" % residue_number), (61, flags))
    return [(prefix + "AT%04X" % n, v)]


def phases_file():
    recs = atom_types([(1, ("C", 0.80, 0.70)), (3, ("O", 0.75, 0.70))])
    recs.append(("      DESCR ", value((3, "Phase reader fixture"))))
    # Phase 1: tetragonal, two-record atoms numbered 1, 2, 5.
    p = "CRS1  "
    recs.append((p + "  PNAM", value((3, "Tetragonal test phase"))))
    recs.append((p + " NATOM", value((1, "    3"))))
    recs += cell(p, (5.0, 5.0, 7.0), (90.0, 90.0, 90.0), angle_sigma=(0.01, 0.01, 0.01))
    recs.append((p + "SG SYM", value((3, "P 4/m"))))
    recs += two_record_atom(p, 1, "C", (0.1, 0.2, 0.3), 1.0, "C1", (0.011, 0.012, 0.013, 0.001, 0.002, 0.003), "A")
    recs += two_record_atom(p, 2, "O", (0.25, 0.25, 0.5), 0.5, "O2", (0.025, 9.0, 9.0, 9.0, 9.0, 9.0), "I")
    recs += two_record_atom(p, 5, "C", (0.4, 0.1, 0.0), 1.0, "C5", (0.03, 0, 0, 0, 0, 0), "I")
    recs.append((p + "AT  7A", value((3, "Q"))))  # beyond NATOM: never read
    # Phase 2: compact records, hexadecimal numbers 10 and 12.
    p = "CRS2  "
    recs.append((p + "  PNAM", value((3, "Compact test phase"))))
    recs.append((p + " NATOM", value((1, "    2"))))
    recs += cell(p, (6.0, 7.0, 8.0), (90.0, 100.0, 90.0), abc_sigma=(0.001, 0.002, 0.003), angle_sigma=(0.0, 0.02, 0.0))
    recs.append((p + "SG SYM", value((3, "P 21/c"))))
    recs += compact_atom(p, 10, "O", 0.75, (0.1, 0.2, 0.3), 0.02, "O10", "RS", 12, "I")
    recs += compact_atom(p, 12, "C", 1.0, (0.5, 0.25, 0.125), 0.015, "C12", "  ", 0, "")
    # Phase 3: Fourier peaks in P -1 (10 A cube, one carbon atom).
    p = "CRS3  "
    recs.append((p + "  PNAM", value((3, "Peak test phase"))))
    recs.append((p + " NATOM", value((1, "    1"))))
    recs += cell(p, (10.0, 10.0, 10.0), (90.0, 90.0, 90.0))
    recs.append((p + "SG SYM", value((3, "P -1"))))
    recs += two_record_atom(p, 1, "C", (0.1, 0.1, 0.1), 1.0, "C1", (0.02, 0, 0, 0, 0, 0), "I")
    # Limits 10 and 1; peak type radii 0.5, 0.5; peak distances C 1.0, O 0.0, peak type 0.3.
    recs.append((p + "PEAKRD", value((1, "  10.0   1.0 0.5 0.5 1.0 0.0 0.3"))))
    peaks = [
        # The text's first 10 columns are the height; its first word becomes the label.
        ((0.15, 0.1, 0.1), "      5.00  "),   # 0.5 A from C1: rejected
        ((0.3, 0.3, 0.3), "     10.00  "),    # |h| equal to the upper limit: ignored
        ((0.3, 0.3, 0.3), "      1.00  "),    # |h| equal to the lower limit: ignored
        ((0.85, 0.9, 0.9), "      6.00  "),   # its inverted image lies 0.5 A from C1: rejected
        ((0.5, 0.5, 0.5), "     -3.00P5"),    # accepted, label "-3.00P5"
        ((0.55, 0.5, 0.5), "      4.00  "),   # 0.5 A from the accepted peak (limit 0.6): rejected
        ((0.7, 0.7, 0.7), "      2.50  "),    # accepted, label "2.50"
    ]
    for m, (xyz, text) in enumerate(peaks, start=1):
        recs.append((p + "FPK%3d" % m, value(*((1 + 10 * i, f(x, 10, 5)) for i, x in enumerate(xyz)), (33, text))))
    recs.append((p + "FPK  9", value((1, f(0.9, 10, 5)), (33, "      5.00  "))))  # after the gap: never read
    return experiment(recs)


def main():
    for name, (order, band, older) in COVARIANCE_FILES.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(covariance_file(order, band, older))
    with open(os.path.join(HERE, "phases.EXP"), "wb") as out:
        out.write(phases_file())


if __name__ == "__main__":
    main()
