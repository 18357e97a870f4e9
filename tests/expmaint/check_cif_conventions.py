#!/usr/bin/python3
"""The conventions of published structures through expmaint import-cif and
BONDAG, each checked against gemmi's reading of the CIF:

  - disorder: BONDAG lists exactly the distances gemmi finds less the pairs
    of two groups of one assembly, and of a negative group with the images
    of its own group; no angle joins two such atoms;
  - riding hydrogens: every bond the CIF publishes to a hydrogen without an
    s.u. has none in BONDAG's geometry CIF, every bond published with an s.u.
    has one;
  - first coordination shells: with the import's own cut-offs every atom of
    inorganic structures (rock salt, CsCl type, fluorite, perovskite, spinel,
    two metals) is bonded to its nearest neighbours, every bond the CIF
    publishes is a bond, and an organic structure gains no other bond;
  - contacts: the geometry CIF's _geom_contact rows are exactly the pairs
    gemmi finds closer than the sum of the van der Waals radii (Bondi's for
    H C N O F S Cl Br I) and not joined through three bonds or fewer (bonds
    by the covalent rule), each once;
  - phases on special positions only: a covariance file is written, BONDAG
    gives no "no covariance" notice, and the geometry CIF's distances carry
    the s.u. the cell alone gives (s.u.(d) = d * s.u.(a) / a in a cubic cell).

  check_cif_conventions.py EXPMAINT BONDAG TELK WORKDIR CIFDIR CU3182
"""
import math
import os
import re
import shutil
import subprocess
import sys

import gemmi
import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_cif_import as common  # noqa: E402

FAILURES = common.FAILURES
fail = common.fail


def import_and_run(expmaint, bondag, env, work, name, cif, dmax, dagl):
    common.run([expmaint, "import-cif", name, cif, "--dmax", str(dmax), "--dagl", str(dagl)], work, env)
    common.run([bondag, name], work, env)
    return os.path.join(work, name + ".LST"), os.path.join(work, name + "_geom.cif")


def disorder_parts(block):
    table = block.find("_atom_site_", ["label", "?disorder_assembly", "?disorder_group"])
    parts = {}
    for row in table:
        assembly = row.str(1) if row.has(1) and row[1] not in ("?", ".") else ""
        group = int(row.str(2)) if row.has(2) and row[2] not in ("?", ".") else 0
        parts[row.str(0)] = (assembly, group)
    return parts


def may_bond(parts, a, b, same_copy):
    (assembly_a, group_a), (assembly_b, group_b) = parts[a], parts[b]
    if group_a == 0 or group_b == 0 or assembly_a != assembly_b:
        return True
    if group_a != group_b:
        return False
    return group_a > 0 or same_copy


class DisorderedStructure(common.Structure):
    """gemmi's neighbours less the pairs the disorder rule keeps apart."""

    def __init__(self, block):
        super().__init__(block)
        self.parts = disorder_parts(block)

    def neighbours(self, central, cutoff):
        x = self.frac(central)
        found = []
        for label in self.order:
            for index, y in enumerate(self.images(label)):
                base = [round(x[i] - y[i]) for i in range(3)]
                for t1 in range(base[0] - 1, base[0] + 2):
                    for t2 in range(base[1] - 1, base[1] + 2):
                        for t3 in range(base[2] - 1, base[2] + 2):
                            same_copy = index == 0 and (t1, t2, t3) == (0, 0, 0)
                            if not may_bond(self.parts, central, label, same_copy):
                                continue
                            d = self.length(x, [y[0] + t1, y[1] + t2, y[2] + t3])
                            if 1e-4 <= d <= cutoff:
                                found.append((label, d))
        return found


def check_disorder(expmaint, bondag, env, work, path):
    name = os.path.splitext(os.path.basename(path))[0]
    dmax, dagl = 2.6, 2.0
    listing, _ = import_and_run(expmaint, bondag, env, work, name, path, dmax, dagl)
    block = gemmi.cif.read(path).sole_block()
    structure = DisorderedStructure(block)
    common.DMAX, common.DAGL = dmax, dagl
    distances, angles = common.read_listing(listing, set(structure.order))
    count = common.check_distances(name, structure, distances)
    parts = structure.parts
    crossing = [a for a in angles if not may_bond(parts, a[0], a[2], True) and parts[a[0]][1] >= 0]
    if crossing:
        fail(f"{name}: angles join two disorder groups: {crossing[:3]}")
    kept_apart = sum(1 for a in structure.order for b in structure.order if not may_bond(parts, a, b, False))
    print(f"{name}: {count} distances as gemmi finds them less {kept_apart} pairs of labels kept apart, "
          f"{len(angles)} angles, none across groups")
    if count == 0 or kept_apart == 0:
        fail(f"{name}: the case shows nothing")


def geom_rows(path):
    """{(label1, label2): distance text} of the bond and contact loops, both orders."""
    block = gemmi.cif.read(path).sole_block()
    rows = {}
    for prefix in ("_geom_bond_", "_geom_contact_"):
        for row in block.find(prefix, ["atom_site_label_1", "atom_site_label_2", "distance"]):
            rows.setdefault((row.str(0), row.str(1)), []).append(row.str(2))
            rows.setdefault((row.str(1), row.str(0)), []).append(row.str(2))
    return rows


def check_riding(expmaint, bondag, env, work, path):
    name = "riding"
    _, geom = import_and_run(expmaint, bondag, env, work, name, path, 2.8, 2.0)
    published = [b for b in gemmi.cif.read(path) if b.find_values("_atom_site_label")][0]
    ours = geom_rows(geom)
    hydrogens = {row.str(0) for row in published.find("_atom_site_", ["label", "type_symbol"]) if row.str(1) == "H"}
    checked = with_su = 0
    for row in published.find("_geom_bond_", ["atom_site_label_1", "atom_site_label_2", "distance"]):
        l1, l2, text = row.str(0), row.str(1), row.str(2)
        value = float(text.split("(")[0])
        candidates = [t for t in ours.get((l1, l2), []) if abs(float(t.split("(")[0]) - value) < 0.003]
        if not candidates:
            fail(f"riding: bond {l1}-{l2} {text} is not in BONDAG's geometry CIF")
            continue
        has_su = "(" in text
        if ("(" in candidates[0]) != has_su:
            fail(f"riding: bond {l1}-{l2}: the CIF {text}, BONDAG {candidates[0]}")
        if not has_su and (l1 in hydrogens or l2 in hydrogens):
            checked += 1
        with_su += has_su
    print(f"riding: {checked} published bonds to riding hydrogens without an s.u. come out without one; "
          f"{with_su} published with an s.u. keep theirs")
    if checked == 0:
        fail("riding: no bond to a riding hydrogen was checked")


def check_special_positions(expmaint, bondag, env, work, path):
    name = os.path.splitext(os.path.basename(path))[0]
    listing, geom = import_and_run(expmaint, bondag, env, work, name, path, 4.0, 4.0)
    if not os.path.exists(os.path.join(work, name + ".CMT")):
        fail(f"{name}: no covariance file")
    text = open(listing, encoding="ascii", errors="replace").read()
    if "No covariance file used" in text or "CMT file for this cycle was not found" in text:
        fail(f"{name}: the listing says the covariance file is not in use")
    block = gemmi.cif.read(path).sole_block()
    a_text = block.find_value("_cell_length_a")
    a, su_a = common.number_and_unit(a_text)[0], float(a_text.split("(")[1].rstrip(")")) * 10.0 ** -len(a_text.split("(")[0].split(".")[1])
    rows = gemmi.cif.read(geom).sole_block().find("_geom_bond_", ["distance"])
    if len(rows) == 0:
        fail(f"{name}: no bond in the geometry CIF")
    for row in rows:
        text = row.str(0)
        match = re.fullmatch(r"(\d+\.(\d+))\((\d+)\)", text)
        if not match:
            fail(f"{name}: distance {text} has no s.u.")
            continue
        d = float(match.group(1))
        su = int(match.group(3)) * 10.0 ** -len(match.group(2))
        want = d * su_a / a
        if abs(su - want) > 10.0 ** -len(match.group(2)):
            fail(f"{name}: distance {text}: the cell gives s.u. {want:.6f}")
    print(f"{name}: covariance file written, {len(rows)} bonds with the cell's s.u.")


BONDI = {"H": 1.20, "C": 1.70, "N": 1.55, "O": 1.52, "F": 1.47, "S": 1.80, "Cl": 1.75, "Br": 1.85, "I": 1.98}


def covalent_radii(telk):
    """Element -> covalent radius of the atomic data file ("Z SY_SIZ" lines)."""
    radii = {}
    for line in open(os.path.join(telk, "data", "atmdata.dat")):
        if line[5:12].strip().endswith("_SIZ") and line[22:30].strip():
            symbol = line[3:5].strip()
            radii[symbol[0] + symbol[1:].lower()] = float(line[22:30])
    return radii


def bond_rows(path):
    block = gemmi.cif.read(path).sole_block()
    return [(row.str(0), row.str(1), float(row.str(2).split("(")[0]))
            for row in block.find("_geom_bond_", ["atom_site_label_1", "atom_site_label_2", "distance"])]


def check_first_shells(expmaint, bondag, env, work, cifs):
    for name in ("nacl", "cscl", "copper", "potassium", "fluorite", "perovskite", "spinel"):
        path = os.path.join(cifs, name + ".cif")
        run_name = name + "_shell"
        common.run([expmaint, "import-cif", run_name, path], work, env)
        common.run([bondag, run_name], work, env)
        bonds = bond_rows(os.path.join(work, run_name + "_geom.cif"))
        structure = common.Structure(gemmi.cif.read(path).sole_block())
        for label in structure.order:
            nearest = min(d for other, d in structure.neighbours(label, 6.0))
            if not any(label in (a, b) and abs(d - nearest) < 1e-3 for a, b, d in bonds):
                fail(f"{name}: {label}'s nearest neighbours at {nearest:.4f} A are not bonded")
        print(f"{name}: every atom bonded to its nearest neighbours ({len(bonds)} bonds)")


def check_published_bonds(expmaint, bondag, env, work, path, organic):
    name = re.sub(r"\W", "", os.path.splitext(os.path.basename(path))[0]) + "_default"
    common.run([expmaint, "import-cif", name, path], work, env)
    common.run([bondag, name], work, env)
    ours = {frozenset((a, b)) for a, b, d in bond_rows(os.path.join(work, name + "_geom.cif"))}
    block = [b for b in gemmi.cif.read(path) if b.find_values("_atom_site_label")][0]
    published = {frozenset((row.str(0), row.str(1)))
                 for row in block.find("_geom_bond_", ["atom_site_label_1", "atom_site_label_2"])}
    for pair in published - ours:
        fail(f"{name}: the published bond {'-'.join(sorted(pair))} is not a bond with the default cut-offs")
    if organic:
        for pair in ours - published:
            fail(f"{name}: {'-'.join(sorted(pair))} is a bond the CIF does not publish")
    print(f"{name}: {len(published)} published bonds within DAGL, {len(ours)} bonds")
    return os.path.join(work, name + "_geom.cif"), block


def expected_contacts(block, covalent):
    """(labels, distance) of the pairs closer than their van der Waals radii
    and more than three covalent-rule bonds apart, from gemmi's cell and
    operators alone."""
    structure = common.Structure(block)
    types = {row.str(0): row.str(1) for row in block.find("_atom_site_", ["label", "type_symbol"])}
    element = {label: re.match(r"[A-Z][a-z]?", types[label]).group(0) for label in structure.order}
    found = set()
    for central in structure.order:
        x = structure.frac(central)
        labels, points = [], []
        for label in structure.order:
            for y in structure.images(label):
                base = [round(x[i] - y[i]) for i in range(3)]
                for t1 in (-1, 0, 1):
                    for t2 in (-1, 0, 1):
                        for t3 in (-1, 0, 1):
                            p = [y[0] + base[0] + t1, y[1] + base[1] + t2, y[2] + base[2] + t3]
                            if structure.length(x, p) <= 8.0:
                                labels.append(label)
                                points.append(structure.cell.orthogonalize(gemmi.Fractional(*p)).tolist())
        points = numpy.array(points)
        distances = numpy.linalg.norm(points[:, None, :] - points[None, :, :], axis=2)
        reach = numpy.array([covalent[element[label]] + 0.2 for label in labels])
        bonded = (distances <= reach[:, None] + reach[None, :]) & (distances > 1e-4)
        start = int(numpy.argmin(numpy.linalg.norm(points - structure.cell.orthogonalize(gemmi.Fractional(*x)).tolist(), axis=1)))
        depth = {start: 0}
        frontier = [start]
        for step in (1, 2, 3):
            frontier = [j for i in frontier for j in numpy.nonzero(bonded[i])[0] if j not in depth]
            for j in frontier:
                depth.setdefault(int(j), step)
        for j, label in enumerate(labels):
            d = distances[start, j]
            limit = BONDI.get(element[central], 0) + BONDI.get(element[label], 0)
            if j in depth or not 1e-4 < d < limit:
                continue
            found.add((frozenset((central, label)), round(float(d), 4), abs(d - limit) < 2e-3))
    return found


def check_contacts(geom, block, covalent):
    published = gemmi.cif.read(geom).sole_block()
    ours = [(frozenset((row.str(0), row.str(1))), float(row.str(2).split("(")[0]))
            for row in published.find("_geom_contact_", ["atom_site_label_1", "atom_site_label_2", "distance"])]
    expected = expected_contacts(block, covalent)
    for labels, d, edge in expected:
        if not edge and not any(labels == l and abs(d - v) < 2e-3 for l, v in ours):
            fail(f"contacts: {'-'.join(sorted(labels))} {d:.4f} is missing")
    for labels, v in ours:
        if not any(labels == l and abs(d - v) < 2e-3 for l, d, edge in expected):
            fail(f"contacts: {'-'.join(sorted(labels))} {v} is no contact")
    if len(ours) != len(set(ours)):
        fail("contacts: a contact is written twice")
    print(f"contacts: {len(ours)} rows, as gemmi finds them ({len(expected)} pairs)")


def main():
    expmaint, bondag, telk, work, cifs, cu3182 = sys.argv[1:7]
    env = dict(os.environ, telk=telk)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in ("solvent_parts", "part_minus1"):
        check_disorder(expmaint, bondag, env, work, os.path.join(cifs, name + ".cif"))
    for name in ("nacl", "cscl", "copper"):
        check_special_positions(expmaint, bondag, env, work, os.path.join(cifs, name + ".cif"))
    check_first_shells(expmaint, bondag, env, work, cifs)
    check_published_bonds(expmaint, bondag, env, work, os.path.join(cifs, "gypsum.cif"), False)
    if os.path.exists(cu3182):
        check_riding(expmaint, bondag, env, work, cu3182)
        geom, block = check_published_bonds(expmaint, bondag, env, work, cu3182, True)
        check_contacts(geom, block, covalent_radii(telk))
    else:
        print(f"{cu3182} is not installed: the riding check is skipped")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
