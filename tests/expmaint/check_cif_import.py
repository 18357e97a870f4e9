#!/usr/bin/python3
"""Imports CIFs with expmaint import-cif, runs BONDAG on each experiment and
checks its listing against gemmi's reading of the same CIF:

  - every distance BONDAG lists (central atom, neighbour, value) is one that
    gemmi's cell and the CIF's own operator list give, and none is missing;
  - where the CIF has _geom_bond / _geom_angle loops, BONDAG lists each of
    those values within one unit of the CIF's last printed digit, widened by
    what the rounding of the printed coordinates can change (the CIF's
    geometry came from the unrounded ones; riding hydrogen atoms printed to
    4 decimals move a C-H bond by some 0.002 A);
  - round trip: BONDAG's geometry CIF (NAME_geom.cif), imported again, gives
    the same listing.

  check_cif_import.py EXPMAINT BONDAG TELK WORKDIR FILE.cif...
"""
import math
import os
import re
import shutil
import subprocess
import sys

import gemmi

DMAX, DAGL = 2.8, 2.0
FAILURES = []


def fail(text):
    FAILURES.append(text)
    print("FAIL: " + text)


def run(args, cwd, env):
    result = subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"{' '.join(args)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


def number_and_unit(text):
    """'1.473(4)' -> (1.473, 0.001): the value and one unit of its last digit."""
    match = re.fullmatch(r"(-?\d*\.?(\d*))(\(\d+\))?", text)
    if not match:
        return None, None
    return float(match.group(1)), 10.0 ** -len(match.group(2))


# ---------------------------------------------------------------------------
# BONDAG's listing

DISTANCE = re.compile(r"^\s+(\S+)\s+(\d+\.\d+)(?:\((\d+)\))?\s+(-?\d+)\s*(-?\d+)\s*(-?\d+)\s*(-?\d+)"
                      r"\s+-?\d+\.\d+\s+-?\d+\.\d+\s+-?\d+\.\d+\s*$")
ANGLE = re.compile(r"^\s+(\S+)\s+(\d+\.\d+)(?:\((\d+)\))?\s+(-?\d+)\s*(-?\d+)\s*(-?\d+)\s*(-?\d+)"
                   r"\s+(-?\d+)\s*(-?\d+)\s*(-?\d+)\s*(-?\d+)\s*$")


def split_labels(text, labels, parts):
    """'O3_Ca1_O4' -> ['O3', 'Ca1', 'O4'] with every part a known label."""
    if parts == 1:
        return [text] if text in labels else None
    for i, ch in enumerate(text):
        if ch == "_" and text[:i] in labels:
            rest = split_labels(text[i + 1:], labels, parts - 1)
            if rest:
                return [text[:i]] + rest
    return None


def read_listing(path, labels):
    """Distances [(central, neighbour, value, unit)] and angles [(a, centre, b, value, unit)]."""
    distances, angles = [], []
    for line in open(path, encoding="ascii", errors="replace"):
        m = DISTANCE.match(line)
        if m:
            names = split_labels(m.group(1), labels, 2)
            if names:
                decimals = len(m.group(2).split(".")[1])
                distances.append((names[0], names[1], float(m.group(2)), 10.0 ** -decimals))
            continue
        m = ANGLE.match(line)
        if m:
            names = split_labels(m.group(1), labels, 3)
            if names:
                decimals = len(m.group(2).split(".")[1])
                angles.append((names[1], names[0], names[2], float(m.group(2)), 10.0 ** -decimals))
    return distances, angles


# ---------------------------------------------------------------------------
# gemmi's side

class Structure:
    def __init__(self, block):
        self.block = block
        small = gemmi.make_small_structure_from_block(block)
        self.cell = small.cell
        self.sites = {site.label: site for site in small.sites}
        self.order = [site.label for site in small.sites]
        triplets = list(block.find_values("_space_group_symop_operation_xyz")) or \
            list(block.find_values("_symmetry_equiv_pos_as_xyz"))
        self.ops = [gemmi.Op(gemmi.cif.as_string(t).replace(" ", "")) for t in triplets]

    def rounding(self, label):
        """How far each printed coordinate may lie from the value that gave
        the CIF's geometry: half a unit of its last printed digit, in angstrom
        along its axis."""
        values = self.block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])
        lengths = (self.cell.a, self.cell.b, self.cell.c)
        for row in values:
            if row.str(0) == label:
                bound = 0.0
                for axis in range(3):
                    text = row[axis + 1].split("(")[0]
                    decimals = len(text.split(".")[1]) if "." in text else 0
                    # A coordinate a site fixes (0, 1/2) or printed with
                    # 6 decimals or more is taken as exact.
                    if decimals and decimals < 6:
                        bound += lengths[axis] * 0.5 * 10.0 ** -decimals
                return bound
        return 0.0

    def frac(self, label):
        f = self.sites[label].fract
        return [f.x, f.y, f.z]

    def length(self, a, b):
        d = gemmi.Fractional(*(b[i] - a[i] for i in range(3)))
        return self.cell.orthogonalize(d).length()

    def images(self, label):
        """Distinct images of a site in the cell (reduced to 0..1)."""
        seen = []
        x = self.frac(label)
        for op in self.ops:
            y = op.apply_to_xyz(x)
            y = [v - math.floor(v) for v in y]
            if not any(all(min(abs(p - q), 1 - abs(p - q)) < 2e-4 for p, q in zip(y, s)) for s in seen):
                seen.append(y)
        return seen

    def neighbours(self, central, cutoff):
        """(neighbour label, distance) of every image within cutoff of the central atom."""
        x = self.frac(central)
        found = []
        for label in self.order:
            for y in self.images(label):
                base = [round(x[i] - y[i]) for i in range(3)]
                for t1 in range(base[0] - 1, base[0] + 2):
                    for t2 in range(base[1] - 1, base[1] + 2):
                        for t3 in range(base[2] - 1, base[2] + 2):
                            d = self.length(x, [y[0] + t1, y[1] + t2, y[2] + t3])
                            if 1e-4 <= d <= cutoff:
                                found.append((label, d))
        return found

    def image_of(self, label, code):
        """A site under a CIF site-symmetry code ('.', '3', '3_565')."""
        x = self.frac(label)
        if code in (".", "?", "1_555", "1"):
            return x
        number, _, shift = code.partition("_")
        y = self.ops[int(number) - 1].apply_to_xyz(x)
        if shift:
            y = [y[i] + int(shift[i]) - 5 for i in range(3)]
        return y

    def angle(self, a, centre, b):
        va = [a[i] - centre[i] for i in range(3)]
        vb = [b[i] - centre[i] for i in range(3)]
        oa = self.cell.orthogonalize(gemmi.Fractional(*va))
        ob = self.cell.orthogonalize(gemmi.Fractional(*vb))
        cosine = oa.dot(ob) / (oa.length() * ob.length())
        return math.degrees(math.acos(max(-1.0, min(1.0, cosine))))


def angle_rounding(structure, l1, l2, l3, c1, c3):
    """The change of an angle (degrees) that its atoms' rounding can make:
    each end moved by its bound across its bond, the centre across both."""
    d1 = structure.length(structure.frac(l2), structure.image_of(l1, c1))
    d3 = structure.length(structure.frac(l2), structure.image_of(l3, c3))
    r1, r2, r3 = (structure.rounding(label) for label in (l1, l2, l3))
    return math.degrees(r1 / d1 + r3 / d3 + r2 * (1.0 / d1 + 1.0 / d3))


# ---------------------------------------------------------------------------
# Checks

def check_distances(name, structure, distances):
    cutoff = max(DMAX, DAGL)
    listed = {}
    for central, neighbour, value, unit in distances:
        listed.setdefault((central, neighbour), []).append((value, unit))
    count = 0
    for central in structure.order:
        expected = {}
        for neighbour, d in structure.neighbours(central, cutoff):
            expected.setdefault(neighbour, []).append(d)
        for neighbour in structure.order:
            want = sorted(expected.get(neighbour, []))
            got = sorted(listed.get((central, neighbour), []))
            # A distance at the cut-off's edge may fall either side in single precision.
            want_core = [d for d in want if d < cutoff - 1e-4]
            if not (len(want_core) <= len(got) <= len(want)):
                fail(f"{name}: {central}-{neighbour}: BONDAG lists {len(got)} distances, gemmi finds {len(want)}")
                continue
            for d, (value, unit) in zip(want, got):
                if abs(d - value) > 0.5 * unit + 2e-5:
                    fail(f"{name}: {central}-{neighbour}: BONDAG {value} gemmi {d:.6f}")
                count += 1
    return count


def check_geom_loops(name, structure, distances, angles):
    block = structure.block
    checked = 0
    bonds = block.find("_geom_bond_", ["atom_site_label_1", "atom_site_label_2", "distance", "?site_symmetry_2"])
    for row in bonds:
        l1, l2, text = row.str(0), row.str(1), row.str(2)
        code = row.str(3) if row.has(3) and row[3] not in ("?", ".") else "."
        published, unit = number_and_unit(text)
        if published is None or l1 not in structure.sites or l2 not in structure.sites:
            continue
        if row.has(3):
            d = structure.length(structure.frac(l1), structure.image_of(l2, code))
        else:  # without site symmetry the shortest contact is meant
            d = min(dist for label, dist in structure.neighbours(l1, 4.0) if label == l2)
        candidates = [v for c, n, v, u in distances if c == l1 and n == l2 and abs(v - d) <= 0.5 * u + 2e-5]
        if not candidates:
            fail(f"{name}: bond {l1}-{l2} {code} ({d:.4f}) is not in BONDAG's listing")
        elif abs(candidates[0] - published) > unit + structure.rounding(l1) + structure.rounding(l2):
            fail(f"{name}: bond {l1}-{l2}: BONDAG {candidates[0]}, the CIF {text}")
        checked += 1
    rows = block.find("_geom_angle", ["_atom_site_label_1", "_atom_site_label_2", "_atom_site_label_3", "",
                                     "?_site_symmetry_1", "?_site_symmetry_3"])
    for row in rows:
        l1, l2, l3, text = row.str(0), row.str(1), row.str(2), row.str(3)
        c1 = row.str(4) if row.has(4) and row[4] not in ("?", ".") else "."
        c3 = row.str(5) if row.has(5) and row[5] not in ("?", ".") else "."
        published, unit = number_and_unit(text)
        if published is None or not all(l in structure.sites for l in (l1, l2, l3)):
            continue
        theta = structure.angle(structure.image_of(l1, c1), structure.frac(l2), structure.image_of(l3, c3))
        candidates = [v for c, a, b, v, u in angles
                      if c == l2 and {a, b} == {l1, l3} and abs(v - theta) <= 0.5 * u + 2e-3]
        if not candidates:
            fail(f"{name}: angle {l1}-{l2}-{l3} ({theta:.2f}) is not in BONDAG's listing")
        elif abs(candidates[0] - published) > unit + angle_rounding(structure, l1, l2, l3, c1, c3):
            fail(f"{name}: angle {l1}-{l2}-{l3}: BONDAG {candidates[0]}, the CIF {text}")
        checked += 1
    return checked


def comparable_listing(path):
    """The listing without what names the run: page headings, dates, title,
    history and the phase's name."""
    keep = []
    for line in open(path, encoding="ascii", errors="replace"):
        if line.startswith("1") or "HSTRY" in line or "Distributed on" in line or "CIF block" in line:
            continue
        keep.append(line.rstrip())
    return keep


def import_and_run(expmaint, bondag, env, work, name, cif):
    run([expmaint, "import-cif", name, cif, "--dmax", str(DMAX), "--dagl", str(DAGL)], work, env)
    run([bondag, name], work, env)
    return os.path.join(work, name + ".LST")


def main():
    expmaint, bondag, telk, work = sys.argv[1:5]
    env = dict(os.environ, telk=telk)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for path in sys.argv[5:]:
        stem = re.sub(r"\W", "", os.path.splitext(os.path.basename(path))[0])[:20]
        listing = import_and_run(expmaint, bondag, env, work, stem, os.path.abspath(path))
        blocks = [b for b in gemmi.cif.read(path) if b.find_values("_atom_site_label")]
        phases = re.split(r"\n Space group ", open(listing, encoding="ascii", errors="replace").read())[1:]
        if len(phases) != len(blocks):
            fail(f"{stem}: {len(phases)} phases listed for {len(blocks)} blocks with atom sites")
        for number, block in enumerate(blocks, start=1):
            structure = Structure(block)
            part = os.path.join(work, f"{stem}.phase{number}")
            open(part, "w").write(phases[number - 1] if number <= len(phases) else "")
            distances, angles = read_listing(part, set(structure.order))
            n = check_distances(f"{stem} block {block.name}", structure, distances)
            g = check_geom_loops(f"{stem} block {block.name}", structure, distances, angles)
            print(f"{stem} block {block.name}: {n} distances as gemmi computes them, {g} geometry-loop values")
        again = import_and_run(expmaint, bondag, env, work, stem + "_rt", os.path.join(work, stem + "_geom.cif"))
        if comparable_listing(listing) != comparable_listing(again):
            fail(f"{stem}: the listing of the imported geometry CIF differs from the first")
        else:
            print(f"{stem}: round trip through {stem}_geom.cif gives the same listing")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
