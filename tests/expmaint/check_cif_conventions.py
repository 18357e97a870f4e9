#!/usr/bin/python3
"""The conventions of published structures through expmaint import-cif and
BONDAG, each checked against gemmi's reading of the CIF:

  - disorder: BONDAG lists exactly the distances gemmi finds less the pairs
    of two groups of one assembly, and of a negative group with the images
    of its own group; no angle joins two such atoms;
  - riding hydrogens: every bond the CIF publishes to a hydrogen without an
    s.u. has none in BONDAG's geometry CIF, every bond published with an s.u.
    has one;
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


def main():
    expmaint, bondag, telk, work, cifs, cu3182 = sys.argv[1:7]
    env = dict(os.environ, telk=telk)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in ("solvent_parts", "part_minus1"):
        check_disorder(expmaint, bondag, env, work, os.path.join(cifs, name + ".cif"))
    for name in ("nacl", "cscl", "copper"):
        check_special_positions(expmaint, bondag, env, work, os.path.join(cifs, name + ".cif"))
    if os.path.exists(cu3182):
        check_riding(expmaint, bondag, env, work, cu3182)
    else:
        print(f"{cu3182} is not installed: the riding check is skipped")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
