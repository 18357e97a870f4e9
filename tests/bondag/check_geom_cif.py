#!/usr/bin/python3
"""Checks BONDAG's geometry CIFs (NAME_geom.cif) independently of BONDAG.

Every file must parse with gemmi's CIF reader. In every data block, every bond
(_geom_bond_), contact (_geom_contact_) and angle is recomputed from the
block's own cell, atom sites, symmetry operations and site-symmetry codes
(n_klm: operation n, then the translation k-5, l-5, m-5) and compared with
the listed value: within 2e-4 A or the printed s.u., whichever is larger;
angles within 0.02 deg or the s.u., and 0.25 deg within 1 deg of 0 or 180
(coordinates in the CIF are rounded to their s.u.s). No two distance rows may
be one bond seen from its two ends (the second row's atoms those of the first
exchanged, and an operation of the loop with a lattice translation taking the
first pair of positions onto the second, ends exchanged). The symmetry loop
must be a group whose operation 1 is the identity; where gemmi knows the H-M
name, its operations must be the loop's (modulo whole cells);
U_iso_or_equiv of an anisotropic atom must be its U_eq. Every torsion
(_geom_torsion_, in (-180, 180]) and hydrogen bond (_geom_hbond_: D-H, H...A,
D...A, D-H...A) is recomputed with gemmi from the same sites and codes, within
0.02 deg (2e-4 A) or the s.u.; no torsion may be an earlier row's again
(reversed, or moved by an operation of the loop); their publ_flag is "?".

Options:
  --names               every H-M name must be known to gemmi
  --allow-name NAME     an H-M name that may be unknown to gemmi or mean other
                        operations (a setting the interpreter places at another
                        origin than the Tables); may be repeated
  --publication FILE    the run's publication file: each block's bond and
                        contact rows must be its distance lines of that phase
                        and its angles its angle lines, in order, less the
                        lines that involve a Fourier peak or a translation
                        outside -4..4, with the same values and publ_flag yes
                        exactly where the flag is Y; a distance line that is
                        an earlier row's bond seen from its other end has no
                        row of its own but its flag counts in that row (the
                        first such), and every other line has exactly one; a
                        line whose neighbour takes part in an angle of its
                        central atom is in the bond loop, not the contacts

Usage: check_geom_cif.py [--names] [--allow-name NAME] [--publication NAME.BONDAG] FILE.cif ...
Exit status 0 when everything holds, 1 otherwise (the faults are listed).
"""
import math
import re
import sys

import gemmi

DISTANCE_TOLERANCE = 2e-4
ANGLE_TOLERANCE = 0.02
LINEAR_ANGLE_TOLERANCE = 0.25
SITE_CODE = re.compile(r"^(\d+)_([1-9])([1-9])([1-9])$")
NUMBER = re.compile(r"^([-+]?\d*\.?\d*)(?:\((\d+)\))?$")


class Faults:
    def __init__(self):
        self.items = []

    def add(self, where, text):
        self.items.append("%s: %s" % (where, text))


def number(text):
    """(value, s.u.) of a CIF number; the s.u. is 0 when none is given."""
    match = NUMBER.match(text)
    if not match or match.group(1) in ("", ".", "-", "+"):
        raise ValueError("not a number: %r" % text)
    value_text, su_text = match.groups()
    decimals = len(value_text.split(".")[1]) if "." in value_text else 0
    su = int(su_text) * 10.0 ** -decimals if su_text else 0.0
    return float(value_text), su, decimals


def column(block, tag):
    """The values of a tag, unquoted; the null values "." and "?" as they stand."""
    values = block.find_values(tag)
    raw = [values[i] for i in range(len(values))] if values else []
    return [value if value in (".", "?") else gemmi.cif.as_string(value) for value in raw]


class Geometry:
    """The metric of a block's cell and the positions its codes name."""

    def __init__(self, cell, operations, sites):
        a, b, c, alpha, beta, gamma = cell
        ca, cb, cg = (math.cos(math.radians(t)) for t in (alpha, beta, gamma))
        self.metric = [[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]]
        self.operations = operations  # id -> gemmi.Op
        self.sites = sites  # label -> (x, y, z)

    def position(self, label, code):
        xyz = self.sites[label]
        if code == ".":
            return list(xyz)
        match = SITE_CODE.match(code)
        if not match:
            raise KeyError("site symmetry %r" % code)
        op = self.operations[int(match.group(1))]
        moved = op.apply_to_xyz(list(xyz))
        return [moved[i] + int(match.group(i + 2)) - 5 for i in range(3)]

    def distance(self, p, q):
        d = [p[i] - q[i] for i in range(3)]
        return math.sqrt(max(0.0, sum(d[i] * self.metric[i][j] * d[j] for i in range(3) for j in range(3))))

    def angle(self, p, centre, q):
        u = [p[i] - centre[i] for i in range(3)]
        v = [q[i] - centre[i] for i in range(3)]
        dot = sum(u[i] * self.metric[i][j] * v[j] for i in range(3) for j in range(3))
        norm = self.distance(p, centre) * self.distance(q, centre)
        return math.degrees(math.acos(max(-1.0, min(1.0, dot / norm)))) if norm > 0 else 0.0


def reduced(op):
    """An operation as rotation and translation modulo whole cells, hashable."""
    rot = tuple(tuple(row) for row in op.rot)
    return rot, tuple(t % gemmi.Op.DEN for t in op.tran)


def check_symmetry(where, block, faults):
    ids = column(block, "_space_group_symop_id")
    texts = column(block, "_space_group_symop_operation_xyz")
    operations = {}
    for expected, (ident, text) in enumerate(zip(ids, texts), 1):
        if ident != str(expected):
            faults.add(where, "symop ids are not 1, 2, ... (%s at place %d)" % (ident, expected))
        operations[int(ident)] = gemmi.Op(text)
    if not operations:
        return operations
    if operations[1].triplet() != "x,y,z":
        faults.add(where, "operation 1 is %s, not the identity" % operations[1].triplet())
    loop_set = {reduced(op) for op in operations.values()}
    if len(loop_set) != len(operations):
        faults.add(where, "two symmetry operations are the same modulo whole cells")
    for p in operations.values():
        for q in operations.values():
            if reduced(p * q) not in loop_set:
                faults.add(where, "the operations are not a group: %s * %s" % (p.triplet(), q.triplet()))
                return operations
    return operations


def check_name(where, block, operations, options, faults):
    name = block.find_value("_space_group_name_H-M_alt")
    if name is None:
        faults.add(where, "no _space_group_name_H-M_alt")
        return
    name = gemmi.cif.as_string(name)
    if name in options["allowed"]:
        return
    group = gemmi.find_spacegroup_by_name(name)
    if group is None:
        if options["names"]:
            faults.add(where, "gemmi does not know the H-M name %r" % name)
        return
    named = {reduced(op) for op in group.operations()}
    listed = {reduced(op) for op in operations.values()}
    if named != listed:
        faults.add(where, "H-M name %r means other operations than the symop loop (%s)" % (name, group.xhm()))


def read_sites(where, block, faults):
    labels = column(block, "_atom_site_label")
    if len(set(labels)) != len(labels):
        faults.add(where, "atom site labels are not unique")
    sites, order = {}, []
    coordinates = [column(block, "_atom_site_fract_" + axis) for axis in "xyz"]
    for k, label in enumerate(labels):
        sites[label] = tuple(number(coordinates[i][k])[0] for i in range(3))
        order.append(label)
    return sites, order


def check_equivalent_u(where, block, cell, faults):
    """U_iso_or_equiv of a Uani atom against 1/3 sum U^ij a*_i a*_j a_i.a_j."""
    labels = column(block, "_atom_site_label")
    kinds = column(block, "_atom_site_adp_type")
    listed = dict(zip(labels, column(block, "_atom_site_U_iso_or_equiv")))
    aniso = column(block, "_atom_site_aniso_label")
    uij = [column(block, "_atom_site_aniso_U_" + s) for s in ("11", "22", "33", "12", "13", "23")]
    unit_cell = gemmi.UnitCell(*cell)
    reciprocal = unit_cell.reciprocal()
    star = (reciprocal.a, reciprocal.b, reciprocal.c)
    a, b, c, alpha, beta, gamma = cell
    dots = {(0, 0): a * a, (1, 1): b * b, (2, 2): c * c, (0, 1): a * b * math.cos(math.radians(gamma)),
            (0, 2): a * c * math.cos(math.radians(beta)), (1, 2): b * c * math.cos(math.radians(alpha))}
    pairs = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    anisotropic = {label for label, kind in zip(labels, kinds) if kind == "Uani"}
    if anisotropic != set(aniso):
        faults.add(where, "the aniso loop does not hold exactly the Uani atoms")
    for k, label in enumerate(aniso):
        u = [number(uij[m][k])[0] for m in range(6)]
        ueq = sum((1 if i == j else 2) * u[m] * star[i] * star[j] * dots[(i, j)] for m, (i, j) in enumerate(pairs)) / 3
        value, _, decimals = number(listed[label])
        if abs(value - ueq) > 0.5 * 10.0 ** -decimals + 2e-5:
            faults.add(where, "U_eq of %s is %s, recomputed %.6f" % (label, listed[label], ueq))


SAME_POSITION = 1e-3  # CIF coordinates are rounded to their s.u.s
BOND_TAGS = ("atom_site_label_1", "atom_site_label_2", "distance", "site_symmetry_2", "publ_flag")
CONTACT_TAGS = ("atom_site_label_1", "atom_site_label_2", "distance", "site_symmetry_1", "site_symmetry_2",
                "publ_flag")


def distance_rows(block):
    """Bond and contact rows as (loop, label 1, label 2, distance, code 1, code 2, flag)."""
    rows = [("bond", l1, l2, text, ".", code, flag) for l1, l2, text, code, flag in
            zip(*(column(block, "_geom_bond_" + tag) for tag in BOND_TAGS))]
    rows += [("contact", l1, l2, text, code1, code2, flag) for l1, l2, text, code1, code2, flag in
             zip(*(column(block, "_geom_contact_" + tag) for tag in CONTACT_TAGS))]
    return rows


def close(p, q):
    return all(abs(p[i] - q[i]) < SAME_POSITION for i in range(3))


def other_end(geometry, first, second):
    """Whether distance `second` (label, code, label, code) is `first` seen from
    its other end: labels exchanged and some operation h of the loop, with a
    lattice translation, takes first's atom 1 onto second's atom 2 and first's
    atom 2 onto second's atom 1."""
    label1, code1, label2, code2 = first
    if (second[0], second[2]) != (label2, label1):
        return False
    p1, q1 = geometry.position(label1, code1), geometry.position(label2, code2)
    p2, q2 = geometry.position(second[0], second[1]), geometry.position(second[2], second[3])
    for op in geometry.operations.values():
        moved = op.apply_to_xyz(list(p1))
        shift = [round(q2[i] - moved[i]) for i in range(3)]
        if not close([moved[i] + shift[i] for i in range(3)], q2):
            continue
        image = op.apply_to_xyz(list(q1))
        if close([image[i] + shift[i] for i in range(3)], p2):
            return True
    return False


def angle_tolerance(value, su):
    near_linear = value < 1.0 or value > 179.0
    return max(LINEAR_ANGLE_TOLERANCE if near_linear else ANGLE_TOLERANCE, su)


def check_geometry(where, block, geometry, faults):
    bonds = distance_rows(block)
    seen = {}  # (label 1, label 2) -> the rows so far, as (label, code, label, code)
    for kind, label1, label2, text, code1, code2, flag in bonds:
        try:
            value, su, _ = number(text)
            found = geometry.distance(geometry.position(label1, code1), geometry.position(label2, code2))
        except (KeyError, ValueError) as error:
            faults.add(where, "%s %s-%s %s: %s" % (kind, label1, label2, code2, error))
            continue
        if abs(found - value) > max(DISTANCE_TOLERANCE, su):
            faults.add(where, "%s %s-%s %s is %s, recomputed %.5f" % (kind, label1, label2, code2, text, found))
        if flag not in ("yes", "no"):
            faults.add(where, "%s publ_flag %r" % (kind, flag))
        row = (label1, code1, label2, code2)
        for earlier in seen.get((label2, label1), []):
            if other_end(geometry, earlier, row):
                faults.add(where, "%s %s-%s %s is the row %s-%s %s seen from its other end" %
                           (kind, label1, label2, code2, earlier[0], earlier[2], earlier[3]))
                break
        seen.setdefault((label1, label2), []).append(row)
    angles = list(zip(*(column(block, "_geom_angle" + tag) for tag in
                        ("_atom_site_label_1", "_atom_site_label_2", "_atom_site_label_3", "",
                         "_site_symmetry_1", "_site_symmetry_3", "_publ_flag"))))
    for label1, label2, label3, text, code1, code3, flag in angles:
        try:
            value, su, _ = number(text)
            found = geometry.angle(geometry.position(label1, code1), geometry.position(label2, "."),
                                   geometry.position(label3, code3))
        except (KeyError, ValueError) as error:
            faults.add(where, "angle %s-%s-%s: %s" % (label1, label2, label3, error))
            continue
        if abs(found - value) > angle_tolerance(value, su):
            faults.add(where, "angle %s-%s-%s (%s, %s) is %s, recomputed %.3f" %
                       (label1, label2, label3, code1, code3, text, found))
        if flag not in ("yes", "no"):
            faults.add(where, "angle publ_flag %r" % flag)
    return len(bonds), len(angles)


def same_sites(operations, first, second):
    """Whether an operation of the block (with a lattice translation) takes
    the places of `first` onto those of `second`, in order."""
    for op in operations.values():
        moved = [op.apply_to_xyz(list(x)) for x in first]
        shift = [round(second[0][i] - moved[0][i]) for i in range(3)]
        if all(close([m[i] + shift[i] for i in range(3)], y) for m, y in zip(moved, second)):
            return True
    return False


def check_torsions_and_hbonds(where, block, geometry, cell, faults):
    """Every torsion and hydrogen bond recomputed with gemmi from the block's
    sites and codes; no torsion twice (reversed, or moved by an operation);
    publ_flag "?"."""
    unit = gemmi.UnitCell(*cell)

    def cartesian(x):
        return unit.orthogonalize(gemmi.Fractional(*x))

    torsions = list(zip(*(column(block, "_geom_torsion" + tag) for tag in
                          ("_atom_site_label_1", "_atom_site_label_2", "_atom_site_label_3",
                           "_atom_site_label_4", "", "_site_symmetry_1", "_site_symmetry_2",
                           "_site_symmetry_3", "_site_symmetry_4", "_publ_flag"))))
    seen = {}
    for row in torsions:
        labels, text, codes, flag = row[0:4], row[4], row[5:9], row[9]
        name = "torsion %s" % "-".join(labels)
        try:
            value, su, _ = number(text)
            places = [geometry.position(label, code) for label, code in zip(labels, codes)]
        except (KeyError, ValueError) as error:
            faults.add(where, "%s: %s" % (name, error))
            continue
        found = math.degrees(gemmi.calculate_dihedral(*(cartesian(x) for x in places)))
        if abs((found - value + 180.0) % 360.0 - 180.0) > max(ANGLE_TOLERANCE, su) or not -180.0 < value <= 180.0:
            faults.add(where, "%s %s is %s, recomputed %.3f" % (name, codes, text, found))
        if flag != "?":
            faults.add(where, "%s publ_flag %r" % (name, flag))
        key = min(tuple(labels), tuple(reversed(labels)))
        for earlier_labels, earlier in seen.get(key, []):
            forward = earlier if earlier_labels == tuple(labels) else earlier[::-1]
            if same_sites(geometry.operations, forward, places):
                faults.add(where, "%s %s is an earlier row's torsion again" % (name, codes))
                break
        seen.setdefault(key, []).append((tuple(labels), places))
    hbonds = list(zip(*(column(block, "_geom_hbond" + tag) for tag in
                        ("_atom_site_label_D", "_atom_site_label_H", "_atom_site_label_A", "_distance_DH",
                         "_distance_HA", "_distance_DA", "_angle_DHA", "_site_symmetry_A", "_site_symmetry_D",
                         "_publ_flag"))))
    for d, h, a, dh, ha, da, dha, code_a, code_d, flag in hbonds:
        name = "hydrogen bond %s-%s...%s %s" % (d, h, a, code_a)
        try:
            at_d, at_h, at_a = geometry.position(d, code_d), geometry.position(h, "."), geometry.position(a, code_a)
            values = [number(text) for text in (dh, ha, da, dha)]
        except (KeyError, ValueError) as error:
            faults.add(where, "%s: %s" % (name, error))
            continue
        found = [geometry.distance(at_d, at_h), geometry.distance(at_h, at_a), geometry.distance(at_d, at_a),
                 geometry.angle(at_d, at_h, at_a)]
        for (value, su, _), recomputed, tolerance in zip(values, found, [DISTANCE_TOLERANCE] * 3 + [ANGLE_TOLERANCE]):
            if abs(value - recomputed) > max(tolerance, su):
                faults.add(where, "%s: %s, recomputed %.4f" % (name, value, recomputed))
        if flag != "?":
            faults.add(where, "%s publ_flag %r" % (name, flag))
    return len(torsions) + len(hbonds)


# --- The publication file ------------------------------------------------------

def read_publication(path):
    """{phase: (distance lines, angle lines)}; a line is (flag, numbers, value, su)."""
    phases = {}
    with open(path) as lines:
        for line in lines:
            line = line.rstrip("\n")
            if len(line) < 45 or line[0] not in "YNyn":
                continue
            phase, kind = int(line[1:3]), int(line[3:5])
            count = 4 if kind == 0 else 7
            numbers = tuple(int(line[25 + 5 * k:30 + 5 * k]) for k in range(count))
            entry = (line[0].upper(), numbers, float(line[5:15]), float(line[15:25]))
            phases.setdefault(phase, ([], []))[kind].append(entry)
    return phases


def operator_codes(operations):
    """symop id -> operator code, from the loop's order: centring vector outer,
    sign (+, then -), operator inner."""
    identity = ((gemmi.Op.DEN, 0, 0), (0, gemmi.Op.DEN, 0), (0, 0, gemmi.Op.DEN))
    inversion = tuple(tuple(-v for v in row) for row in identity)
    rotations = [tuple(tuple(row) for row in op.rot) for op in operations.values()]
    centrings = rotations.count(identity)
    signs = 2 if inversion in rotations else 1
    per_sign = len(operations) // (centrings * signs)
    codes = {}
    for ident in operations:
        centring, rest = divmod(ident - 1, per_sign * signs)
        sign, operator = divmod(rest, per_sign)
        codes[ident] = (-1 if sign else 1) * (100 * centring + operator + 1)
    return codes


def symmetry_key(code, codes):
    """(operator code, translation code) of a site-symmetry code."""
    if code == ".":
        return 1, 555
    match = SITE_CODE.match(code)
    t = [int(match.group(i)) - 5 for i in (2, 3, 4)]
    return codes[int(match.group(1))], 100 * t[0] + 10 * t[1] + t[2] + 555


def writable(translation_code):
    """Whether a translation code's t1, t2, t3 all lie in -4..4. The code holds
    translations from -5 to 5 without doubt; beyond that it is ambiguous, and
    a case with such translations cannot be checked against the publication
    file."""
    rest = translation_code - 555
    for _ in range(3):
        t = (rest + 5) % 10 - 5
        if t < -4 or t > 4:
            return False
        rest = (rest - t) // 10
    return rest == 0


def translations(translation_code):
    """t1, t2, t3 of a translation code whose translations lie in -5..4."""
    rest, t = translation_code - 555, []
    for _ in range(3):
        t.append((rest + 5) % 10 - 5)
        rest = (rest - t[-1]) // 10
    return t[2], t[1], t[0]


def site_code(operator, translation_code, ids):
    """The site-symmetry code of an operator code and a translation code; None
    when the operator is not in the loop."""
    if operator not in ids:
        return None
    t = translations(translation_code)
    if ids[operator] == 1 and t == (0, 0, 0):
        return "."
    return "%d_%d%d%d" % ((ids[operator],) + tuple(5 + v for v in t))


def same_value(cif_text, published):
    value, _, decimals = number(cif_text)
    return abs(value - published) <= 0.5 * 10.0 ** -decimals + 1e-5


def check_publication(where, block, operations, order, lines, geometry, faults):
    """The block's rows against the phase's publication lines."""
    distances, angles = lines
    sequence = {label: k + 1 for k, label in enumerate(order)}
    label_of = {k + 1: label for k, label in enumerate(order)}
    atoms = len(order)  # Fourier peaks come last and are not in the CIF
    codes = operator_codes(operations) if operations else {}
    ids = {operator: ident for ident, operator in codes.items()}
    expected = [d for d in distances if max(d[1][0], d[1][1]) <= atoms and writable(d[1][3])]
    # Neighbours that take part in an angle: (central, atom, operator code, translation code).
    in_angles = set()
    for _, numbers, _, _ in angles:
        in_angles.add((numbers[1], numbers[0], numbers[3], numbers[4]))
        in_angles.add((numbers[1], numbers[2], numbers[5], numbers[6]))
    rows = {"bond": [], "contact": []}
    for row in distance_rows(block):
        rows[row[0]].append(row)
    next_row = {"bond": 0, "contact": 0}
    written = []  # (kind, row, (label, code, label, code), flags of its lines, a line in an angle)
    for pub_flag, numbers, value, _ in expected:
        central, neighbour, operator, translation = numbers
        code = site_code(operator, translation, ids)
        line = (label_of[central], ".", label_of[neighbour], code)
        text = "distance line %s %s %.5f" % (pub_flag, numbers, value)
        if code is None:
            faults.add(where, text + ": no site-symmetry code for its operator")
            continue
        angle = (central, neighbour, operator, translation) in in_angles
        earlier = next((w for w in written if other_end(geometry, w[2], line)), None)
        if earlier is not None:
            earlier[3].append(pub_flag == "Y")
            earlier[4].append(angle)
            continue
        for kind in ("bond", "contact"):
            if next_row[kind] < len(rows[kind]):
                row = rows[kind][next_row[kind]]
                if (row[1], row[4], row[2], row[5]) == line:
                    next_row[kind] += 1
                    if not same_value(row[3], value):
                        faults.add(where, "%s %s against %s" % (kind, " ".join(row[1:]), text))
                    written.append((kind, row, line, [pub_flag == "Y"], [angle]))
                    break
        else:
            faults.add(where, text + " is neither the next bond nor the next contact row, nor an earlier "
                       "row seen from its other end")
    for kind in ("bond", "contact"):
        if next_row[kind] != len(rows[kind]):
            faults.add(where, "%d %s rows, %d of them account for publication lines" %
                       (len(rows[kind]), kind, next_row[kind]))
    for kind, row, line, flags, in_angle in written:
        if (row[6] == "yes") != any(flags):
            faults.add(where, "%s %s: publ_flag %s, its lines flagged %s" % (kind, " ".join(row[1:]), row[6], flags))
        if kind == "contact" and any(in_angle):
            faults.add(where, "contact %s: a neighbour that takes part in an angle" % " ".join(row[1:]))
    expected = [a for a in angles if max(a[1][0], a[1][1], a[1][2]) <= atoms and writable(a[1][4]) and
                writable(a[1][6])]
    rows = list(zip(*(column(block, "_geom_angle" + tag) for tag in
                      ("_atom_site_label_1", "_atom_site_label_2", "_atom_site_label_3", "",
                       "_site_symmetry_1", "_site_symmetry_3", "_publ_flag"))))
    if len(rows) != len(expected):
        faults.add(where, "%d angles, the publication file has %d to write" % (len(rows), len(expected)))
    for (label1, label2, label3, text, code1, code3, flag), (pub_flag, numbers, value, _) in zip(rows, expected):
        key = ((sequence.get(label1), sequence.get(label2), sequence.get(label3)) + symmetry_key(code1, codes) +
               symmetry_key(code3, codes))
        if key != numbers or not same_value(text, value) or (flag == "yes") != (pub_flag == "Y"):
            faults.add(where, "angle %s %s %s %s %s %s %s against publication line %s %s %.4f" %
                       (label1, label2, label3, text, code1, code3, flag, pub_flag, numbers, value))


# --- Files -------------------------------------------------------------------------

def check_block(path, block, options, publication, faults):
    where = "%s, %s" % (path, block.name)
    cell = []
    for tag in ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"):
        text = block.find_value("_cell_" + tag)
        if text is None:
            faults.add(where, "no _cell_" + tag)
            return 0, 0
        cell.append(number(text)[0])
    operations = check_symmetry(where, block, faults)
    check_name(where, block, operations, options, faults)
    sites, order = read_sites(where, block, faults)
    check_equivalent_u(where, block, cell, faults)
    if sites:
        structure = gemmi.make_small_structure_from_block(block)
        if len(structure.sites) != len(sites):
            faults.add(where, "gemmi reads %d sites of %d" % (len(structure.sites), len(sites)))
    geometry = Geometry(cell, operations, sites)
    counts = check_geometry(where, block, geometry, faults)
    check_torsions_and_hbonds(where, block, geometry, cell, faults)
    if publication is not None:
        match = re.search(r"_phase(\d+)$", block.name)
        lines = publication.get(int(match.group(1)), ([], [])) if match else ([], [])
        check_publication(where, block, operations, order, lines, geometry, faults)
    return counts


def main(arguments):
    options = {"names": False, "allowed": set()}
    publication = None
    paths = []
    while arguments:
        argument = arguments.pop(0)
        if argument == "--names":
            options["names"] = True
        elif argument == "--allow-name":
            options["allowed"].add(arguments.pop(0))
        elif argument == "--publication":
            publication = read_publication(arguments.pop(0))
        else:
            paths.append(argument)
    if not paths:
        print(__doc__)
        return 2
    faults = Faults()
    blocks = bonds = angles = 0
    for path in paths:
        try:
            document = gemmi.cif.read_file(path)
        except Exception as error:  # a syntax error names the line
            faults.add(path, "not readable as CIF: %s" % error)
            continue
        for block in document:
            b, a = check_block(path, block, options, publication, faults)
            blocks, bonds, angles = blocks + 1, bonds + b, angles + a
    for fault in faults.items[:50]:
        print(fault)
    if len(faults.items) > 50:
        print("... and %d more" % (len(faults.items) - 50))
    print("%d file(s), %d block(s), %d distances, %d angles checked; %d fault(s)" %
          (len(paths), blocks, bonds, angles, len(faults.items)))
    return 1 if faults.items else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
