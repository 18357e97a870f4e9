#!/usr/bin/python3
"""Space-group scenarios from intensities, imported as a user would, and what
`rflsum -g` makes of them.

  make_intensity_scenarios.py run EXPMAINT RFLSUM DIR [FIRST LAST]
  make_intensity_scenarios.py sample EXPMAINT RFLSUM DIR
        twelve of them (two of each kind, both formats), for ctest: exit
        status 1 unless each has the true group in the first line and the
        twin-like ones are flagged

Writes scenarios FIRST to LAST (of 120, counted from 1; all by default) under
DIR/<n>/, each a reflection file holding F squared and sigma(F squared) (CIF
`_refln_F_squared_meas` for odd n, SHELX HKLF 4 for even n) from a random
structure (cctbx), imports it with `expmaint import-hkl` into an experiment
whose phase 1 holds the structure's cell and the lowest group of its Laue
class, runs `rflsum -g`, and prints per scenario and in total: the true group
in the first line, the centrosymmetry verdict of the answer line, and the
twinning warning. Exit status 1 when a target is missed: true group first in
>= 95 % of all scenarios and >= 98 % of the good ones; verdict right in >= 90 %
outside the twin and heavy-atom scenarios; the twin-like ones flagged in >=
80 %. (With a range that holds no scenario of a kind, its target is not
checked.)

Ten groups (P 1 21/c 1, P 1 21 1, C 1 2/c 1, P 1 c 1, P 21 21 21, P b c a,
P n a 21, P n m a, I 41/a, P 31 2 1) times six kinds, each in both formats:
  good       sigma(I)^2 = (0.03 I)^2 + (0.01 <I>)^2 + 0.002 <I> I
  weak       sigma(I)^2 = (0.03 I)^2 + (0.15 <I>)^2 + 0.05 <I> I
  incomplete good data, 40 % of the reflections left out at random
  heavy      good data of the structure with a Pb atom at the origin
  twin       good data of I' = 0.55 I(h) + 0.45 I(h'), h' another present
             reflection of the same resolution shell (absences kept)
  outliers   good data, up to three required-absent reflections (one in five
             at most) at 15 to 40 sigma
Every reflection of the lowest group's asymmetric unit to d = 0.9 A; measured
I = I + N(0, sigma(I)); intensities scaled to a largest value of 40000.

Needs Debian's python3-cctbx and python3-gemmi (run with /usr/bin/python3).
"""
import math
import os
import random
import subprocess
import sys
from pathlib import Path

import gemmi
from cctbx import crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.development import random_structure

GROUPS = [("P 1 21/c 1", "P 1 2/m 1"), ("P 1 21 1", "P 1 2/m 1"), ("C 1 2/c 1", "P 1 2/m 1"),
          ("P 1 c 1", "P 1 2/m 1"), ("P 21 21 21", "P m m m"), ("P b c a", "P m m m"), ("P n a 21", "P m m m"),
          ("P n m a", "P m m m"), ("I 41/a", "P 4/m"), ("P 31 2 1", "P -3 m 1")]
KINDS = ["good", "weak", "incomplete", "heavy", "twin", "outliers"]
D_MIN = 0.9


def scenarios():
    out = []
    for kind in KINDS:
        for group, lowest in GROUPS:
            for fmt in ("cif", "hklf"):
                out.append((group, lowest, kind, fmt))
    return out


def record(key, value=""):
    assert len(key) == 12 and len(value) <= 68, (key, value)
    return (key + value.ljust(68) + "\r\n").encode("ascii")


def write_experiment(path, symbol, cell):
    triple = lambda values: "".join("%10.5f" % v for v in values)  # noqa: E731
    path.write_bytes(b"".join([
        record("     VERSION", "    6     Fri Dec 11 05:00:00 2026"), record("      DESCR ", "  scenario"),
        record(" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
        record("CRS1    ABC ", triple(cell[:3])), record("CRS1  ANGLES", triple(cell[3:])),
        record("CRS1  SG SYM", "  " + symbol), record("ZZZZZZZZZZZZ", "  Last EXP file record")]))


def structure(group, heavy, rng):
    elements = ["C"] * 12 + ["N"] * 3 + ["O"] * 3
    xs = random_structure.xray_structure(space_group_info=sgtbx.space_group_info(group), elements=elements,
                                         volume_per_atom=18, min_distance=1.3, random_u_iso=True,
                                         random_u_iso_scale=0.03, u_iso=0.02)
    if heavy:
        xs.add_scatterer(xray.scatterer("Pb1", site=(0, 0, 0), u=0.02))
    return xs


def intensities(xs, lowest):
    """(h, k, l, I) of every reflection of the lowest group's asymmetric unit."""
    symmetry = crystal.symmetry(unit_cell=xs.unit_cell(), space_group_symbol=lowest)
    indices = symmetry.build_miller_set(anomalous_flag=False, d_min=D_MIN).indices()
    p1 = xs.expand_to_p1()
    ms = miller.set(crystal_symmetry=p1.crystal_symmetry(), indices=indices, anomalous_flag=False)
    f = ms.structure_factors_from_scatterers(xray_structure=p1, algorithm="direct").f_calc()
    values = flex.norm(f.data())
    d = ms.d_spacings().data()
    return [(tuple(h), values[i], d[i]) for i, h in enumerate(indices)]


def measure(data, kind, truth, rng):
    present = [r for r in data if not truth.is_sys_absent(r[0])]
    mean = sum(r[1] for r in present) / len(present)
    if kind == "twin":
        shells = sorted(present, key=lambda r: r[2])
        partner = {}
        for start in range(0, len(shells), 200):
            block = shells[start:start + 200]
            mixed = block[:]
            rng.shuffle(mixed)
            for a, b in zip(block, mixed):
                partner[a[0]] = b[1]
        data = [(h, 0.55 * v + 0.45 * partner[h] if h in partner else v, d) for h, v, d in data]
    if kind == "incomplete":
        data = [r for r in data if rng.random() >= 0.4]
    weak = kind == "weak"
    out = []
    for h, v, d in data:
        if truth.is_sys_absent(h):
            v = 0.0
        sigma = math.sqrt((0.03 * v) ** 2 + ((0.15 if weak else 0.01) * mean) ** 2 +
                          (0.05 if weak else 0.002) * mean * v)
        out.append([h, v + rng.gauss(0.0, sigma), sigma])
    if kind == "outliers":
        absent = [r for r in out if truth.is_sys_absent(r[0])]
        for r in rng.sample(absent, min(3, len(absent) // 5)):
            r[1] = rng.uniform(15.0, 40.0) * r[2]
    scale = 40000.0 / max(r[1] for r in out)
    return [(h, v * scale, s * scale) for h, v, s in out]


def write_reflections(path, data, fmt):
    if fmt == "hklf":
        lines = ["%4d%4d%4d%8.2f%8.2f" % (h[0], h[1], h[2], v, max(s, 0.01)) for h, v, s in data]
        path.write_text("\n".join(lines + ["%4d%4d%4d%8.2f%8.2f" % (0, 0, 0, 0, 0)]) + "\n")
    else:
        lines = ["data_scenario", "loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l",
                 "_refln_F_squared_meas", "_refln_F_squared_sigma"]
        lines += ["%d %d %d %.3f %.3f" % (h[0], h[1], h[2], v, max(s, 0.001)) for h, v, s in data]
        path.write_text("\n".join(lines) + "\n")


def first_line(output):
    lines = output.splitlines()
    header = next(i for i, line in enumerate(lines) if line.startswith(" Rank Absent"))
    column = lines[header].index("Space groups")
    return [s.strip() for s in lines[header + 1][column:].split(", ")]


def answer(output):
    return next((line for line in output.splitlines() if line.startswith(" Most likely") or
                 line.startswith(" Not decided")), "")


def run_one(n, spec, expmaint, rflsum, directory):
    group, lowest, kind, fmt = spec
    rng = random.Random(26000 + n)
    flex.set_random_seed(26000 + n)
    random_structure.random.seed(26000 + n)
    xs = structure(group, kind == "heavy", rng)
    truth = xs.space_group()
    data = measure(intensities(xs, lowest), kind, truth, rng)
    case = Path(directory) / str(n)
    case.mkdir(parents=True, exist_ok=True)
    for old in case.glob("CASE.*"):
        old.unlink()
    write_experiment(case / "CASE.EXP", lowest, xs.unit_cell().parameters())
    name = "data.cif" if fmt == "cif" else "data.hkl"
    write_reflections(case / name, data, fmt)
    imported = subprocess.run([expmaint, "import-hkl", "CASE", name], cwd=case, capture_output=True, text=True)
    if imported.returncode != 0:
        return False, False, False, "import failed: " + imported.stdout + imported.stderr
    output = subprocess.run([rflsum, "-g", "CASE"], cwd=case, input="", capture_output=True, text=True).stdout
    (case / "rflsum.txt").write_text(output)
    symbols = first_line(output)
    indices = [h for h, _, _ in data]
    truth_absent = {h for h in indices if truth.is_sys_absent(h)}
    hit = False
    for s in symbols:
        g = gemmi.find_spacegroup_by_name(s)
        if g is not None:
            ops = g.operations()
            hit = {h for h in indices if ops.is_systematically_absent(list(h))} == truth_absent
            break
    line = answer(output)
    verdict = " centrosymmetric" in line
    right = verdict == truth.is_centric()
    twin = "possible twinning" in output
    return hit, right, twin, "%s %s %s: %s" % (group, kind, fmt, line.strip())


SAMPLE = [1, 4, 21, 30, 45, 47, 63, 70, 89, 94, 109, 112]


def sample(expmaint, rflsum, directory):
    every = scenarios()
    bad = 0
    for n in SAMPLE:
        hit, right, twin, text = run_one(n, every[n - 1], expmaint, rflsum, directory)
        good = hit and (twin or every[n - 1][2] != "twin")
        bad += not good
        print("%3d %s %s" % (n, "ok  " if good else "MISS", text), flush=True)
    sys.exit(1 if bad else 0)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "sample":
        sample(*(os.path.abspath(a) for a in sys.argv[2:5]))
    if len(sys.argv) < 5 or sys.argv[1] != "run":
        sys.exit(__doc__)
    expmaint, rflsum, directory = (os.path.abspath(a) for a in sys.argv[2:5])
    every = scenarios()
    first, last = (int(sys.argv[5]), int(sys.argv[6])) if len(sys.argv) >= 7 else (1, len(every))
    tally = {k: [0, 0, 0, 0] for k in KINDS}  # cases, group first, verdict right, twin warning
    for n in range(first, last + 1):
        spec = every[n - 1]
        hit, right, twin, text = run_one(n, spec, expmaint, rflsum, directory)
        t = tally[spec[2]]
        t[0] += 1
        t[1] += hit
        t[2] += right
        t[3] += twin
        print("%3d %s%s%s %s" % (n, "G" if hit else "-", "C" if right else "-", "T" if twin else "-", text), flush=True)
    total = sum(t[0] for t in tally.values())
    found = sum(t[1] for t in tally.values())
    verdict_cases = sum(tally[k][0] for k in KINDS if k not in ("twin", "heavy"))
    verdict_right = sum(tally[k][2] for k in KINDS if k not in ("twin", "heavy"))
    for k in KINDS:
        c, g, r, w = tally[k]
        if c:
            print("%-10s %3d cases: group first %3d, verdict right %3d, twin warning %3d" % (k, c, g, r, w))
    pct = lambda a, b: 100.0 * a / b if b else 100.0  # noqa: E731
    print("all: true group in the first line %d of %d (%.1f %%); good data %d of %d (%.1f %%)" % (
        found, total, pct(found, total), tally["good"][1], tally["good"][0], pct(tally["good"][1], tally["good"][0])))
    print("centrosymmetry verdict right outside twin and heavy-atom: %d of %d (%.1f %%)" % (
        verdict_right, verdict_cases, pct(verdict_right, verdict_cases)))
    print("twin-like flagged: %d of %d (%.1f %%)" % (tally["twin"][3], tally["twin"][0],
                                                      pct(tally["twin"][3], tally["twin"][0])))
    ok = (pct(found, total) >= 95 and pct(tally["good"][1], tally["good"][0]) >= 98 and
          pct(verdict_right, verdict_cases) >= 90 and pct(tally["twin"][3], tally["twin"][0]) >= 80)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
