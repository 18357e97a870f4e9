#!/usr/bin/python3
"""rflsum -g on the reflection files Debian's cctbx ships, imported as a user
imports them, and import-hkl's Laue-class table against cctbx.

  real_data_check.py EXPMAINT RFLSUM TELK

- smtbx's thpp (HKLF 4, P 1 21/n 1) through import-cif and import-hkl:
  P 1 21/n 1 alone on the first line and in the answer line,
  centrosymmetric, with 1 0 0 named as a strong absence seen 7 times;
- iotbx's cu3182Isup2.hkl (merged in m m m, no axial reflections) with its
  cell through `import-hkl --cell`: the answer line says the data decide
  nothing, and the glide planes are excluded;
- the Laue-class table of thpp's import: each R(int) printed equals cctbx's
  merge_equivalents R(int) of the same data under that Laue group (to the
  printed digit), and the unique counts agree.
Exit status 77 (skipped) when the files are not installed.
"""
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    import iotbx
    import smtbx
    from cctbx import crystal, miller
    from cctbx.array_family import flex
except ImportError:
    sys.exit(77)

THPP = Path(smtbx.__file__).parent / "regression" / "test_data"
CU3182 = Path(iotbx.__file__).parent / "regression" / "data" / "cu3182Isup2.hkl"
LAUE = {"-1": "P -1", "2/m (b unique)": "P 1 2/m 1", "2/m (a unique)": "P 2/m 1 1", "2/m (c unique)": "P 1 1 2/m",
        "m m m": "P m m m"}


def run(args, cwd, stdin=""):
    result = subprocess.run(args, cwd=cwd, input=stdin, capture_output=True, text=True, env=ENV)
    return result.returncode, result.stdout + result.stderr


def fail(what, text=""):
    print("FAILED:", what)
    print(text)
    sys.exit(1)


def read_hklf(path):
    out = []
    for line in Path(path).read_text().splitlines():
        hkl = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
        if hkl == (0, 0, 0):
            break
        out.append(hkl + (float(line[12:20]), float(line[20:28])))
    return out


def check_thpp(expmaint, rflsum, work):
    code, text = run([expmaint, "import-cif", "THPP", str(THPP / "thpp.cif")], work)
    if code:
        fail("import-cif thpp", text)
    code, imported = run([expmaint, "import-hkl", "THPP", str(THPP / "thpp.hkl")], work)
    if code:
        fail("import-hkl thpp", imported)
    code, out = run([rflsum, "-g", "THPP"], work)
    lines = out.splitlines()
    header = next(i for i, line in enumerate(lines) if line.startswith(" Rank Absent"))
    column = lines[header].index("Space groups")
    if lines[header + 1][column:] != "P 1 21/n 1":
        fail("thpp: first line", out)
    if not re.search(r"^\s+1\s+0\s+0\s+\d+\.\d\d\s+7$", "\n".join(lines[header + 2:header + 6]), re.M):
        fail("thpp: 1 0 0 named with its 7 measurements", out)
    if not re.match(r" Most likely: P 1 21/n 1 \(probability (0\.9\d\d|1\.000)\), centrosymmetric", lines[-1]):
        fail("thpp: answer line", lines[-1])
    return imported


def check_laue_table(imported, data, cell):
    indices = flex.miller_index([r[:3] for r in data])
    values = flex.double([r[3] for r in data])
    sigmas = flex.double([r[4] for r in data])
    rows = re.findall(r"^   (\S.*?)\s{2,}(\d\.\d{4}|--)\s+(\d+)", imported, re.M)
    if len(rows) < 2:
        fail("thpp: Laue-class table", imported)
    for name, r_int, unique in rows:
        symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=LAUE[name])
        array = miller.array(miller.set(symmetry, indices, anomalous_flag=False), data=values, sigmas=sigmas)
        merged = array.map_to_asu().merge_equivalents()
        # "--": nothing measured twice, where cctbx gives 0
        expected = "%.4f" % merged.r_int() if merged.array().size() < indices.size() else "--"
        if r_int != expected or int(unique) != merged.array().size():
            fail("Laue class %s: R(int) %s, %s unique; cctbx %s, %d" % (name, r_int, unique, expected,
                                                                       merged.array().size()), imported)
    print("Laue-class table: %d classes agree with cctbx" % len(rows))


def check_cu3182(expmaint, rflsum, work):
    code, text = run([expmaint, "new", "CU"], work, "y\ncu3182\n")
    if code:
        fail("expmaint new", text)
    code, text = run([expmaint, "import-hkl", "CU", str(CU3182), "--cell", "7.2057", "11.0792", "41.2346", "90",
                      "90", "90"], work)
    if code or "Phase 1 made from the cell in P m m m" not in text:
        fail("import-hkl --cell cu3182", text)
    code, out = run([rflsum, "-g", "CU"], work)
    last = out.splitlines()[-1]
    if not last.startswith(" Not decided by the data: no reflection measured tells") or "P 21 21 21" not in last:
        fail("cu3182: answer line", out)
    first = next(line for line in out.splitlines() if line.startswith("    1 "))
    if " P b " in first or " P n " in first or "P b c a" in first:
        fail("cu3182: a glide on the first line", first)


def check_expanded_cu3182(expmaint, work):
    """cu3182's m m m data expanded to every octant with 2 % noise: five
    classes (-1, 2/m on each axis, m m m) with redundancy to compare."""
    import random
    rng = random.Random(3182)
    cell = (7.2057, 11.0792, 41.2346, 90, 90, 90)
    array = miller.array(miller.set(crystal.symmetry(unit_cell=cell, space_group_symbol="P m m m"), flex.miller_index(
        [tuple(int(v) for v in line.split()[:3]) for line in CU_ROWS()]), anomalous_flag=False),
        data=flex.double([float(line.split()[3]) for line in CU_ROWS()]),
        sigmas=flex.double([float(line.split()[4]) for line in CU_ROWS()]))
    p1 = array.expand_to_p1()
    rows = []
    for h, v, s in zip(p1.indices(), p1.data(), p1.sigmas()):
        rows.append(tuple(h) + (round(v * (1 + 0.02 * rng.gauss(0, 1)), 2), round(max(s, 0.01), 2)))
    path = Path(work) / "cu_p1.hkl"
    path.write_text("".join("%4d%4d%4d%8.2f%8.2f\n" % r for r in rows) + "   0   0   0    0.00    0.00\n")
    code, text = run([expmaint, "new", "CUP1"], work, "y\ncu3182 p1\n")
    code, imported = run([expmaint, "import-hkl", "CUP1", str(path), "--cell"] + [str(c) for c in cell], work)
    if code or "P m m m" not in imported:
        fail("import-hkl --cell of the expanded cu3182", imported)
    check_laue_table(imported, read_hklf(path), cell)


def CU_ROWS():
    """h k l F**2 sigma of cu3182Isup2.hkl's _refln_ loop."""
    rows = []
    for line in CU3182.read_text().splitlines():
        parts = line.split()
        if len(parts) >= 5 and all(re.fullmatch(r"-?\d+", p) for p in parts[:3]):
            try:
                float(parts[3]), float(parts[4])
            except ValueError:
                continue
            rows.append(line)
    return rows


def main():
    expmaint, rflsum = (os.path.abspath(a) for a in sys.argv[1:3])
    global ENV
    ENV = dict(os.environ, telk=os.path.abspath(sys.argv[3]))
    if not (THPP / "thpp.hkl").exists() or not CU3182.exists():
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        imported = check_thpp(expmaint, rflsum, work)
        check_laue_table(imported, read_hklf(THPP / "thpp.hkl"), (7.1, 12.5, 10.3, 90, 100, 90))
        check_cu3182(expmaint, rflsum, work)
        check_expanded_cu3182(expmaint, work)
    print("thpp and cu3182 checks passed")


ENV = None
if __name__ == "__main__":
    main()
