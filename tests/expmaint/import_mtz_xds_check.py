#!/usr/bin/python3
"""expmaint import-hkl on MTZ and XDS files, checked against cctbx's reading.

  import_mtz_xds_check.py EXPMAINT RFLSUM

Debian's iotbx test files (an unmerged MTZ in I 2 3, a merged MTZ of
amplitudes in P 21, INTEGRATE.HKL in P 1) and an XDS_ASCII.HKL written here
with rejected reflections are imported. The reflections are read here by
iotbx (the MTZ columns with their original indices, iotbx.xds's readers),
merged by cctbx; the histogram's records, the counts, R(int), the wavelength
taken from the file and RFLSUM's table must agree. Exit 77 (skipped) when
Debian's files are absent.
"""
import os
import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import import_hkl_check as check  # noqa: E402 (the shared experiment writer and reference computations)

import iotbx  # noqa: E402
import iotbx.mtz  # noqa: E402
from iotbx.xds import integrate_hkl, read_ascii  # noqa: E402

DATA = Path(iotbx.__file__).parent
INSULIN = DATA / "regression" / "data" / "insulin_unmerged_cutted_from_ccp4.mtz"
PHASER = DATA / "regression" / "data" / "phaser_1.mtz"
INTEGRATE = DATA / "xds" / "tests" / "INTEGRATE.HKL"


def mtz_rows(path, value, sigma):
    """(h, k, l, value, sigma) of the rows with both values, original indices."""
    mtz = iotbx.mtz.object(str(path))
    values, sigmas = (mtz.get_column(label) for label in (value, sigma))
    present = values.selection_valid() & sigmas.selection_valid()
    indices = mtz.extract_original_index_miller_indices() if mtz.n_batches() else mtz.extract_miller_indices()
    rows = zip(indices, values.extract_values(), sigmas.extract_values(), present)
    return [tuple(hkl) + (v, s) for hkl, v, s, ok in rows if ok]


def mtz_missing(path, value, sigma):
    """The rows where either column has no value."""
    mtz = iotbx.mtz.object(str(path))
    return mtz.n_reflections() - (mtz.get_column(value).selection_valid() & mtz.get_column(sigma).selection_valid()).count(True)


def integrate_rows(path):
    reader = integrate_hkl.reader()
    reader.read_file(str(path))
    return [tuple(hkl) + (i, s) for hkl, i, s in zip(reader.hkl, reader.iobs, reader.sigma)]


def ascii_rows(path):
    with open(path) as handle:
        reader = read_ascii.reader(handle)
    return [tuple(hkl) + (i, s) for hkl, i, s in zip(reader.miller_indices, reader.iobs, reader.sigma_iobs)]


def write_xds_ascii(path, seed):
    """An unmerged XDS_ASCII.HKL in P 2/m's symmetry, some reflections rejected (SIGMA < 0)."""
    rng = random.Random(seed)
    lines = ["!FORMAT=XDS_ASCII    MERGE=FALSE    FRIEDEL'S_LAW=TRUE", "!SPACE_GROUP_NUMBER=    3",
             "!UNIT_CELL_CONSTANTS=    10.100    12.200    8.300  90.000  97.500  90.000",
             "!X-RAY_WAVELENGTH=  1.54180", "!NUMBER_OF_ITEMS_IN_EACH_DATA_RECORD=8",
             "!ITEM_H=1", "!ITEM_K=2", "!ITEM_L=3", "!ITEM_IOBS=4", "!ITEM_SIGMA(IOBS)=5", "!ITEM_XD=6",
             "!ITEM_YD=7", "!ITEM_ZD=8", "!END_OF_HEADER"]
    for _ in range(300):
        h, k, l = rng.randint(-5, 5), rng.randint(0, 5), rng.randint(-4, 4)
        if (h, k, l) == (0, 0, 0):
            continue
        for sign in (1, -1)[:rng.randint(1, 2)]:
            sigma = round(rng.uniform(0.5, 9.0), 3) * (-1 if rng.random() < 0.05 else 1)
            lines.append(f"{sign * h:6d}{k:6d}{sign * l:6d} {rng.uniform(-5, 400):.3E} {sigma:.3E}"
                         f" {rng.uniform(0, 2000):7.1f} {rng.uniform(0, 2000):7.1f} {rng.uniform(0, 90):7.1f}")
    lines.append("!END_OF_DATA")
    Path(path).write_text("\n".join(lines) + "\n")


def wavelength_record(path):
    for at in range(0, len(data := Path(path).read_bytes()), 82):
        if data[at:at + 12] == b"HST  1 ICONS":
            return float(data[at + 12:at + 22])
    return None


def write_experiment(path, symbol, cell):
    """The shared check's experiment, with phase 1's cell records when a cell is given."""
    check.write_experiment(path, symbol)
    if cell is None:
        return
    records = path.read_bytes().split(b"\r\n")[:-1]
    cell_records = [check.record("CRS1    ABC ", "".join(f"{x:10.5f}" for x in cell[:3])),
                    check.record("CRS1  ANGLES", "".join(f"{x:10.4f}" for x in cell[3:]))]
    path.write_bytes(b"".join(r + b"\r\n" for r in records[:-1]) + b"".join(cell_records) + records[-1] + b"\r\n")


def run_case(expmaint, rflsum, work, case):
    directory = work / case["name"]
    directory.mkdir()
    write_experiment(directory / "CHECK.EXP", case["symbol"], case.get("phase_cell"))
    source = directory / case["file"]
    if "generate" in case:
        case["generate"](source)
    else:
        source.write_bytes(Path(case["source"]).read_bytes())
    run = subprocess.run([expmaint, "import-hkl", "CHECK", case["file"]] + case["options"], cwd=directory,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True)
    assert run.returncode == 0, f"{case['name']}: expmaint failed\n{run.stdout}{run.stderr}"
    rows = case["read"](source)
    kept = [r for r in rows if r[4] > 0]
    read = re.search(r"^ *(\d+) reflections read", run.stdout, re.M)
    assert read and int(read.group(1)) == len(kept), f"{case['name']}: {len(kept)} taken by cctbx\n{run.stdout}"
    left = re.search(r"^ *(\d+) more left out", run.stdout, re.M)
    assert (int(left.group(1)) if left else 0) == case.get("left_out", 0), f"{case['name']}\n{run.stdout}"
    warned = "*** WARNING - the file's cell" in run.stdout
    assert warned == case.get("cell_warning", False), f"{case['name']}: cell warning {warned}\n{run.stdout}"
    expected, r_int = check.expected_records(kept, case)
    actual = check.read_records(directory / "CHECK.S01")
    assert len(actual) == len(expected), f"{case['name']}: {len(actual)} records, {len(expected)} expected"
    if "cctbx_count" in case:
        assert len(actual) == case["cctbx_count"], f"{case['name']}: {len(actual)} against cctbx's {case['cctbx_count']}"
    for n, (a, e) in enumerate(zip(actual, expected), 1):
        assert a[:3] == e[:3], f"{case['name']}: record {n} is {a[:3]}, {e[:3]} expected"
        for got, want in zip(a[3:], e[3:]):
            assert abs(got - want) <= 2e-6 * max(1.0, abs(want)), f"{case['name']}: record {n}: {a} against {e}"
    if r_int is not None and len(expected) < len(kept):
        printed = re.search(r"R\(int\) = *([\d.]+)", run.stdout)
        assert printed and abs(float(printed.group(1)) - r_int) <= 0.00005 + 1e-12, \
            f"{case['name']}: R(int) {printed and printed.group(1)}, cctbx {r_int:.6f}\n{run.stdout}"
    assert wavelength_record(directory / "CHECK.EXP") == case["wavelength"], f"{case['name']}: wavelength"
    ours, theirs = check.rflsum_table(rflsum, directory, "CHECK"), check.statistics_table(expected)
    assert ours.keys() == theirs.keys(), f"{case['name']}: RFLSUM rows {sorted(ours)} against {sorted(theirs)}"
    for key, row in theirs.items():
        got = ours[key]
        assert got[0] == row[0] and got[2:4] == row[2:4], f"{case['name']}: {key}: {got} against {row}"
        assert abs(got[1] - row[1]) <= 0.0011 and abs(got[4] - row[4]) <= 0.011, f"{case['name']}: {key}"
    print(f"{case['name']}: {len(kept)} read, {len(actual)} written, as cctbx reads and merges them")


def main():
    if not all(p.exists() for p in (INSULIN, PHASER, INTEGRATE)):
        print("Debian's iotbx test files are absent")
        sys.exit(77)
    expmaint, rflsum = (os.path.realpath(p) for p in sys.argv[1:3])
    insulin_count = next(a.size() for a in iotbx.mtz.object(str(INSULIN)).as_miller_arrays()
                         if a.info().labels == ["I", "SIGI"])
    cases = [
        dict(name="mtz_unmerged", source=INSULIN, file="insulin.mtz", read=lambda p: mtz_rows(p, "I", "SIGI"),
             symbol="I 2 3", cctbx="I 2 3", laue="P m -3", cell=(78.0043,) * 3 + (90, 90, 90), merge=True,
             squared=True, options=[], wavelength=0.979, cctbx_count=insulin_count),
        dict(name="mtz_merged_amplitudes", source=PHASER, file="phaser_1.mtz",
             read=lambda p: mtz_rows(p, "FP", "SIGFP"), symbol="P 21", cctbx="P 1 21 1", laue="P 1 2/m 1",
             cell=(25, 25, 25, 90, 100, 90), merge=True, squared=False, options=[], wavelength=1.0,
             phase_cell=(25.1, 24.9, 25, 90, 100.5, 90)),
        dict(name="mtz_cell_differs", source=PHASER, file="phaser_1.mtz",
             read=lambda p: mtz_rows(p, "FP", "SIGFP"), symbol="P 21", cctbx="P 1 21 1", laue="P 1 2/m 1",
             cell=(25, 25, 25, 90, 100, 90), merge=True, squared=False, options=[], wavelength=1.0,
             phase_cell=(25, 25, 25.5, 90, 100, 90), cell_warning=True),
        dict(name="mtz_named_columns", source=PHASER, file="phaser_1.mtz",
             read=lambda p: mtz_rows(p, "F(-)", "SIGF(-)"), symbol=None, merge=False, squared=False,
             options=["--columns", "F(-),SIGF(-)", "--wavelength", "1.5"], wavelength=1.5,
             left_out=mtz_missing(PHASER, "F(-)", "SIGF(-)")),
        dict(name="integrate_hkl", source=INTEGRATE, file="INTEGRATE.HKL", read=integrate_rows, symbol="P 1",
             cctbx="P 1", laue="P -1", cell=(39.796, 42.365, 42.459, 90.152, 90.123, 89.985), merge=True,
             squared=True, options=[], wavelength=0.9795),
        dict(name="xds_ascii", file="XDS_ASCII.HKL", generate=lambda p: write_xds_ascii(p, 3), read=ascii_rows,
             symbol="P 2", cctbx="P 1 2 1", laue="P 1 2/m 1", cell=(10.1, 12.2, 8.3, 90, 97.5, 90), merge=True,
             squared=True, options=[], wavelength=1.5418),
    ]
    with tempfile.TemporaryDirectory() as scratch:
        for case in cases:
            if case["name"] == "xds_ascii":
                case["generate"](Path(scratch) / "probe")
                case["left_out"] = sum(1 for r in ascii_rows(Path(scratch) / "probe") if r[4] < 0)
            run_case(expmaint, rflsum, Path(scratch), case)


if __name__ == "__main__":
    main()
