#!/usr/bin/python3
"""Writes experiments whose reflections come from random structures, for the
space-group table of `rflsum --space-groups`, and checks what RFLSUM ranks.

  make_space_group_data.py cases [powder]        list the cases: number, group
  make_space_group_data.py write DIR FIRST LAST [powder] [SEED]
        cases FIRST to LAST (counted from 1) into DIR/<n>/, each with a
        `truth` file: the group's symbol, whether it is centric, and the
        reflections it makes absent
  make_space_group_data.py fixtures DIR          the end-to-end sample
        (tests/data/rflsum/cases): three small cases, a phase-less experiment and one
        whose phase symbol cannot be read, each with `args` and `stdin`
  make_space_group_data.py check DIR RFLSUM      runs RFLSUM -g on every case
        of DIR and writes the two figures (group in the first line, <|E^2-1|>
        on the right side of 0.85); exit status 1 when a target is missed

The cases: each of the 230 space-group types in its standard setting, and the
other settings of the monoclinic and orthorhombic groups (every unique axis and
cell choice), spelled as the suite's interpreter reads them (the reference
table tests/data/sgroup/reference_groups.txt). For each: a random structure
(cctbx), every reflection of the lowest group of its Laue class to d = 0.8 A,
F from the structure with noise, sigma(F) = 0.02 F + c (c = 1 % of the mean F);
a systematically absent reflection gets |noise| with sigma(F) = c. The
experiment's phase 1 is that lowest group (P 1 2/m 1, P m m m, ..., same
axes) with the structure's cell; the reflections are one single-crystal
histogram, or with `powder` one powder histogram (F and sigma(F) in the data
fields RFLSUM reads from powder files).

Needs Debian's python3-cctbx and python3-gemmi (run with /usr/bin/python3).
"""
import math
import os
import random
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_reflection_data as rfl  # noqa: E402  (record writers)

import gemmi  # noqa: E402
from cctbx import crystal, miller, sgtbx  # noqa: E402
from cctbx.array_family import flex  # noqa: E402
from cctbx.development import random_structure  # noqa: E402

REFERENCE = Path(__file__).resolve().parent.parent / "tests/data/sgroup/reference_groups.txt"
D_MIN = 0.8
LOWEST = ["P -1", "P 1 2/m 1", "P 1 1 2/m", "P 2/m 1 1", "P m m m", "P 4/m", "P 4/m m m", "P -3", "P -3 m 1",
          "P -3 1 m", "P 6/m", "P 6/m m m", "P m -3", "P m -3 m"]


def gemmi_group(symbol):
    name = symbol[:-2] + ":R" if symbol.endswith(" R") else symbol
    return gemmi.find_spacegroup_by_name(name)


def laue_rotations(group):
    rotations = set()
    for op in group.operations():
        rotations.add(tuple(v for row in op.rot for v in row))
        rotations.add(tuple(-v for row in op.rot for v in row))
    return rotations


def cases():
    """(symbol, phase symbol) of every case, in the reference table's order."""
    lowest = [(s, laue_rotations(gemmi_group(s))) for s in LOWEST]
    out = []
    for line in REFERENCE.read_text().splitlines():
        if not line.startswith("group "):
            continue
        _, kind, symbol = line.split(" ", 2)
        group = gemmi_group(symbol)
        if kind == "standard" or (kind == "monoclinic" and len(symbol.split()) == 4) or kind == "orthorhombic":
            if kind == "monoclinic" and group.is_reference_setting():
                continue  # the standard setting, already there in its short symbol
            rotations = laue_rotations(group)
            phase = next(s for s, r in lowest if r == rotations)
            out.append((symbol, phase))
    return out


def measured(rng, f, c):
    """F and sigma(F) of a reflection of true amplitude f (0: absent)."""
    sigma = 0.02 * f + c
    return abs(f + rng.gauss(0.0, sigma)), sigma


def write_case(directory, symbol, phase, powder, seed, atoms=None, name="CASE"):
    rng = random.Random(seed)
    group = gemmi_group(symbol)
    info = sgtbx.space_group_info(symbol="Hall: " + group.hall)
    random.seed(seed)  # cctbx draws from both generators
    flex.set_random_seed(seed)
    atoms = atoms or rng.randint(4, 12)
    elements = [rng.choice(["C", "N", "O", "S"]) for _ in range(atoms)]
    structure = random_structure.xray_structure(info, elements=elements, volume_per_atom=18.0, min_distance=1.2,
                                                general_positions_only=True, random_u_iso=True, u_iso=0.02)
    cell = structure.unit_cell()
    lowest = miller.build_set(crystal.symmetry(cell, space_group_info=sgtbx.space_group_info(
        symbol="Hall: " + gemmi_group(phase).hall)), anomalous_flag=False, d_min=D_MIN)
    true_set = miller.set(crystal.symmetry(cell, space_group_info=info), lowest.indices(), anomalous_flag=False)
    amplitudes = true_set.structure_factors_from_scatterers(structure, algorithm="direct").f_calc().amplitudes()
    absent = true_set.sys_absent_flags().data()
    order = sorted(range(lowest.size()), key=lambda i: -cell.d(lowest.indices()[i]))
    present = [amplitudes.data()[i] for i in range(lowest.size()) if not absent[i]]
    c = 0.01 * sum(present) / max(len(present), 1)
    directory.mkdir(parents=True, exist_ok=True)
    records = []
    for i in order:
        h, k, l = lowest.indices()[i]
        f, sigma = measured(rng, 0.0 if absent[i] else amplitudes.data()[i], c)
        records.append(rfl.powder_record(h, k, l, f, sigma) if powder else rfl.single_crystal_record(h, k, l, f, sigma))
    (directory / (name + (".R01" if powder else ".S01"))).write_bytes(b"".join(records))
    a, b, cc, alpha, beta, gamma = cell.parameters()
    kind = "PXC " if powder else "SXC "
    rfl.write_experiment(directory / (name + ".EXP"), "Random structure in " + symbol, [kind], [
        (1, "  HNAM", "  generated from a random structure in " + symbol),
        (1, " NREF ", f"{len(records):5d}"),
    ] + ([] if powder else [(1, "REFLEN", "   32")]), extra=[
        ("CRS1    PNAM", "random structure"),
        ("CRS1    ABC ", f"{a:10.5f}{b:10.5f}{cc:10.5f}"),
        ("CRS1  ANGLES", f"{alpha:10.4f}{beta:10.4f}{gamma:10.4f}"),
        ("CRS1  SG SYM", "  " + phase),
        (" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
    ])
    absent_indices = [lowest.indices()[i] for i in order if absent[i]]
    with open(directory / "truth", "w") as out:
        out.write(symbol + "\n" + ("centric" if info.group().is_centric() else "acentric") + "\n")
        out.write(" ".join("%d,%d,%d" % hkl for hkl in absent_indices) + "\n")


def fixtures(root):
    """Small cases: few atoms, so small cells and files. Each in the layout of
    the end-to-end runner (tests/end_to_end/run_cases.sh): `args` (one a line),
    `stdin`, `flags` and under in/ the experiment and its reflection files; the
    runner's --update writes expected/."""
    root = Path(root)

    def case(name, args, answers=""):
        path = root / name
        (path / "in").mkdir(parents=True, exist_ok=True)
        (path / "args").write_text("".join(a + "\n" for a in args.split()))
        (path / "stdin").write_text(answers)
        (path / "flags").write_text("unchanged *.EXP\n")  # only read
        return path / "in"

    samples = [("sg_monoclinic", "P 1 1 21/a", "P 1 1 2/m", False, 2),
               ("sg_orthorhombic_powder", "P c a b", "P m m m", True, 1),
               ("sg_cubic_powder", "I a -3 d", "P m -3 m", True, 1)]
    for name, symbol, phase, powder, atoms in samples:
        path = case(name, "-g SAMPLE")
        write_case(path, symbol, phase, powder, 4242, atoms=atoms, name="SAMPLE")
        (path / "truth").unlink()
    # No phase: the statistics table, then the line saying why no space groups.
    path = case("sg_no_phase", "--space-groups NOPHASE")
    (path / "NOPHASE.R01").write_bytes(rfl.powder_record(0, 1, 0, 0.3, 1.0) + rfl.powder_record(0, 2, 0, 9.0, 1.0))
    rfl.write_experiment(path / "NOPHASE.EXP", "No phase", ["PXC "], [(1, " NREF ", "    2")])
    # A phase whose symbol the interpreter refuses; two histograms, one at a time.
    path = case("sg_bad_symbol", "-g BAD", "N\n1\n2\n")
    (path / "BAD.R01").write_bytes(rfl.powder_record(1, 0, 0, 0.3, 1.0))
    (path / "BAD.R02").write_bytes(rfl.powder_record(2, 0, 0, 9.0, 1.0))
    rfl.write_experiment(path / "BAD.EXP", "Unreadable symbol", ["PXC ", "PXC "], [
        (1, " NREF ", "    1"), (2, " NREF ", "    1")], extra=[
        ("CRS1  SG SYM", "  P 7"),
        (" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
    ])


def parse_output(text):
    """The symbols of the first line of the space-group table and <|E^2-1|>."""
    lines = text.splitlines()
    header = next(i for i, line in enumerate(lines) if line.startswith(" Rank Absent"))
    first = lines[header + 1]
    symbols = first[lines[header].index("Space groups"):].split(", ")
    statistic = next((line for line in lines[header:] if line.startswith("   <|E^2-1|> =")), None)
    value = float(statistic.split("=")[1].split()[0]) if statistic else None
    return symbols, value


def absent_set(symbol, indices):
    group = gemmi_group(symbol)
    if group is None:
        return None
    ops = group.operations()
    return {hkl for hkl in indices if ops.is_systematically_absent(list(hkl))}


def check(directory, program):
    found = centro_right = total = 0
    misses = []
    for case in sorted(Path(directory).iterdir(), key=lambda p: int(p.name) if p.name.isdigit() else 0):
        truth = case / "truth"
        if not truth.exists():
            continue
        symbol, centric, absent_text = truth.read_text().split("\n")[:3]
        result = subprocess.run([program, "-g", "CASE"], cwd=case, input="", capture_output=True, text=True)
        symbols, value = parse_output(result.stdout)
        indices = [tuple(map(int, r[0:3])) for r in read_indices(case)]
        truth_absent = {tuple(map(int, t.split(","))) for t in absent_text.split()}
        hit = False
        for s in symbols:
            a = absent_set(s.strip(), indices)
            if a is not None:
                hit = a == truth_absent
                break
        total += 1
        found += hit
        right = value is not None and ((value > 0.85) == (centric == "centric"))
        centro_right += right
        if not hit or not right:
            misses.append("%s %s: first line %s, <|E^2-1|> %s (%s)" % (case.name, symbol, ", ".join(symbols), value,
                                                                        centric))
    for m in misses:
        print(m)
    print("cases %d: group in the first line %d (%.1f %%), <|E^2-1|> on the right side %d (%.1f %%)" % (
        total, found, 100.0 * found / total, centro_right, 100.0 * centro_right / total))
    return found, centro_right, total


def read_indices(case):
    import struct
    for name, size, fmt in (("CASE.S01", 128, "<3f"), ("CASE.R01", 72, "<3i")):
        path = case / name
        if path.exists():
            data = path.read_bytes()
            return [struct.unpack_from(fmt, data, i) for i in range(0, len(data), size)]
    return []


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "cases":
        for n, (symbol, phase) in enumerate(cases(), 1):
            print(n, symbol, "|", phase)
    elif len(sys.argv) >= 5 and sys.argv[1] == "write":
        powder = "powder" in sys.argv[5:]
        seed = int(next((a for a in sys.argv[5:] if a.isdigit()), "1"))
        all_cases = cases()
        for n in range(int(sys.argv[3]), int(sys.argv[4]) + 1):
            symbol, phase = all_cases[n - 1]
            write_case(Path(sys.argv[2]) / str(n), symbol, phase, powder, seed * 1000 + n)
    elif len(sys.argv) >= 3 and sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "check":
        found, right, total = check(sys.argv[2], os.path.abspath(sys.argv[3]))
        sys.exit(0 if found >= 0.98 * total and right >= 0.90 * total else 1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
