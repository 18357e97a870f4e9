#!/usr/bin/python3
"""A structure too large for a covariance file of 32-bit term keys (20,000
atoms, 60,000 refined coordinates: keys up to 60,000 * 46,340) through
expmaint import-cif and BONDAG: the covariance file holds its terms as indexed
triples, BONDAG reads it, and the last chain's bonds carry the same s.u.s as
the first chain's (every chain is a translate of the first, with the same
coordinate s.u.s), so the terms of the atoms beyond the keys' reach are found.

  large_import_check.py EXPMAINT BONDAG TELK WORKDIR
"""
import os
import re
import shutil
import struct
import subprocess
import sys

EXPMAINT, BONDAG, TELK, WORK = sys.argv[1:5]
ATOMS, CHAIN = 20000, 20
CHAINS = ATOMS // CHAIN
ACROSS = 32
EDGE = ACROSS * 4.0  # chains 4 A apart in y and z


def cif_text():
    lines = ["data_large", "_cell_length_a 25.000(1)", f"_cell_length_b {EDGE:.3f}(1)",
             f"_cell_length_c {EDGE:.3f}(1)", "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
             "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_space_group_symop_operation_xyz", "x,y,z", "loop_", "_atom_site_label", "_atom_site_type_symbol",
             "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"]
    for chain in range(CHAINS):
        y0 = (0.5 + chain % ACROSS) * 4.0 / EDGE
        z0 = (0.5 + chain // ACROSS) * 4.0 / EDGE
        for k in range(CHAIN):
            x, y = (k + 0.5) / CHAIN, y0 + (k % 2) * 0.8 / EDGE
            lines.append(f"C{chain * CHAIN + k + 1} C {x:.5f}(4) {y:.5f}(3) {z0:.5f}(2)")
    return "\n".join(lines) + "\n"


def term_record_layout(path):
    data = open(path, "rb").read()
    at = 0
    for _ in range(2):
        (length,) = struct.unpack_from("<i", data, at)
        at += length + 8
    (length,) = struct.unpack_from("<i", data, at)
    (count,) = struct.unpack_from("<i", data, at + 4)
    return count, length


def pair_values(listing, atom):
    """The distance lines ("C1_C2   1.4841(32) ...") that name the atom, their values with s.u.s, sorted."""
    values = []
    for line in open(listing, encoding="ascii", errors="replace"):
        match = re.match(r"\s+(\w+)_(\w+)\s+(\d+\.\d+\(\d+\))\s", line)
        if match and atom in (match.group(1), match.group(2)):
            values.append(match.group(3))
    return sorted(values)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    with open(os.path.join(WORK, "large.cif"), "w") as out:
        out.write(cif_text())
    env = dict(os.environ, telk=TELK)
    run = lambda args: subprocess.run(args, cwd=WORK, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    imported = run([EXPMAINT, "import-cif", "LARGE", "large.cif", "--dmax", "1.6", "--dagl", "1.6"])
    if imported.returncode != 0:
        sys.exit("import-cif failed:\n" + imported.stdout + imported.stderr)
    count, length = term_record_layout(os.path.join(WORK, "LARGE.CMT"))
    if count != 3 * ATOMS or length != 4 + 12 * count:
        sys.exit(f"record 3: {count} terms in {length} bytes, expected {3 * ATOMS} indexed triples")
    result = run([BONDAG, "LARGE"])
    if result.returncode != 0:
        sys.exit("BONDAG failed:\n" + result.stdout + result.stderr)
    listing = open(os.path.join(WORK, "LARGE.LST"), encoding="ascii", errors="replace").read()
    if "variables was set" in listing or "NCYCLE" in listing:
        sys.exit("BONDAG set the covariance file aside")
    listing_path = os.path.join(WORK, "LARGE.LST")
    first, last = pair_values(listing_path, "C2"), pair_values(listing_path, f"C{ATOMS - CHAIN + 2}")
    print(f"C2: {first}; C{ATOMS - CHAIN + 2}: {last}")
    if not first or first != last:
        sys.exit("the last chain's s.u.s differ from the first chain's")
    print(f"{ATOMS} atoms imported with {count} indexed terms; BONDAG's s.u.s agree from the first chain to the last")


if __name__ == "__main__":
    main()
