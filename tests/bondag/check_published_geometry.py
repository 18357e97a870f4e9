#!/usr/bin/python3
"""Torsion angles and hydrogen bonds against a published paper's own tables:
imports Debian's cu3182sup1.cif (cctbx's test data) with expmaint import-cif,
runs bondag --torsions --hbonds and checks that every row of the CIF's
_geom_torsion and _geom_hbond loops is in BONDAG's geometry CIF (the same
atoms at the same places, found by position whatever the symmetry codes
say) with the same value within one unit of the published last digit,
widened by what the rounding of the printed coordinates can move it (the
paper's values came from the unrounded ones), signs included. The listing's
two sections hold as many lines as the CIF's loops have rows.

  check_published_geometry.py EXPMAINT BONDAG TELK WORKDIR [FILE.cif]

(TELK: the project's top folder, whose data/ the import reads.)

Exit 77 (skipped) when the CIF or gemmi is missing.
"""
import math
import os
import re
import shutil
import subprocess
import sys

try:
    import gemmi
except ImportError:
    print("gemmi is missing")
    sys.exit(77)

DEFAULT_CIF = "/usr/lib/python3/dist-packages/iotbx/regression/data/cu3182sup1.cif"
DMAX, DAGL = 2.0, 2.0
FAILURES = []


def fail(text):
    FAILURES.append(text)
    print("FAIL: " + text)


def number_and_unit(text):
    """'-179.8(3)' -> (-179.8, 0.1)."""
    match = re.fullmatch(r"(-?\d*\.?(\d*))(\(\d+\))?", text)
    if not match:
        return None, None
    return float(match.group(1)), 10.0 ** -len(match.group(2))


class Block:
    """A CIF block's cell, operators and atom sites as gemmi reads them."""

    def __init__(self, block):
        self.block = block
        small = gemmi.make_small_structure_from_block(block)
        self.cell = small.cell
        self.sites = {site.label: site for site in small.sites}
        triplets = list(block.find_values("_space_group_symop_operation_xyz")) or \
            list(block.find_values("_symmetry_equiv_pos_as_xyz"))
        self.ops = [gemmi.Op(gemmi.cif.as_string(t).replace(" ", "")) for t in triplets]
        self.decimals = {}
        for row in block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"]):
            self.decimals[row.str(0)] = [self._decimals(row[k]) for k in (1, 2, 3)]

    @staticmethod
    def _decimals(text):
        text = text.split("(")[0]
        return len(text.split(".")[1]) if "." in text else 0

    def position(self, label, code):
        """Fractional position of a site under a CIF symmetry code ('.', '3', '3_565')."""
        f = self.sites[label].fract
        x = [f.x, f.y, f.z]
        if code in (".", "?", "1_555", "1", ""):
            return x
        number, _, shift = code.partition("_")
        y = self.ops[int(number) - 1].apply_to_xyz(x)
        if shift:
            y = [y[i] + int(shift[i]) - 5 for i in range(3)]
        return y

    def rounding(self, label):
        """Half a unit of each printed coordinate's last digit, in angstrom
        along its axis, summed: how far the printed site may lie from the one
        that gave the published geometry (6 decimals or more, or a fixed
        coordinate without decimals, taken as exact)."""
        lengths = (self.cell.a, self.cell.b, self.cell.c)
        return sum(lengths[k] * 0.5 * 10.0 ** -d for k, d in enumerate(self.decimals.get(label, [])) if 0 < d < 6)

    def cartesian(self, x):
        return self.cell.orthogonalize(gemmi.Fractional(*x))


def same_place(x, y):
    return all(abs(x[i] - y[i]) < 2e-4 for i in range(3))


def equivalent(first, second, ops):
    """+1 or -1 (the operation's handedness) when an operation with a lattice
    translation takes the places of `first` onto those of `second`; else 0."""
    for op in ops:
        moved = [op.apply_to_xyz(x) for x in first]
        shift = [round(second[0][i] - moved[0][i]) for i in range(3)]
        if all(same_place([m[i] + shift[i] for i in range(3)], y) for m, y in zip(moved, second)):
            r = op.rot
            det = (r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0])
                   + r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]))
            return 1 if det > 0 else -1
    return 0


def torsion(points):
    return math.degrees(gemmi.calculate_dihedral(*points))


def distance(p, q):
    return p.dist(q)


def angle(p, centre, q):
    return math.degrees(gemmi.calculate_angle(p, centre, q))


def spread(function, points, bounds):
    """How far a value of Cartesian points can move when each point moves by
    its bound: the gradient's length times the bound, by central differences."""
    total = 0.0
    for k, bound in enumerate(bounds):
        if bound == 0.0:
            continue
        square = 0.0
        for axis in range(3):
            moved = [gemmi.Position(p.x, p.y, p.z) for p in points]
            step = 1e-5
            coordinate = [moved[k].x, moved[k].y, moved[k].z]
            coordinate[axis] += step
            moved[k] = gemmi.Position(*coordinate)
            up = function(moved)
            coordinate[axis] -= 2 * step
            moved[k] = gemmi.Position(*coordinate)
            down = function(moved)
            change = up - down
            change = (change + 180.0) % 360.0 - 180.0 if function is torsion else change
            square += (change / (2 * step)) ** 2
        total += math.sqrt(square) * bound
    return total


def run(args, cwd, env):
    result = subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"{' '.join(args)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


def ours_by_rows(block, prefix, labels, codes, value_tags):
    rows = []
    for row in block.find(prefix, labels + codes + value_tags):
        n, m = len(labels), len(codes)
        rows.append(([row.str(k) for k in range(n)], [row.str(n + k) for k in range(m)],
                     [row.str(n + m + k) for k in range(len(value_tags))]))
    return rows


def check_torsions(published, ours):
    mine = ours_by_rows(ours.block, "_geom_torsion", ["_atom_site_label_1", "_atom_site_label_2",
                                                      "_atom_site_label_3", "_atom_site_label_4"],
                        ["_site_symmetry_1", "_site_symmetry_2", "_site_symmetry_3", "_site_symmetry_4"], [""])
    places = []
    for labels, codes, values in mine:
        places.append((labels, [ours.position(l, c) for l, c in zip(labels, codes)], values[0]))
    checked, worst = 0, 0.0
    rows = published.block.find("_geom_torsion", ["_atom_site_label_1", "_atom_site_label_2", "_atom_site_label_3",
                                                  "_atom_site_label_4", "", "?_site_symmetry_1", "?_site_symmetry_2",
                                                  "?_site_symmetry_3", "?_site_symmetry_4"])
    for row in rows:
        labels = [row.str(k) for k in range(4)]
        codes = [row.str(5 + k) if row.has(5 + k) else "." for k in range(4)]
        value, unit = number_and_unit(row.str(4))
        name = "-".join(labels)
        if value is None:
            continue
        want = [published.position(l, c) for l, c in zip(labels, codes)]
        found = None
        for their_labels, their_places, text in places:
            for reverse in (False, True):
                ordered_labels = their_labels[::-1] if reverse else their_labels
                ordered_places = their_places[::-1] if reverse else their_places
                if ordered_labels != labels:
                    continue
                handedness = equivalent(ordered_places, want, published.ops)
                if handedness:
                    # An improper operation turns the torsion's sign.
                    found = (handedness * number_and_unit(text)[0], [published.cartesian(x) for x in want])
            if found:
                break
        if not found:
            fail(f"torsion {name} {row.str(4)} is not in BONDAG's geometry CIF")
            continue
        mine_value, points = found
        bound = unit + spread(torsion, points, [published.rounding(l) for l in labels])
        difference = abs((mine_value - value + 180.0) % 360.0 - 180.0)
        worst = max(worst, difference / bound)
        if difference > bound:
            fail(f"torsion {name}: BONDAG {mine_value}, the paper {row.str(4)} (allowed {bound:.3f})")
        checked += 1
    return checked, len(rows), len(mine), worst


def check_hbonds(published, ours):
    mine = ours_by_rows(ours.block, "_geom_hbond", ["_atom_site_label_D", "_atom_site_label_H", "_atom_site_label_A"],
                        ["_site_symmetry_D", "_site_symmetry_A"],
                        ["_distance_DH", "_distance_HA", "_distance_DA", "_angle_DHA"])
    rows = published.block.find("_geom_hbond", ["_atom_site_label_D", "_atom_site_label_H", "_atom_site_label_A",
                                                "?_site_symmetry_A", "_distance_DH", "_distance_HA",
                                                "_distance_DA", "_angle_DHA"])
    checked, worst, dh_with_su = 0, 0.0, 0
    for row in rows:
        d, h, a = row.str(0), row.str(1), row.str(2)
        code = row.str(3) if row.has(3) else "."
        name = f"{d}-{h}...{a} {code}"
        at_a = published.position(a, code)
        points = [published.cartesian(published.position(d, ".")), published.cartesian(published.position(h, ".")),
                  published.cartesian(at_a)]
        match = None
        for labels, codes, values in mine:
            if labels == [d, h, a] and codes[0] in (".", "") and same_place(ours.position(a, codes[1]), at_a):
                match = values
        if match is None:
            fail(f"hydrogen bond {name} is not in BONDAG's geometry CIF")
            continue
        dh_with_su += "(" in match[0]
        bounds = [published.rounding(label) for label in (d, h, a)]
        checks = [(lambda p: distance(p[0], p[1]), [0, 1], 4, match[0]),
                  (lambda p: distance(p[1], p[2]), [1, 2], 5, match[1]),
                  (lambda p: distance(p[0], p[2]), [0, 2], 6, match[2]),
                  (lambda p: angle(p[0], p[1], p[2]), [0, 1, 2], 7, match[3])]
        for function, _, column, text in checks:
            value, unit = number_and_unit(row.str(column))
            mine_value = number_and_unit(text)[0]
            bound = unit + spread(function, points, bounds)
            worst = max(worst, abs(mine_value - value) / bound)
            if abs(mine_value - value) > bound:
                fail(f"hydrogen bond {name} column {column}: BONDAG {text}, the paper {row.str(column)}")
        checked += 1
    print(f"hydrogen bonds: D-H with an s.u. in {dh_with_su} of the {checked} published ones found")
    return checked, len(rows), len(mine), worst


def listing_lines(path, title):
    """Lines of the listing's section under `title` (headings repeated after
    page breaks are not counted)."""
    count, inside = 0, False
    for line in open(path, encoding="ascii", errors="replace"):
        if line.startswith(" " + title):
            inside = True
            continue
        if inside and re.match(r"^  \S+_\S+\s+-?\d+\.\d+", line):
            count += 1
        elif inside and line.strip() and not line.startswith("  ") and not line.startswith("1"):
            inside = False
    return count


def main():
    expmaint, bondag, telk, work = sys.argv[1:5]
    path = sys.argv[5] if len(sys.argv) > 5 else DEFAULT_CIF
    env = dict(os.environ, telk=telk)
    if not os.path.exists(path):
        print(f"{path} is missing")
        sys.exit(77)
    expmaint, bondag = os.path.abspath(expmaint), os.path.abspath(bondag)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run([expmaint, "import-cif", "PAPER", os.path.abspath(path), "--dmax", str(DMAX), "--dagl", str(DAGL)], work, env)
    run([bondag, "--torsions", "--hbonds", "PAPER"], work, env)
    if FAILURES:
        sys.exit(1)
    published_blocks = [b for b in gemmi.cif.read(path) if b.find_values("_atom_site_label")]
    ours_blocks = list(gemmi.cif.read(os.path.join(work, "PAPER_geom.cif")))
    if len(published_blocks) != 1 or len(ours_blocks) != 1:
        fail(f"{len(published_blocks)} published and {len(ours_blocks)} geometry blocks, one each expected")
    else:
        published, ours = Block(published_blocks[0]), Block(ours_blocks[0])
        t_checked, t_rows, t_ours, t_worst = check_torsions(published, ours)
        h_checked, h_rows, h_ours, h_worst = check_hbonds(published, ours)
        print(f"torsions: {t_checked} of the paper's {t_rows} found and within the allowance "
              f"(BONDAG lists {t_ours}; worst difference {t_worst:.2f} of its allowance)")
        print(f"hydrogen bonds: {h_checked} of the paper's {h_rows} found and within the allowance "
              f"(BONDAG lists {h_ours}; worst difference {h_worst:.2f} of its allowance)")
        if t_checked != t_rows or h_checked != h_rows:
            fail("not every published row was checked")
        listing = os.path.join(work, "PAPER.LST")
        for title, count in (("Torsion angles", t_ours), ("Hydrogen bonds", h_ours)):
            lines = listing_lines(listing, title)
            if lines != count:
                fail(f"the listing's {title} section has {lines} lines, the CIF {count} rows")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
