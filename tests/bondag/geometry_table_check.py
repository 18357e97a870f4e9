#!/usr/bin/python3
"""tools/geometry_table.py on BONDAG's example: the geometry CIF of the three
minerals flattened into CSV rows, checked against gemmi's own reading of the
loops (every row there, in order, value and s.u. split as printed), and the
s.u. notation on a table of cases.

  geometry_table_check.py BONDAG TELK WORKDIR
"""
import csv
import io
import os
import shutil
import subprocess
import sys

import gemmi

BONDAG, TELK, WORK = sys.argv[1:4]
sys.path.insert(0, os.path.join(TELK, "tools"))
from geometry_table import value_and_su  # noqa: E402

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


for text, expected in [("1.2345(12)", ("1.2345", "0.0012")), ("109.5(3)", ("109.5", "0.3")),
                       ("2.0(10)", ("2.0", "1.0")), ("120(2)", ("120", "2")), ("1.5", ("1.5", "")),
                       ("?", ("", "")), (".", ("", ""))]:
    check(value_and_su(text) == expected, f"value_and_su({text!r}) = {value_and_su(text)}, expected {expected}")

shutil.rmtree(WORK, ignore_errors=True)
shutil.copytree(os.path.join(TELK, "examples", "bondag"), WORK)
env = dict(os.environ, telk=TELK)
subprocess.run([BONDAG, "MINERALS"], cwd=WORK, env=env, stdin=subprocess.DEVNULL, capture_output=True, check=True)
cif = os.path.join(WORK, "MINERALS_geom.cif")
table = subprocess.run([sys.executable, os.path.join(TELK, "tools", "geometry_table.py"), cif],
                       capture_output=True, text=True, check=True).stdout
rows = list(csv.DictReader(io.StringIO(table)))

expected = []
for block in gemmi.cif.read_file(cif):
    for kind, value_tag, labels in [("bond", "_geom_bond_distance", 2), ("contact", "_geom_contact_distance", 2),
                                    ("angle", "_geom_angle", 3), ("torsion", "_geom_torsion", 4)]:
        values = block.find_values(value_tag)
        if not values:
            continue
        prefix = value_tag.rsplit("_distance", 1)[0] + "_"
        names = [block.find_values(f"{prefix}atom_site_label_{k}") for k in range(1, labels + 1)]
        for n, value in enumerate(values):
            expected.append((block.name, kind, [str(column[n]) for column in names], str(value)))

check(len(rows) == len(expected), f"{len(rows)} rows for {len(expected)} loop rows")
check(len({r['block'] for r in rows}) == 3, "the rows name three blocks")
for row, (block, kind, labels, value) in zip(rows, expected):
    got = [row[f"label_{k}"] for k in range(1, len(labels) + 1)]
    printed = row["value"] + (f"({row['su'].replace('.', '').lstrip('0')})" if row["su"] else "")
    if (row["block"], row["kind"], got) != (block, kind, labels) or printed != value:
        check(False, f"row {row} against {block} {kind} {labels} {value}")
        break
with_su = [r for r in rows if r["su"]]
check(len(with_su) > 0.9 * len(rows), f"only {len(with_su)} of {len(rows)} rows carry an s.u.")
print(f"{len(rows)} rows, {len(with_su)} with an s.u.")
if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
