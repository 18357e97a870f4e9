#!/usr/bin/python3
"""Flattens geometry CIFs (BONDAG's NAME_geom.cif, or any CIF with _geom_bond,
_geom_contact, _geom_angle or _geom_torsion loops) into one CSV table, one row
per bond, contact, angle or torsion, for analysis across many structures.

  geometry_table.py [-o TABLE.csv] PATH...

A PATH is a CIF or a directory searched (recursively, in name order) for
*_geom.cif files. Columns: file, block, kind (bond, contact, angle, torsion),
label_1 to label_4, value, su (the standard uncertainty in the value's units,
empty when the CIF gives none), symmetry_1 to symmetry_4 (the site symmetry
n_klm of each atom, "." for the atom site itself, empty where the loop has no
such column), publ_flag. Rows
are written as they are read; a file that cannot be read is named on standard
error and skipped (exit status 1 at the end).
"""
import argparse
import csv
import os
import sys

import gemmi

# kind, the loop's tag prefix, the value's tag, how many atoms.
LOOPS = (
    ("bond", "_geom_bond_", "_geom_bond_distance", 2),
    ("contact", "_geom_contact_", "_geom_contact_distance", 2),
    ("angle", "_geom_angle_", "_geom_angle", 3),
    ("torsion", "_geom_torsion_", "_geom_torsion", 4),
)
HEADER = ["file", "block", "kind", "label_1", "label_2", "label_3", "label_4", "value", "su",
          "symmetry_1", "symmetry_2", "symmetry_3", "symmetry_4", "publ_flag"]


def value_and_su(text):
    """'1.2345(12)' -> ('1.2345', '0.0012'); '1.2345' -> ('1.2345', ''); '?' or '.' -> ('', '')."""
    if text in ("?", "."):
        return "", ""
    if not text.endswith(")") or "(" not in text:
        return text, ""
    number, digits = text[:-1].split("(", 1)
    decimals = len(number.split(".", 1)[1]) if "." in number.split("e")[0].split("E")[0] else 0
    if not digits.isdigit():
        return number, ""
    su = int(digits) * 10.0 ** -decimals
    return number, f"{su:.{decimals}f}" if decimals else str(int(digits))


def plain(text):
    """A CIF value as text: '?' (unknown) empty, '.' kept, quotes removed."""
    return "" if text == "?" else "." if text == "." else gemmi.cif.as_string(text)


def rows_of_block(block):
    for kind, prefix, value_tag, atoms in LOOPS:
        tags = [f"{prefix}atom_site_label_{k}" for k in range(1, atoms + 1)] + [value_tag]
        tags += [f"?{prefix}site_symmetry_{k}" for k in range(1, atoms + 1)] + [f"?{prefix}publ_flag"]
        table = block.find(tags)
        if not table:
            continue
        present = [table.has_column(i) for i in range(len(tags))]
        for row in table:
            cells = [plain(row[i]) if present[i] else "" for i in range(len(tags))]
            value, su = value_and_su(row[atoms])
            labels, symmetries = cells[:atoms], cells[atoms + 1:2 * atoms + 1]
            yield ([kind] + labels + [""] * (4 - atoms) + [value, su] + symmetries + [""] * (4 - atoms) +
                   [cells[-1]])


def cif_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for top, directories, files in os.walk(path):
                directories.sort()
                for name in sorted(files):
                    if name.endswith("_geom.cif"):
                        yield os.path.join(top, name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-o", "--output", help="the CSV file (default: standard output)")
    parser.add_argument("paths", nargs="+", metavar="PATH")
    arguments = parser.parse_args()
    out = open(arguments.output, "w", newline="") if arguments.output else sys.stdout
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(HEADER)
    failed = 0
    for path in cif_files(arguments.paths):
        try:
            document = gemmi.cif.read_file(path)
        except (RuntimeError, ValueError, OSError) as error:
            print(f"geometry_table.py: {path}: {error}", file=sys.stderr)
            failed += 1
            continue
        for block in document:
            for row in rows_of_block(block):
                writer.writerow([path, block.name] + row)
    if out is not sys.stdout:
        out.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
