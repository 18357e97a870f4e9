#!/usr/bin/python3
"""expmaint import-hkl checked against an independent computation.

  import_hkl_check.py EXPMAINT RFLSUM

For each case an experiment is written (with a phase of the case's space group,
or none), the reflection file imported, and then
- the reflection file's records must equal those computed here: the file read
  by this script's own reader, equivalents merged by cctbx (inverse-variance
  weighted mean, sigma 1/sqrt(sum w)) and moved into the asymmetric unit that
  gemmi's ReciprocalAsu gives the Laue group named in the case (written here,
  not derived from the suite's symbol), in ascending (h, k, l); F**2 turned
  into F by the formulas of the import; unmerged data in the order of the file;
- RFLSUM's table must equal the one computed here from those reflections
  (counts exactly, <F/sF> and the largest F/sF to their last printed digit);
- the printed R(int) must equal cctbx's to its last digit.
Cases: two files shipped by Debian (smtbx's thpp.hkl, SHELX HKLF 4 in P 21/n,
merged and unmerged; iotbx's cu3182Isup2.hkl, a CIF with F**2 in
P 21 21 21) and files written here in each format (HKLF 3 with batch numbers
in P 32 2 1, HKLF 4 with negative and zero F**2 in F m 3 m, a CIF with F in
P 63/m m c, a CIF with F unmerged in an experiment without a phase).
"""
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import gemmi
import iotbx
import smtbx
from cctbx import crystal, miller
from cctbx.array_family import flex

THPP = Path(smtbx.__file__).parent / "regression" / "test_data" / "thpp.hkl"
CU3182 = Path(iotbx.__file__).parent / "regression" / "data" / "cu3182Isup2.hkl"


def record(key, value=""):
    assert len(key) == 12 and len(value) <= 68, (key, value)
    return (key + value.ljust(68) + "\r\n").encode("ascii")


def write_experiment(path, symbol):
    records = [record("     VERSION", "    6     Fri Dec 11 05:00:00 2026"), record("      DESCR ", "  import check")]
    if symbol:
        records += [record(" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
                    record("CRS1  SG SYM", "  " + symbol)]
    records.append(record("ZZZZZZZZZZZZ", "  Last EXP file record"))
    path.write_bytes(b"".join(records))


def read_hklf(path):
    """(h, k, l, value, sigma) of a SHELX file with decimal points, to 0 0 0."""
    out = []
    for line in Path(path).read_text().splitlines():
        hkl = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
        if hkl == (0, 0, 0):
            break
        out.append(hkl + (float(line[12:20]), float(line[20:28])))
    return out


def read_cif(path):
    block = gemmi.cif.read(str(path)).sole_block()
    for value, sigma in (("F_squared_meas", "F_squared_sigma"), ("F_meas", "F_sigma")):
        table = block.find("_refln_", ["index_h", "index_k", "index_l", value, sigma])
        if table:
            number = gemmi.cif.as_number  # takes off an s.u. in parentheses
            return [(int(r[0]), int(r[1]), int(r[2]), number(r[3]), number(r[4])) for r in table]
    raise ValueError(path)


def to_f(value, sigma, squared):
    if not squared:
        return value, sigma
    if value > 0:
        f = math.sqrt(value)
        return f, math.sqrt(value + sigma) - f
    return 0.0, math.sqrt(sigma)


def expected_records(reflections, case):
    """[(h, k, l, F, sigma(F))] and R(int) (None when not merged)."""
    if not case["merge"]:
        return [r[:3] + to_f(r[3], r[4], case["squared"]) for r in reflections], None
    symmetry = crystal.symmetry(unit_cell=case["cell"], space_group_symbol=case["cctbx"])
    indices = flex.miller_index([r[:3] for r in reflections])
    array = miller.set(symmetry, indices, anomalous_flag=False).array(
        data=flex.double([r[3] for r in reflections]), sigmas=flex.double([r[4] for r in reflections]))
    merging = array.merge_equivalents(algorithm="gaussian", use_internal_variance=False)
    merged = merging.array()
    laue = gemmi.SpaceGroup(case["laue"])
    asu, ops = gemmi.ReciprocalAsu(laue), laue.operations()
    out = []
    for hkl, value, sigma in zip(merged.indices(), merged.data(), merged.sigmas()):
        out.append(tuple(asu.to_asu(list(hkl), ops)[0]) + to_f(value, sigma, case["squared"]))
    out.sort(key=lambda r: r[:3])
    return out, merging.r_int()


def read_records(path):
    data = Path(path).read_bytes()
    assert len(data) % 128 == 0, f"{path}: {len(data)} bytes is no whole number of 32-word records"
    out = []
    for at in range(0, len(data), 128):
        words = struct.unpack("<32f", data[at:at + 128])
        out.append(tuple(int(w) for w in words[:3]) + (words[8], words[9]))
    return out


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


CLASSES = [("h00     h = ", 11100), ("0k0     k = ", 101010), ("00l     l = ", 110001), ("hk0     h = ", 1100),
           ("hk0     k = ", 1010), ("hk0   h+k = ", 1110), ("h0l     h = ", 10100), ("h0l     l = ", 10001),
           ("h0l   h+l = ", 10101), ("0kl     k = ", 100010), ("0kl     l = ", 100001), ("0kl   k+l = ", 100011),
           ("hkl   h+k = ", 110), ("hkl   h+l = ", 101), ("hkl   k+l = ", 11), ("hkl h+k+l = ", 111),
           ("hhl     l = ", 211001), ("hhl   h+l = ", 211101), ("hhh     h = ", 311100)]


def statistics_table(records):
    """{(label, parity): [n, mean F/sF, n>3, n>9, max]} of the class rules."""
    table = {}
    for h, k, l, f, sigma in records:
        f, sigma = f32(f), f32(sigma)
        if sigma <= 0:
            continue
        ratio = f32(f / sigma)  # RFLSUM divides in single precision
        for label, code in CLASSES:
            a, b, c, d, e, g = (code // 10 ** p % 10 for p in (5, 4, 3, 2, 1, 0))
            member = abs(a * h) + abs(b * k) + abs(c * l) == 0 or (a == 2 and h == k) or (a == 3 and h == k == l)
            if not member:
                continue
            entry = table.setdefault((label, "2n+1" if (d * h + e * k + g * l) % 2 else "2n"), [0, 0.0, 0, 0, 0.0])
            entry[0] += 1
            entry[1] += ratio
            entry[2] += ratio > 3
            entry[3] += ratio > 9
            entry[4] = max(entry[4], ratio)
    for entry in table.values():
        entry[1] /= entry[0]
    return table


ROW = re.compile(r"^ (.{12})(2n\+1|2n  )\s*(\d+)\s+(-?[\d.]+)\s+(\d+)\s+(\d+)\s+(-?[\d.]+)\s*$")


def rflsum_table(rflsum, directory, name):
    run = subprocess.run([rflsum, name], cwd=directory, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    table = {}
    for line in run.stdout.splitlines():
        m = ROW.match(line)
        if m:
            table[(m.group(1), m.group(2).strip())] = [int(m.group(3)), float(m.group(4)), int(m.group(5)),
                                                       int(m.group(6)), float(m.group(7))]
    return table


def generated(path, kind, laue, squared, seed, batches=False):
    """A reflection file of 400 reflections from a box of indices (some
    equivalent to others), each written 1 to 4 times in forms the Laue group's
    operators and the inversion give, with noise and, for F squared, zeros."""
    rng = random.Random(seed)
    ops = gemmi.SpaceGroup(laue).operations()
    rotations = [op for op in ops]
    unique = [(h, k, l) for h in range(-6, 7) for k in range(-6, 7) for l in range(-6, 7) if (h, k, l) != (0, 0, 0)]
    rng.shuffle(unique)
    rows = []
    for hkl in unique[:400]:
        truth = rng.uniform(-20.0, 900.0) if squared else rng.uniform(0.0, 40.0)
        for _ in range(rng.randint(1, 4)):
            op = rng.choice(rotations)
            h = op.apply_to_hkl(list(hkl))
            if rng.random() < 0.5:
                h = [-x for x in h]
            sigma = round(rng.uniform(0.5, 30.0 if squared else 2.0), 2)
            value = round(truth + rng.gauss(0.0, sigma), 2)
            if squared and rng.random() < 0.05:
                value = 0.0
            rows.append((h[0], h[1], h[2], value, sigma))
    if kind == "cif":
        names = ("F_squared_meas", "F_squared_sigma") if squared else ("F_meas", "F_sigma")
        text = "# written by the import check\ndata_generated\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
        text += f"_refln_{names[0]}\n_refln_{names[1]}\n_refln_observed_status\n"
        text += "".join(f"{h} {k} {l} {v:.2f} {s:.2f}(1) o\n" for h, k, l, v, s in rows)
    else:
        text = "".join(f"{h:4d}{k:4d}{l:4d}{v:8.2f}{s:8.2f}" + (f"{rng.randint(1, 9):4d}" if batches else "") + "\n"
                       for h, k, l, v, s in rows)
        text += "   0   0   0    0.00    0.00\n"
    Path(path).write_text(text)


def check_case(expmaint, rflsum, work, case):
    directory = work / case["name"]
    directory.mkdir()
    name = "CHECK"
    write_experiment(directory / (name + ".EXP"), case["symbol"])
    source = directory / case["file"]
    if "generate" in case:
        case["generate"](source)
    else:
        source.write_bytes(Path(case["source"]).read_bytes())
    run = subprocess.run([expmaint, "import-hkl", name, case["file"]] + case["options"], cwd=directory,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True)
    assert run.returncode == 0, f"{case['name']}: expmaint failed\n{run.stdout}{run.stderr}"
    reflections = read_cif(source) if case["format"] == "cif" else read_hklf(source)
    expected, r_int = expected_records(reflections, case)
    actual = read_records(directory / (name + ".S01"))
    assert len(actual) == len(expected), f"{case['name']}: {len(actual)} records, {len(expected)} expected"
    for n, (a, e) in enumerate(zip(actual, expected), 1):
        assert a[:3] == e[:3], f"{case['name']}: record {n} is {a[:3]}, {e[:3]} expected"
        for got, want in zip(a[3:], e[3:]):
            assert abs(got - want) <= 2e-6 * max(1.0, abs(want)), f"{case['name']}: record {n}: {a} against {e}"
    if r_int is not None and len(expected) == len(reflections):  # nothing measured twice
        assert "R(int) undefined" in run.stdout, f"{case['name']}: R(int) without equivalents\n{run.stdout}"
    elif r_int is not None:
        printed = re.search(r"R\(int\) = *([\d.]+)", run.stdout)
        assert printed and abs(float(printed.group(1)) - r_int) <= 0.00005 + 1e-12, \
            f"{case['name']}: R(int) {printed and printed.group(1)}, cctbx {r_int:.6f}\n{run.stdout}"
    ours, theirs = rflsum_table(rflsum, directory, name), statistics_table(expected)
    assert ours.keys() == theirs.keys(), f"{case['name']}: RFLSUM rows {sorted(ours)} against {sorted(theirs)}"
    for key, row in theirs.items():
        got = ours[key]
        assert got[0] == row[0] and got[2:4] == row[2:4], f"{case['name']}: {key}: {got} against {row}"
        assert abs(got[1] - row[1]) <= 0.0011 and abs(got[4] - row[4]) <= 0.011, f"{case['name']}: {key}: {got} against {row}"
    print(f"{case['name']}: {len(reflections)} read, {len(actual)} written, RFLSUM table of {len(ours)} rows agrees")


def main():
    expmaint, rflsum = (os.path.realpath(p) for p in sys.argv[1:3])
    monoclinic = (6.9196, 14.5749, 9.7248, 90, 90.637, 90)
    cases = [
        dict(name="thpp_merged", source=THPP, file="thpp.hkl", format="hklf", symbol="P 21/n", cctbx="P 1 21/n 1",
             laue="P 1 2/m 1", cell=monoclinic, merge=True, squared=True, options=["--wavelength", "0.71073"]),
        dict(name="thpp_unmerged", source=THPP, file="thpp.hkl", format="hklf", symbol="P 21/n", merge=False,
             squared=True, options=["--unmerged"]),
        dict(name="cu3182_cif", source=CU3182, file="cu3182Isup2.hkl", format="cif", symbol="P 21 21 21",
             cctbx="P 21 21 21", laue="P m m m", cell=(7.2057, 11.0792, 41.2346, 90, 90, 90), merge=True,
             squared=True, options=[]),
        dict(name="hklf3_trigonal", file="f.hkl", format="hklf", symbol="P 32 2 1", cctbx="P 32 2 1",
             laue="P -3 m 1", cell=(4.9134, 4.9134, 5.4052, 90, 90, 120), merge=True, squared=False,
             options=["--hklf3"],
             generate=lambda p: generated(p, "hklf", "P -3 m 1", False, 31, batches=True)),
        dict(name="hklf4_cubic", file="fsq.hkl", format="hklf", symbol="F m 3 m", cctbx="F m -3 m",
             laue="P m -3 m", cell=(5.64, 5.64, 5.64, 90, 90, 90), merge=True, squared=True, options=["--merge"],
             generate=lambda p: generated(p, "hklf", "P m -3 m", True, 7)),
        dict(name="cif_f_hexagonal", file="f.cif", format="cif", symbol="P 63/m m c", cctbx="P 63/m m c",
             laue="P 6/m m m", cell=(3.2, 3.2, 5.2, 90, 90, 120), merge=True, squared=False, options=[],
             generate=lambda p: generated(p, "cif", "P 6/m m m", False, 11)),
        dict(name="cif_f_no_phase", file="f.cif", format="cif", symbol=None, merge=False, squared=False, options=[],
             generate=lambda p: generated(p, "cif", "P 1 2/m 1", False, 5)),
    ]
    with tempfile.TemporaryDirectory() as scratch:
        for case in cases:
            check_case(expmaint, rflsum, Path(scratch), case)


if __name__ == "__main__":
    main()
