#!/usr/bin/env python3
"""Writes the BONDAG example: an experiment with three published structures and
the covariance file of its last least-squares cycle.

  make_bondag_example.py [DIR]     (default: examples/bondag beside this tool)

Writes DIR/MINERALS.EXP and DIR/MINERALS.CMT, then reads both back and checks
them, and prints to standard output (not into DIR) the distances and angles
that BONDAG should find, with standard uncertainties propagated to first order
in double precision by numerical differentiation of the geometry, so that the
program's listing can be compared with an independent calculation.

Phases (literature values, see examples/bondag/README.md):
  1  alpha-quartz SiO2, P 32 2 1      (Will, Bellotto, Parrish & Hart 1988)
  2  gypsum CaSO4.2H2O, I 1 2/c 1     (Henry, Weller & Wilson 2009)
  3  pyrite FeS2, P a -3              (Brostigen & Kjekshus 1969)

Experiment records are 80 columns (12-character key, 68-character value) with
CR LF. The covariance file is unformatted sequential: every record framed by
its byte count as a 4-byte integer before and after, little-endian, 32-bit
integers and reals, 8-character names.
"""
import math
import struct
import sys
from pathlib import Path

NAME = "MINERALS"
CYCLE = 7                 # least-squares cycle that wrote the covariance file
CHI2 = 1.3874             # reduced chi-squared of that cycle: the run value
DATE_SETUP = "Fri Dec 11 05:00:00 2026"
DATE_LSQ = "Fri Dec 11 05:42:17 2026"
KEY_FACTOR = 46340        # constraint key = parameter index * 46340 + variable


# --------------------------------------------------------------------------
# The structures, as published (coordinates, cell and their uncertainties).
# Operators are listed in the order in which the suite generates them for the
# symbol, so the operator numbers printed below are the codes BONDAG prints.
# --------------------------------------------------------------------------

def atom(label, element, xyz, sxyz, mult, u=None, su=None, ties=None, frac=1.0):
    """xyz and sxyz: coordinates and their uncertainties (0: fixed by symmetry).
    u, su: U11 U22 U33 U12 U13 U23 and uncertainties (0: fixed), or None for
    an isotropic atom without published displacement parameters.
    ties: {'Y': ('X', 1.0)} means y = 1.0 * x (one variable for both)."""
    return dict(label=label, type=element, xyz=list(xyz), sxyz=list(sxyz), mult=mult,
                u=u, su=su, ties=ties or {}, frac=frac)


PHASES = [
    dict(
        number=1,
        name="alpha-quartz SiO2 (Will, Bellotto, Parrish & Hart 1988)",
        cell=(4.91239, 4.91239, 5.40385, 90.0, 90.0, 120.0),
        cell_su=(0.00004, 0.00004, 0.00007, 0.0, 0.0, 0.0),
        symbol="P 32 2 1",
        laue=9,
        centric=False,
        centring=[(0, 0, 0)],
        operators=["x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3",
                   "y,x,-z", "-x,-x+y,-z+2/3", "x-y,-y,-z+1/3"],
        control="DMAX 3.20 DAGL 1.80",
        atoms=[
            atom("Si1", "SI", (0.4701, 0.0, 0.666667), (0.0004, 0.0, 0.0), 3),
            atom("O1", "O", (0.4139, 0.2674, 0.7856), (0.0007, 0.0007, 0.0006), 6),
        ],
    ),
    dict(
        number=2,
        name="gypsum CaSO4.2H2O (Henry, Weller & Wilson 2009)",
        cell=(5.68021, 15.2139, 6.53032, 90.0, 118.4837, 90.0),
        cell_su=(0.00013, 0.0004, 0.00015, 0.0, 0.0012, 0.0),
        symbol="I 1 2/c 1",
        laue=2,
        centric=True,
        centring=[(0, 0, 0), (0.5, 0.5, 0.5)],
        operators=["x,y,z", "-x,y,-z+1/2"],
        control="",          # no DMAX, no DAGL: cut-offs from the type radii
        atoms=[
            # U11 U22 U33 U12 U13 U23 (the paper lists U11 U12 U13 U22 U23 U33)
            atom("Ca1", "CA", (0.5, 0.07872, 0.25), (0.0, 0.00029, 0.0), 4,
                 (0.0138, 0.0126, 0.0005, 0.0, 0.0038, 0.0),
                 (0.0022, 0.0024, 0.0023, 0.0, 0.0019, 0.0)),
            atom("S2", "S", (0.0, 0.0775, 0.75), (0.0, 0.0004, 0.0), 4,
                 (0.0034, 0.007, 0.011, 0.0, 0.0010, 0.0),
                 (0.0035, 0.004, 0.004, 0.0, 0.0029, 0.0)),
            atom("O3", "O", (0.9649, 0.13261, 0.5519), (0.0004, 0.00016, 0.0004), 8,
                 (0.0094, 0.0206, 0.0087, -0.0005, 0.0022, 0.0082),
                 (0.0010, 0.0014, 0.0011, 0.0011, 0.0010, 0.0011)),
            atom("O4", "O", (0.7572, 0.02286, 0.6674), (0.0004, 0.00017, 0.0004), 8,
                 (0.0053, 0.0223, 0.0115, -0.0037, -0.0003, 0.0027),
                 (0.0011, 0.0014, 0.0012, 0.0013, 0.0010, 0.0012)),
            atom("O5", "O", (0.3808, 0.18264, 0.4569), (0.0006, 0.00020, 0.0005), 8,
                 (0.0219, 0.0243, 0.0267, -0.0077, 0.0176, -0.0058),
                 (0.0015, 0.0020, 0.0016, 0.0015, 0.0013, 0.0015)),
            atom("H6", "H", (0.2486, 0.15985, 0.5068), (0.0009, 0.00028, 0.0009), 8,
                 (0.0317, 0.039, 0.0510, -0.0016, 0.0352, 0.0008),
                 (0.0027, 0.004, 0.0031, 0.0024, 0.0024, 0.0023)),
            atom("H7", "H", (0.4067, 0.2419, 0.4937), (0.0010, 0.0004, 0.0010), 8,
                 (0.0381, 0.039, 0.050, 0.0016, 0.0233, -0.0103),
                 (0.0030, 0.004, 0.004, 0.0035, 0.0031, 0.0033)),
        ],
        # Distances and angles printed in the paper (its uncertainties came
        # from the full matrix of the refinement).
        published_distances={("S2", "O3"): "1.473(4)", ("S2", "O4"): "1.474(4)",
                              ("Ca1", "O3"): "2.5624(30)", ("Ca1", "O5"): "2.378(5)",
                              ("O5", "H6"): "1.011(6)", ("O5", "H7"): "0.926(8)",
                              ("H6", "H7"): "1.563(7)"},
    ),
    dict(
        number=3,
        name="pyrite FeS2 (Brostigen & Kjekshus 1969)",
        cell=(5.4179, 5.4179, 5.4179, 90.0, 90.0, 90.0),
        cell_su=(0.0011, 0.0011, 0.0011, 0.0, 0.0, 0.0),
        symbol="P a -3",
        laue=13,
        centric=True,
        centring=[(0, 0, 0)],
        operators=["x,y,z", "z,x,y", "y,z,x",
                   "x+1/2,y,-z+1/2", "-z+1/2,x+1/2,y", "y,-z+1/2,x+1/2",
                   "-z,x+1/2,-y+1/2", "-y+1/2,-z,x+1/2", "y+1/2,-z+1/2,-x",
                   "-x,y+1/2,-z+1/2", "-z+1/2,-x,y+1/2", "x+1/2,-y+1/2,-z"],
        control="DMAX 3.50 DAGL 2.50 NONE ONCR",
        atoms=[
            atom("Fe1", "FE", (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), 4),
            # S on the 3-fold axis: x = y = z, one least-squares variable.
            atom("S1", "S", (0.3840, 0.3840, 0.3840), (0.0005, 0.0005, 0.0005), 8,
                 ties={"Y": ("X", 1.0), "Z": ("X", 1.0)}),
        ],
    ),
]

# Atom types of the experiment: name, bond radius, angle radius (angstrom).
# The pair cut-offs are sums of radii; only gypsum (no DMAX/DAGL) uses them.
# H has a bond radius below its angle radius: BONDAG raises it to 0.95.
ATOM_TYPES = [("SI", 0.60, 0.60), ("O", 1.05, 1.05), ("CA", 1.55, 1.55),
              ("S", 0.60, 0.60), ("H", 0.50, 0.95), ("FE", 1.20, 1.20)]

# Least-squares controls, 8-character items (keyword in 1-4, value in 5-8).
LSQ_ITEMS = ["MXCY   7", "CVRG-200", "WGT 2050", "DSMN 700", "DSMX1000", "RFN-F   ",
             "SGLM  30", "SGLU9999", "MODWGT  ", "VIBR   0", "FREE 500", "MARQ 1.2",
             "CONJ   N", "XRYX 300", "MBW    0", "MAXX 0.5", "TUKE   0", "PRNT1280",
             "NEGI Z  "]


# --------------------------------------------------------------------------
# Small vector algebra
# --------------------------------------------------------------------------

def parse_operator(text):
    """'-y,x-y,z+2/3' -> (R rows of integers, t as fractions of a cell)."""
    rotation, translation = [], []
    for part in text.replace(" ", "").lower().split(","):
        row, shift, sign, i = [0, 0, 0], 0.0, 1, 0
        while i < len(part):
            ch = part[i]
            if ch in "+-":
                sign = 1 if ch == "+" else -1
                i += 1
            elif ch in "xyz":
                row["xyz".index(ch)] += sign
                sign, i = 1, i + 1
            else:
                j = i
                while j < len(part) and part[j] not in "+-xyz":
                    j += 1
                num, den = (part[i:j].split("/") + ["1"])[:2]
                shift += sign * float(num) / float(den)
                sign, i = 1, j
        rotation.append(row)
        translation.append(shift)
    return rotation, translation


def apply_operator(op, x):
    rotation, translation = op
    return [sum(rotation[r][k] * x[k] for k in range(3)) + translation[r] for r in range(3)]


def reduce_snap(x):
    out = []
    for v in x:
        w = math.fmod(math.fmod(v, 1.0) + 1.0, 1.0)
        out.append(0.0 if w > 0.9999 else w)
    return out


def metric_distance(cell6, u, v):
    """Distance between fractional u and v; cell6 = a, b, c, cos(alpha), cos(beta), cos(gamma)."""
    a, b, c, ca, cb, cg = cell6
    d1, d2, d3 = a * (u[0] - v[0]), b * (u[1] - v[1]), c * (u[2] - v[2])
    e = d1 * d1 + d2 * d2 + d3 * d3 + 2.0 * (d2 * d3 * ca + d1 * d3 * cb + d1 * d2 * cg)
    return math.sqrt(max(e, 0.0))


def cartesian(cell6, f):
    """A fractional difference in Cartesian angstrom (a along x, b in the x-y
    plane); cell6 holds a, b, c and the three cosines."""
    a, b, c, ca, cb, cg = cell6
    sg = math.sqrt(1.0 - cg * cg)
    volume = math.sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg)
    return [a * f[0] + b * cg * f[1] + c * cb * f[2], b * sg * f[1] + c * (ca - cb * cg) / sg * f[2],
            c * volume / sg * f[2]]


def cell_with_cosines(phase):
    a, b, c, al, be, ga = phase["cell"]
    return [a, b, c] + [math.cos(math.radians(t)) for t in (al, be, ga)]


# --------------------------------------------------------------------------
# Parameters, least-squares variables and their covariance
# --------------------------------------------------------------------------

U_NAMES = ["U11 ", "U22 ", "U33 ", "U12 ", "U13 ", "U23 "]


def parameter_name(phase_number, atom_number, item):
    return f"{phase_number:1d}{atom_number:3d}{item:<4s}"


class Refinement:
    """Parameter names (in covariance-file order), variables, constraint terms
    and the variance-covariance matrix of the variables."""

    def __init__(self, phases):
        self.names = []          # 8-character parameter names
        self.terms = []          # (parameter index, variable, coefficient), 1-based
        self.sigmas = []         # per variable
        self.var_label = []      # per variable: the name of its first parameter
        self.var_of = {}         # (phase, atom index, item) -> variable
        self.param_of = {}       # (phase, atom index, item) -> parameter index
        self.role = []           # per variable: (phase, atom index, kind, axis)
        for phase in phases:
            p = phase["number"]
            for n, at in enumerate(phase["atoms"], start=1):
                self._add_atom(p, n, at)
        self.matrix = self._covariance(phases)

    def _new_variable(self, name, sigma, role):
        self.sigmas.append(sigma)
        self.var_label.append(name)
        self.role.append(role)
        return len(self.sigmas)

    def _add_parameter(self, name, variable, coefficient, key):
        self.names.append(name)
        index = len(self.names)
        self.terms.append((index, variable, coefficient))
        self.param_of[key] = index

    def _add_atom(self, p, n, at):
        for axis, item in enumerate("XYZ"):
            if at["sxyz"][axis] <= 0.0:
                continue
            name = parameter_name(p, n, item)
            if item in at["ties"]:
                source, coefficient = at["ties"][item]
                variable = self.var_of[(p, n, source)]
            else:
                coefficient = 1.0
                variable = self._new_variable(name, at["sxyz"][axis], (p, n, "xyz", axis))
                self.var_of[(p, n, item)] = variable
            self._add_parameter(name, variable, coefficient, (p, n, item))
        if at["u"] is not None:
            for slot, item in enumerate(U_NAMES):
                if at["su"][slot] <= 0.0:
                    continue
                name = parameter_name(p, n, item)
                variable = self._new_variable(name, at["su"][slot], (p, n, "u", slot))
                self.var_of[(p, n, item.strip())] = variable
                self._add_parameter(name, variable, 1.0, (p, n, item.strip()))

    def _covariance(self, phases):
        """Published variances on the diagonal and these correlations:
        - coordinates of one atom: the correlation that isotropic positional
          errors give in the cell's fractional coordinates, cos of the
          reciprocal angle (quartz x-y +0.50, gypsum x-z +0.48);
        - H6 and H7 with their water oxygen O5, same coordinate: +0.20;
        - Si1 x with O1 x in quartz: -0.15;
        - U of one atom: U11-U33 +0.15, U11-U13 and U33-U13 +0.30."""
        count = len(self.sigmas)
        corr = [[1.0 if i == j else 0.0 for j in range(count)] for i in range(count)]
        by_role = {role: v - 1 for v, role in enumerate(self.role, start=1)}

        def set_corr(r1, r2, value):
            if r1 in by_role and r2 in by_role:
                i, j = by_role[r1], by_role[r2]
                corr[i][j] = corr[j][i] = value

        for phase in phases:
            p = phase["number"]
            recip = reciprocal_cosines(phase["cell"])
            labels = {at["label"]: n for n, at in enumerate(phase["atoms"], start=1)}
            for n, at in enumerate(phase["atoms"], start=1):
                for (i, j), k in (((1, 2), 0), ((0, 2), 1), ((0, 1), 2)):
                    if abs(recip[k]) > 1e-12:
                        set_corr((p, n, "xyz", i), (p, n, "xyz", j), recip[k])
                set_corr((p, n, "u", 0), (p, n, "u", 2), 0.15)
                set_corr((p, n, "u", 0), (p, n, "u", 4), 0.30)
                set_corr((p, n, "u", 2), (p, n, "u", 4), 0.30)
            if "O5" in labels:
                for h in ("H6", "H7"):
                    for axis in range(3):
                        set_corr((p, labels["O5"], "xyz", axis), (p, labels[h], "xyz", axis), 0.20)
            if "Si1" in labels and "O1" in labels:
                set_corr((p, labels["Si1"], "xyz", 0), (p, labels["O1"], "xyz", 0), -0.15)
        s = self.sigmas
        return [[corr[i][j] * s[i] * s[j] for j in range(count)] for i in range(count)]

    def covariance(self, p1, p2):
        """Covariance of two parameters through the constraint terms."""
        total = 0.0
        for i1, v1, c1 in self.terms:
            if i1 != p1:
                continue
            for i2, v2, c2 in self.terms:
                if i2 == p2:
                    total += c1 * c2 * self.matrix[v1 - 1][v2 - 1]
        return total


def reciprocal_cosines(cell):
    """cos alpha*, cos beta*, cos gamma* of the cell."""
    ca, cb, cg = (math.cos(math.radians(t)) for t in cell[3:])
    sa, sb, sg = (math.sin(math.radians(t)) for t in cell[3:])
    return ((cb * cg - ca) / (sb * sg), (ca * cg - cb) / (sa * sg), (ca * cb - cg) / (sa * sb))


def cholesky_ok(matrix):
    n = len(matrix)
    low = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            s = matrix[i][j] - sum(low[i][k] * low[j][k] for k in range(j))
            if i == j:
                if s <= 0.0:
                    return False
                low[i][i] = math.sqrt(s)
            else:
                low[i][j] = s / low[j][j]
    return True


# --------------------------------------------------------------------------
# Experiment file
# --------------------------------------------------------------------------

def record(key, value=""):
    assert len(key) == 12 and len(value) <= 68, (key, value)
    return key + value.ljust(68)


def real(value, width, decimals):
    return f"{value:{width}.{decimals}f}"


def e_format(value, width=15, digits=6):
    """Fortran E edit descriptor: 0.dddddd E+ee, right-justified."""
    if value == 0.0:
        exponent, mantissa = 0, 0.0
    else:
        exponent = math.floor(math.log10(abs(value))) + 1
        mantissa = value / 10.0 ** exponent
        if round(abs(mantissa), digits) >= 1.0:
            exponent, mantissa = exponent + 1, mantissa / 10.0
    text = f"{'-' if value < 0 else ''}0.{round(abs(mantissa) * 10 ** digits):0{digits}d}E{exponent:+03d}"
    return text.rjust(width)


def phase_records(phase):
    p = phase["number"]
    prefix = f"CRS{p:1d}  "
    a, b, c, al, be, ga = phase["cell"]
    sa, sb, sc, sal, sbe, sga = phase["cell_su"]
    records = [
        record(prefix + "  PNAM", "  " + phase["name"]),
        record(prefix + " NATOM", f"{len(phase['atoms']):5d}"),
        record(prefix + "  ABC ", real(a, 10, 5) + real(b, 10, 5) + real(c, 10, 5)),
        record(prefix + "  ASIG", real(sa, 10, 5) + real(sb, 10, 5) + real(sc, 10, 5)),
        record(prefix + "ANGLES", real(al, 10, 4) + real(be, 10, 4) + real(ga, 10, 4)),
        record(prefix + "ANGSIG", real(sal, 10, 4) + real(sbe, 10, 4) + real(sga, 10, 4)),
        record(prefix + "SG SYM", "  " + phase["symbol"]),
    ]
    for n, at in enumerate(phase["atoms"], start=1):
        refined = "X" if any(s > 0 for s in at["sxyz"]) else " "
        refined += "U" if at["u"] is not None else " "
        value_a = ("  " + at["type"].ljust(8) + "".join(real(v, 10, 6) for v in at["xyz"])
                   + real(at["frac"], 10, 6) + at["label"].ljust(8) + f"{at['mult']:4d}" + " " + refined + " ")
        if at["u"] is None:
            value_b = real(0.0, 10, 5) + " " * 50 + "  " + "I   "
        else:
            value_b = "".join(real(v, 10, 5) for v in at["u"]) + "  " + "A   "
        records.append(record(f"{prefix}AT{n:3d}A", value_a))
        records.append(record(f"{prefix}AT{n:3d}B", value_b))
    return records


def lsq_run_value():
    """Columns 1-43 text, 44-47 the cycle, 50-64 the run value (reduced chi**2)."""
    text = f"on {DATE_LSQ}   last cycle"
    assert len(text) <= 43
    return text.ljust(43) + f"{CYCLE:4d}" + "  " + e_format(CHI2)


def experiment_records(phases):
    title = "Quartz, gypsum and pyrite: published structures for BONDAG"
    records = [
        record("     VERSION", f"{6:5d}     {DATE_SETUP}"),
        record("      DESCR ", "  " + title),
        record("    HSTRY  1", f" SETUPR  {DATE_SETUP} created"),
        record("    HSTRY  2", f" LSQREF  {DATE_LSQ} cycle {CYCLE} Rwp 0.0684 chi**2 {CHI2:.4f}"),
        record(" EXPR NPHAS ", "".join(f"{1 if k <= len(phases) else 0:5d}" for k in range(1, 10))),
        record(" EXPR  NHST ", f"{1:5d}"),
        record(" EXPR  HTYP1", "  PXC "),
        record(" EXPR  NATYP", f"{len(ATOM_TYPES):5d}"),
        record("  LSQR  RUN ", lsq_run_value()),
        record("HST  1  HNAM", "  Cu K-alpha1 powder pattern, 10-140 deg 2-theta"),
        record("HST  1 BANK ", f"{1:5d}"),
        record("HST  1 ICONS", real(1.54056, 10, 5) + real(0.0, 10, 5)),
        record("HST  1 EPHAS", "".join(f"{0:5d}" for _ in range(9)) + "    N"),
    ]
    for t, (name, bond, angle) in enumerate(ATOM_TYPES, start=1):
        records.append(record(f" EXPR ATYP{t:2d}", "  " + name.ljust(8) + " " * 5 + real(bond, 10, 5) + real(angle, 10, 5)))
    for n in range(0, len(LSQ_ITEMS), 8):
        items = LSQ_ITEMS[n:n + 8]
        assert all(len(item) == 8 for item in items)
        records.append(record(f"  LSQR CDAT{n // 8 + 1:1d}", "  " + "".join(items)))
    for phase in phases:
        records.append(record(f"  BDAG CDAT{phase['number']:1d}", "  " + phase["control"]))
        records += phase_records(phase)
    records.append(record("ZZZZZZZZZZZZ", "  Last EXP file record"))
    records.sort(key=lambda r: r[:12].encode("ascii"))
    return records


# --------------------------------------------------------------------------
# Covariance file
# --------------------------------------------------------------------------

def framed(payload):
    return struct.pack("<i", len(payload)) + payload + struct.pack("<i", len(payload))


def covariance_file(fit):
    count = len(fit.sigmas)
    names = b"".join(n.encode("ascii") for n in fit.names)
    items = b"".join(label.encode("ascii") for label in fit.var_label)
    first = (struct.pack("<ii", CYCLE, len(fit.names)) + names + struct.pack("<i", count) + items
             + struct.pack("<f", CHI2))
    upper = [fit.matrix[u][w] for u in range(count) for w in range(u, count)]
    second = struct.pack("<ii", len(upper), 0) + struct.pack(f"<{len(upper)}f", *upper)
    terms = sorted(fit.terms)
    third = struct.pack("<i", len(terms)) + b"".join(
        struct.pack("<if", index * KEY_FACTOR + variable, coefficient) for index, variable, coefficient in terms)
    return framed(first) + framed(second) + framed(third)


# --------------------------------------------------------------------------
# Read-back checks
# --------------------------------------------------------------------------

def check_experiment(path):
    data = Path(path).read_bytes()
    assert len(data) % 82 == 0, "not a whole number of 82-byte records"
    keys = []
    for n in range(len(data) // 82):
        rec = data[82 * n:82 * n + 82]
        assert rec[80:] == b"\r\n", f"record {n + 1} does not end in CR LF"
        assert all(32 <= ch < 127 for ch in rec[:80]), f"record {n + 1} holds a non-printing byte"
        keys.append(rec[:12])
    assert keys == sorted(keys), "keys are not in ascending order"
    assert len(set(keys)) == len(keys), "a key occurs twice"
    assert keys[-1] == b"ZZZZZZZZZZZZ", "the end record is not last"
    assert all(k.strip() and k != b"~" * 12 for k in keys), "blank or deleted key"
    return len(keys)


def read_covariance_file(path):
    data = Path(path).read_bytes()
    records, at = [], 0
    while at < len(data):
        (length,) = struct.unpack_from("<i", data, at)
        payload = data[at + 4:at + 4 + length]
        (trailer,) = struct.unpack_from("<i", data, at + 4 + length)
        assert trailer == length, "record length markers differ"
        records.append(payload)
        at += length + 8
    assert len(records) == 3
    first, second, third = records
    cycle, count = struct.unpack_from("<ii", first, 0)
    names = [first[8 + 8 * i:16 + 8 * i].decode("ascii") for i in range(count)]
    at = 8 + 8 * count
    (variables,) = struct.unpack_from("<i", first, at)
    at += 4 + 8 * variables
    (file_value,) = struct.unpack_from("<f", first, at)
    assert at + 4 == len(first)
    length, band = struct.unpack_from("<ii", second, 0)
    assert band == 0 and length == variables * (variables + 1) // 2 and len(second) == 8 + 4 * length
    matrix = struct.unpack_from(f"<{length}f", second, 8)
    (term_count,) = struct.unpack_from("<i", third, 0)
    assert len(third) == 4 + 8 * term_count
    terms = [struct.unpack_from("<if", third, 4 + 8 * k) for k in range(term_count)]
    params = [key // KEY_FACTOR for key, _ in terms]
    assert params == sorted(params), "terms are not sorted by parameter"
    return dict(cycle=cycle, names=names, variables=variables, file_value=file_value,
                matrix=matrix, terms=terms)


def element(matrix, variables, v, w):
    """M(v, w) of a full upper-triangle matrix stored row by row (1-based)."""
    u, s = min(v, w), abs(v - w)
    length = len(matrix)
    first = length - (variables - u + 1) * (variables - u + 2) // 2 + 1
    return matrix[first + s - 1]


def check_covariance_file(path, fit):
    cmt = read_covariance_file(path)
    assert cmt["cycle"] == CYCLE and cmt["names"] == fit.names
    for index, name in enumerate(cmt["names"], start=1):
        variance = 0.0
        mine = [(key % KEY_FACTOR, c) for key, c in cmt["terms"] if key // KEY_FACTOR == index]
        for v, c1 in mine:
            for w, c2 in mine:
                variance += c1 * c2 * element(cmt["matrix"], cmt["variables"], v, w)
        expected = fit.covariance(index, index)
        assert abs(variance - expected) <= 1e-6 * expected, (name, variance, expected)
    return cmt


# --------------------------------------------------------------------------
# What BONDAG should find: the search in its order, uncertainties by
# numerical differentiation in double precision
# --------------------------------------------------------------------------

class PhaseGeometry:
    def __init__(self, phase, fit):
        self.phase = phase
        self.fit = fit
        self.ops = [parse_operator(text) for text in phase["operators"]]
        self.cell6 = cell_with_cosines(phase)
        self.cell_cov = self._cell_covariance()

    def _cell_covariance(self):
        """Cell block as BONDAG builds it, with its tie rule for Laue class > 3:
        b tied to a; on rhombohedral axes and in cubic cells c tied to a too
        (one length, fully correlated), and on rhombohedral axes the three
        angles tied; on hexagonal axes the angles are fixed."""
        p = self.phase
        s = list(p["cell_su"][:3]) + [math.sin(math.radians(t)) * st / 57.295776
                                     for t, st in zip(p["cell"][3:], p["cell_su"][3:])]
        cov = [[0.0] * 6 for _ in range(6)]
        laue = p["laue"]
        if laue > 3:
            s[1] = s[0]
            cov[0][1] = cov[1][0] = s[0] ** 2
            if laue in (6, 7, 13, 14):
                s[2] = s[0]
                cov[0][2] = cov[2][0] = cov[1][2] = cov[2][1] = s[0] ** 2
            if laue in (6, 7):
                s[4] = s[5] = s[3]
                for i, j in ((3, 4), (3, 5), (4, 5)):
                    cov[i][j] = cov[j][i] = s[3] ** 2
            elif 8 <= laue <= 12:
                s[3] = s[4] = s[5] = 0.0
        for k in range(6):
            cov[k][k] = s[k] ** 2
        return cov

    def equivalents(self, x):
        """(position, operator code) in BONDAG's order, coinciding images dropped."""
        out, seen = [], []
        for ci, shift in enumerate(self.phase["centring"]):
            for sign in ((1, -1) if self.phase["centric"] else (1,)):
                for k, op in enumerate(self.ops, start=1):
                    y = apply_operator(op, x)
                    y = [sign * v + s for v, s in zip(y, shift)]
                    reduced = reduce_snap(y)
                    if any(all(abs(r - q) <= 0.0002 for r, q in zip(reduced, old)) for old in seen):
                        continue
                    seen.append(reduced)
                    out.append((y, (100 * ci + k) * sign))
        return out

    def image(self, coords, j, code, shift):
        """Position of atom j under operator code and lattice shift, from coords."""
        ci, k = divmod(abs(code), 100)
        y = apply_operator(self.ops[k - 1], coords[j])
        sign = 1 if code > 0 else -1
        return [sign * v + s + t for v, s, t in zip(y, self.phase["centring"][ci], shift)]

    def coords(self):
        return [list(at["xyz"]) for at in self.phase["atoms"]]

    def radii(self, t):
        name, bond, angle = next(r for r in ATOM_TYPES if r[0] == t)
        return max(bond, angle), angle

    def cutoffs(self, i, j):
        words = self.phase["control"].split()
        atoms = self.phase["atoms"]
        bi, ai = self.radii(atoms[i]["type"])
        bj, aj = self.radii(atoms[j]["type"])
        dmax = float(words[1]) if len(words) > 1 and words[0] == "DMAX" else abs(bi) + bj
        dagl = float(words[3]) if len(words) > 3 and words[2] == "DAGL" else abs(ai) + aj
        return dmax, dagl

    def neighbours(self, i):
        """Every distance around central atom i in search order; kept ones
        flagged: of those within DAGL the 25 nearest (equal ones, to 1e-5 A,
        in search order)."""
        found = []
        xi = self.phase["atoms"][i]["xyz"]
        for j, at in enumerate(self.phase["atoms"]):
            dmax, dagl = self.cutoffs(i, j)
            for pos, code in self.equivalents(at["xyz"]):
                base = [int(xi[k] - pos[k]) for k in range(3)]
                for t1 in range(base[0] - 1, base[0] + 2):
                    for t2 in range(base[1] - 1, base[1] + 2):
                        for t3 in range(base[2] - 1, base[2] + 2):
                            shifted = [pos[0] + t1, pos[1] + t2, pos[2] + t3]
                            d = metric_distance(self.cell6, xi, shifted)
                            if not (1e-4 <= d <= max(dmax, dagl)):
                                continue
                            found.append(dict(j=j, code=code, shift=(t1, t2, t3), d=d, keep=False,
                                              dagl=dagl))
        within = [nb for nb in found if nb["d"] <= nb["dagl"]]
        for nb in sorted(within, key=lambda nb: round(nb["d"] * 1e5))[:25]:
            nb["keep"] = True
        return found

    # Uncertainty of any geometric value f(cell6, coords) of this phase.
    def sigma(self, function, step=1e-6):
        cell_grad = []
        for k in range(6):
            h = step * max(1.0, abs(self.cell6[k]))
            up, down = list(self.cell6), list(self.cell6)
            up[k] += h
            down[k] -= h
            cell_grad.append((function(up, self.coords()) - function(down, self.coords())) / (2 * h))
        variance = sum(cell_grad[i] * cell_grad[j] * self.cell_cov[i][j] for i in range(6) for j in range(6))
        p = self.phase["number"]
        var_grad = {}
        for n, at in enumerate(self.phase["atoms"]):
            for axis, item in enumerate("XYZ"):
                index = self.fit.param_of.get((p, n + 1, item))
                if index is None:
                    continue
                up, down = self.coords(), self.coords()
                up[n][axis] += step
                down[n][axis] -= step
                derivative = (function(self.cell6, up) - function(self.cell6, down)) / (2 * step)
                for pi, v, c in self.fit.terms:
                    if pi == index:
                        var_grad[v] = var_grad.get(v, 0.0) + c * derivative
        for v, gv in var_grad.items():
            for w, gw in var_grad.items():
                variance += gv * gw * self.fit.matrix[v - 1][w - 1]
        return math.sqrt(abs(variance))

    def distance_with_sigma(self, i, nb):
        def f(cell6, coords):
            return metric_distance(cell6, coords[i], self.image(coords, nb["j"], nb["code"], nb["shift"]))
        return f(self.cell6, self.coords()), self.sigma(f)

    def angle_with_sigma(self, i, p, q):
        def cosine(cell6, coords):
            xp = self.image(coords, p["j"], p["code"], p["shift"])
            xq = self.image(coords, q["j"], q["code"], q["shift"])
            dp = metric_distance(cell6, coords[i], xp)
            dq = metric_distance(cell6, coords[i], xq)
            e = metric_distance(cell6, xp, xq) ** 2
            return (dp * dp + dq * dq - e) / (2 * dp * dq)

        def theta(cell6, coords):
            """The angle from the Cartesian bond vectors, stable near 0 and 180
            degrees: atan2(|u x v|, u . v)."""
            u = cartesian(cell6, [a - b for a, b in zip(self.image(coords, p["j"], p["code"], p["shift"]), coords[i])])
            v = cartesian(cell6, [a - b for a, b in zip(self.image(coords, q["j"], q["code"], q["shift"]), coords[i])])
            n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
            return math.atan2(math.sqrt(sum(c * c for c in n)), sum(a * b for a, b in zip(u, v)))

        cos_theta = max(-1.0, min(1.0, cosine(self.cell6, self.coords())))
        if abs(cos_theta) >= 0.9999:
            # Near 0 or 180 degrees BONDAG takes the angle and its uncertainty
            # from theta itself; linear by symmetry, theta cannot move (the
            # numerical derivatives are then 0 too).
            return math.degrees(theta(self.cell6, self.coords())), math.degrees(self.sigma(theta))
        s = self.sigma(cosine) / math.sqrt(1.0 - cos_theta * cos_theta)
        return math.degrees(math.acos(cos_theta)), math.degrees(s)


def esd(value, sigma, floor, minimum_decimals):
    """Value with its uncertainty in brackets, in the way BONDAG prints it."""
    decimals = max(minimum_decimals, int(1.545 - math.log10(max(sigma, floor))))
    digits = int(sigma * 10 ** decimals + 0.5)
    return f"{value:.{decimals}f}({digits})"


def symmetry_text(nb):
    return f"{nb['code']:4d}" + "".join(f"{t:2d}" for t in nb["shift"])


def report(phases, fit):
    for phase in phases:
        geo = PhaseGeometry(phase, fit)
        atoms = phase["atoms"]
        print(f"\n=== Phase {phase['number']}: {phase['name']}, {phase['symbol']}"
              f"  (control: '{phase['control']}')")
        for i, at in enumerate(atoms):
            found = geo.neighbours(i)
            print(f"\n  {at['label']} ({len(found)} distances, {sum(n['keep'] for n in found)} kept for angles)")
            for nb in found:
                d, s = geo.distance_with_sigma(i, nb)
                label = f"{at['label']}_{atoms[nb['j']]['label']}"
                print(f"    {label:<12s} {esd(d, s, 1e-4, 1):>12s}  {d:9.5f} {s:8.5f}  {symmetry_text(nb)}"
                      f"{'  kept' if nb['keep'] else ''}")
            kept = [nb for nb in found if nb["keep"]]
            for a in range(len(kept)):
                for b in range(a + 1, len(kept)):
                    theta, s = geo.angle_with_sigma(i, kept[a], kept[b])
                    label = f"{atoms[kept[a]['j']]['label']}_{at['label']}_{atoms[kept[b]['j']]['label']}"
                    print(f"      {label:<16s} {esd(theta, s, 0.01, 0):>11s}  {theta:9.4f} {s:7.4f}"
                          f"  {symmetry_text(kept[a])}  {symmetry_text(kept[b])}")
        published = phase.get("published_distances", {})
        if published:
            print("\n  Shortest distances against the values printed in the paper:")
            for (l1, l2), text in published.items():
                i = next(k for k, at in enumerate(atoms) if at["label"] == l1)
                best = min((nb for nb in geo.neighbours(i) if atoms[nb["j"]]["label"] == l2),
                           key=lambda nb: nb["d"])
                d, s = geo.distance_with_sigma(i, best)
                print(f"    {l1}-{l2:<5s} paper {text:<11s} here {esd(d, s, 1e-4, 1)}")


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "examples" / "bondag"
    out.mkdir(parents=True, exist_ok=True)
    fit = Refinement(PHASES)
    assert cholesky_ok(fit.matrix), "the covariance matrix is not positive definite"
    exp_path, cmt_path = out / f"{NAME}.EXP", out / f"{NAME}.CMT"
    exp_path.write_bytes("".join(r + "\r\n" for r in experiment_records(PHASES)).encode("ascii"))
    cmt_path.write_bytes(covariance_file(fit))
    count = check_experiment(exp_path)
    cmt = check_covariance_file(cmt_path, fit)
    print(f"Wrote {exp_path} ({count} records) and {cmt_path}"
          f" (cycle {cmt['cycle']}, {len(cmt['names'])} parameters, {cmt['variables']} variables,"
          f" {len(cmt['terms'])} constraint terms)")
    print("\nParameters and variables (name: variable x coefficient, sigma):")
    for index, name in enumerate(fit.names, start=1):
        terms = [(v, c) for i, v, c in fit.terms if i == index]
        text = " + ".join(f"{c:g} x v{v}" for v, c in terms)
        print(f"  {index:3d} '{name}' = {text:<12s} sigma {math.sqrt(fit.covariance(index, index)):.5f}")
    report(PHASES, fit)


if __name__ == "__main__":
    main()
