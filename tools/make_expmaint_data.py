#!/usr/bin/env python3
"""Writes old-version experiment files for expmaint.

  make_expmaint_data.py example DIR   the version 0 quartz experiment (examples/expmaint)
  make_expmaint_data.py cases DIR     the end-to-end test cases (tests/data/expmaint/cases):
                                      in/, args, stdin, env, setup and flags of each case;
                                      tests/end_to_end/run_cases.sh --update then writes expected/

Experiment records are 80 columns (12-character key, 68-character value)
followed by CR LF. A version 0 file has no version record and no end record;
its atom types, backgrounds, scale factors, preferred orientation and
constraints are in the layouts the upgrade converts.
"""
import math
import shutil
import sys
from pathlib import Path


def record(key, value=""):
    assert len(key) == 12 and len(value) <= 68, (key, value)
    return (key + value.ljust(68) + "\r\n").encode("ascii")


def experiment(records):
    return b"".join(record(k, v) for k, v in records)


def e15(x):
    """A real as the records write it: 0.dddddd E+xx in 15 columns."""
    mantissa, exponent = 0, 0
    if x != 0:
        exponent = math.floor(math.log10(abs(x))) + 1
        mantissa = round(abs(x) / 10.0**exponent * 1e6)
        if mantissa == 10**6:
            mantissa, exponent = 10**5, exponent + 1
    return f"{'-' if x < 0 else ''}0.{mantissa:06d}E{exponent:+03d}".rjust(15)


def old_atom_type(name, radii, weight):
    """Name in columns 1-10, old form-factor data in 11-50, radii in 51-61,
    atomic weight in 62-68."""
    return name.ljust(10) + "  0.4930 10.511  0.3229 26.126  0.1402  " + radii.ljust(11) + weight.rjust(7)


def old_background(terms, flag="Y", refine=1, last="0"):
    first = "".join(e15(t) for t in terms[:3]).ljust(45) + f"{len(terms):3d}" + "  " + flag + "    " + str(refine)
    first += "    " + last
    second = "".join(e15(t) for t in terms[3:6])
    return first, second


def quartz_version0():
    background1, background2 = old_background([215.3, -42.17, 3.85, -0.412, 0.0381, -0.00127])
    return [
        ("      DESCR ", "  Alpha quartz, Cu K-alpha powder pattern (an old experiment)"),
        ("    HSTRY  1", "SETUPR  Thu Mar  4 10:12:00 1993 created"),
        ("    HSTRY  2", "LSQREF  Thu Mar  4 11:40:00 1993 cycle 12 Rwp 0.0891"),
        (" EXPR  NATYP", "    2"),
        (" EXPR ATYP 1", old_atom_type("SI", "1.170 1.170", "28.086")),
        (" EXPR ATYP 2", old_atom_type("O-2", "0.660 0.660", "15.999")),
        (" EXPR FFAC1A", "  6.2915  2.4386  3.0353 32.3337  1.9891  0.6785  1.5410 81.6937"),
        (" EXPR FFAC1B", "  1.1407"),
        (" EXPR FFAC2A", "  3.7504 16.5151  2.8429  6.5920  1.5430  0.3192  1.6209 43.3486"),
        (" EXPR FFAC2B", "  0.2421"),
        (" EXPR NPHAS ", "  1  0  0  0  0  0  0  0  0"),
        ("CRS1    PNAM", "alpha quartz"),
        ("CRS1  ABC   ", "    4.91340   4.91340   5.40520"),
        ("CRS1  ANGLES", "     90.000     90.000    120.000"),
        ("CRS1  SG SYM", "P 32 2 1"),
        ("CRS1AT  1A  ", "SI    0.46970   0.00000   0.00000   1.00000SI1   1   3"),
        ("CRS1AT  2A  ", "O-2   0.41350   0.26690   0.11910   1.00000O1    1   6"),
        (" EXPR  NHST ", "    1"),
        (" EXPR  HTYP1", "  PXC "),
        ("HST  1  HNAM", "  Cu K-alpha, Bragg-Brentano, 10-140 deg"),
        ("HST  1 ICONS", "   1.54056   1.54439"),
        ("HST  1BAKGD1", background1),
        ("HST  1BAKGD2", background2),
        ("HST  1EXTPOW", "   0.00000   0.00000"),
        ("HAP1 1SCALE ", "  12.84700"),
        ("HAP1 1PREFOR", "   0.92310   0.00000   0.00000   1.00000    Y    1"),
        # Constraint fields in the old form: a blank first digit, the number
        # not right-justified.
        ("LNCN      1 ", "   7    1.0000    1 4   1.0000"),
        ("LEQV HOLD  1", "   12     1 5      3"),
        ("LEQV PRFO   ", "  1  1"),
        ("LEQV SCAL  1", "  1  1"),
        ("INST  HTYPE ", "PXCR"),
        ("~~~~~~~~~~~~", ""),  # records deleted by the old version
        ("~~~~~~~~~~~~", ""),
    ]


def small_version0(atom_types=(("SI", "1.170 1.170", "28.086"), ("O-2", "0.660 0.660", "15.999"))):
    background1, background2 = old_background([100.0, -2.5, 0.25, -0.0125, 0.0, 0.0])
    records = [("      DESCR ", "  an old experiment"), (" EXPR  NATYP", f"{len(atom_types):5d}")]
    for n, (name, radii, weight) in enumerate(atom_types, 1):
        records.append((f" EXPR ATYP {n}", old_atom_type(name, radii, weight)))
    records += [
        (" EXPR FFAC1A", "old form factor"),
        (" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
        (" EXPR  NHST ", "    1"),
        (" EXPR  HTYP1", "  PXC "),
        ("HST  1BAKGD1", background1),
        ("HST  1BAKGD2", background2),
        ("HAP1 1SCALE ", "   1.00000"),
        ("LEQV SCAL2 1", "second scale"),
    ]
    return records


def current(records):
    return [("     VERSION", "    6     Fri Dec 11 05:00:00 2026")] + records + [
        ("ZZZZZZZZZZZZ", "  Last EXP file record")]


def write_example(directory):
    directory.mkdir(parents=True, exist_ok=True)
    (directory / "QUARTZ.EXP").write_bytes(experiment(quartz_version0()))


def write_cases(directory):
    cases = directory / "cases"
    if cases.exists():
        shutil.rmtree(cases)
    plain = current([("      DESCR ", "  quartz")])
    compactable = current([("      DESCR ", "  quartz"), ("~~~~~~~~~~~~", ""), ("CRS1    PNAM", "quartz"),
                           ("~~~~~~~~~~~~", ""), ("CRS1    PNAM", "quartz, renamed")])
    cut = experiment(plain)
    fixed80 = b"".join(cut[i:i + 80] for i in range(0, len(cut), 82))
    text = b"".join(cut[i:i + 80].rstrip() + b"\n" for i in range(0, len(cut), 82))
    read_only = "chmod 0444 X.EXP\n"
    specs = {
        # name: (args, {file: bytes}, stdin, setup, markers)
        "usage-none": ("", {}, None, None, ()),
        "usage-unknown": ("frobnicate X", {}, None, None, ()),
        "usage-extra": ("upgrade A B", {}, None, None, ()),
        "help": ("--help", {}, None, None, ()),
        "new-yes": ("new quartz", {}, "y\nQuartz at 20 K\n", None, ()),
        "new-no": ("new quartz", {}, "n\n", None, ()),
        "new-asked-name": ("new", {}, "quartz\ny\nQuartz, name asked for\n", None, ()),
        "new-exists": ("new x", {"X.EXP": experiment(plain)}, None, None, ()),
        "upgrade-version0": ("upgrade old", {"OLD.EXP": experiment(small_version0())}, None, None, ()),
        "upgrade-current": ("upgrade x", {"X.EXP": experiment(plain)}, None, None, ()),
        "upgrade-unknown-type": ("upgrade old", {"OLD.EXP": experiment(small_version0(
            (("SI", "1.170", "28.086"), ("QQ", "1.000", "1.000"))))}, None, None, ()),
        "upgrade-no-telk": ("upgrade old", {"OLD.EXP": experiment(small_version0())}, None, None, ("no-telk",)),
        "upgrade-read-only": ("upgrade x", {"X.EXP": experiment(small_version0())}, None, read_only, ("as-user",)),
        "upgrade-missing": ("upgrade x", {}, None, None, ()),
        "upgrade-incomplete": ("upgrade x", {"X.EXP": experiment(plain[:-1])}, None, None, ()),
        "compact-backups": ("compact x", {"X.EXP": experiment(compactable), "X.O01": b"first backup\n",
                                          "X.O02": b"second backup\n"}, None, None, ()),
        "compact-full-disk": ("compact x", {"X.EXP": experiment(compactable)}, None, "ln -s /dev/full X.NEW\n", ()),
        "compact-read-only": ("compact x", {"X.EXP": experiment(compactable)}, None, read_only, ("as-user",)),
        "repair-fixed-records": ("repair x", {"X.EXP": fixed80}, "y\n", None, ()),
        "repair-text": ("repair x", {"X.EXP": text}, "y\n", None, ()),
        "repair-declined": ("repair x", {"X.EXP": fixed80}, "n\n", None, ()),
        "repair-cut-short": ("repair x", {"X.EXP": cut[:2 * 82 + 30]}, "y\n", None, ()),
        "repair-complete": ("repair x", {"X.EXP": experiment(plain)}, None, None, ()),
    }
    for name, (args, files, stdin, setup, markers) in specs.items():
        case = cases / name
        (case / "in").mkdir(parents=True)
        (case / "args").write_text("".join(word + "\n" for word in args.split()))
        for file, data in files.items():
            (case / "in" / file).write_bytes(data)
        if not files:
            (case / "in").rmdir()
        if stdin is not None:
            (case / "stdin").write_text(stdin)
        if setup is not None:
            (case / "setup").write_text(setup)
        # The atomic data of the test installation, unless the case runs without.
        (case / "env").write_text("-telk\n" if "no-telk" in markers else "telk=@DATA@/telk\n")
        flags = ["no-temporary"] + [marker for marker in markers if marker == "as-user"]
        (case / "flags").write_text("".join(flag + "\n" for flag in flags))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("example", "cases"):
        sys.exit(__doc__)
    target = Path(sys.argv[2])
    if sys.argv[1] == "example":
        write_example(target)
    else:
        write_cases(target)


if __name__ == "__main__":
    main()
