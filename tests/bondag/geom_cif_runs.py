#!/usr/bin/python3
"""BONDAG's geometry CIF from real runs, checked with gemmi.

Runs the bondag executable on every end-to-end case (the cases that
tests/data/bondag/make_fixtures.py writes, the geometry-CIF cases under
tests/data/bondag/cif/ and the example under examples/bondag/, when there), each
in a scratch copy that already holds an older NAME_geom.cif, and checks:
  - a completed run replaced the older CIF, left no temporary behind, and its
    CIF passes check_geom_cif.py against the run's publication file (every
    bond and angle recomputed, the rows those of the publication file, the
    publ_flag its flags);
  - the listing's "Not in the CIF" lines count what the publication file holds
    with a translation outside -4..4;
  - a run that did not complete left the older CIF as it was, and no temporary;
  - a geometry-CIF case produced exactly its NAME_geom.cif.expected;
  - a rerun after flags were set in the publication file marks exactly those
    lines publ_flag yes.

Usage: geom_cif_runs.py BONDAG [--update]
  --update   rewrite the NAME_geom.cif.expected files of the geometry-CIF cases
Exit status 0 when all holds, 1 otherwise, 77 when gemmi is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(SOURCE, "tests", "data", "bondag")
CHECKER = os.path.join(HERE, "check_geom_cif.py")
PYTHON = "/usr/bin/python3"
OLD_CIF = "# an older geometry CIF that only a completed run may replace\n"
LEFT_OUT = re.compile(r"^ Not in the CIF \(a cell translation outside -4\.\.4\):\s*(\d+) distances,\s*(\d+) angles$")

try:
    import gemmi  # noqa: F401
except ImportError:
    print("python3-gemmi is not installed: skipped")
    sys.exit(77)
sys.path.insert(0, HERE)
import check_geom_cif  # noqa: E402


class Failures:
    def __init__(self):
        self.items = []

    def add(self, case, text):
        self.items.append("%s: %s" % (case, text))
        print("FAIL %s: %s" % (case, text))


def case_directories(scratch):
    """(name, source directory) of every case: the end-to-end cases as
    committed (made afresh by make_fixtures.py when there are none), the
    geometry-CIF cases and the example."""
    cases_root = os.path.join(DATA, "cases")
    if not os.path.isdir(cases_root):
        cases_root = os.path.join(scratch, "generated")
        subprocess.run([PYTHON, os.path.join(DATA, "make_fixtures.py"), cases_root], check=True,
                       stdout=subprocess.DEVNULL)
    cases = []
    for label, root in (("bondag", cases_root), ("cif", os.path.join(DATA, "cif"))):
        for name in sorted(os.listdir(root)):
            if os.path.isfile(os.path.join(root, name, "args")):
                cases.append(("%s/%s" % (label, name), os.path.join(root, name)))
    example = os.path.join(SOURCE, "examples", "bondag")
    if os.path.isdir(example) and experiment_base(example):
        cases.append(("example", example))
    return cases


def experiment_base(directory):
    names = [f for f in os.listdir(directory) if f.upper().endswith(".EXP")]
    return names[0][:-4] if names else None


def run_bondag(bondag, directory, case=None, failures=None):
    """Runs the case's command line (args, stdin, env); a directory without
    args, such as the example, runs on its experiment's name."""
    if os.path.isfile(os.path.join(directory, "args")):
        with open(os.path.join(directory, "args")) as f:
            args = f.read().split()
    else:
        args = [experiment_base(directory)]
    environment = dict(os.environ)
    environment.pop("LENPAGE", None)
    env_file = os.path.join(directory, "env")
    if os.path.isfile(env_file):
        with open(env_file) as f:
            for line in f:
                if "=" in line:
                    key, value = line.strip().split("=", 1)
                    environment[key] = value
    stdin_path = os.path.join(directory, "stdin")
    with open(stdin_path if os.path.isfile(stdin_path) else os.devnull) as stdin:
        result = subprocess.run([bondag] + args, cwd=directory, stdin=stdin, env=environment, capture_output=True,
                                text=True, errors="replace", timeout=300)
    if failures is not None and ("Sanitizer" in result.stderr or "runtime error:" in result.stderr):
        failures.add(case, "the sanitizers report:\n" + result.stderr)
    return "BONDAG successful completion" in result.stderr


def check_cif(case, directory, base, failures):
    cif = os.path.join(directory, base + "_geom.cif")
    result = subprocess.run([PYTHON, CHECKER, "--publication", os.path.join(directory, base + ".BONDAG"), cif],
                            capture_output=True, text=True)
    if result.returncode != 0:
        failures.add(case, "check_geom_cif.py:\n" + result.stdout)
    return result.stdout.strip().splitlines()[-1] if result.stdout.strip() else ""


def expected_left_out(directory, base):
    """[(distances, angles)] left out, per phase block with any, in order."""
    publication = check_geom_cif.read_publication(os.path.join(directory, base + ".BONDAG"))
    document = gemmi.cif.read_file(os.path.join(directory, base + "_geom.cif"))
    counts = []
    for block in document:
        phase = int(re.search(r"_phase(\d+)$", block.name).group(1))
        atoms = len(check_geom_cif.column(block, "_atom_site_label"))
        distances, angles = publication.get(phase, ([], []))
        bonds = sum(1 for d in distances if max(d[1][0], d[1][1]) <= atoms and not check_geom_cif.writable(d[1][3]))
        triples = sum(1 for a in angles if max(a[1][0], a[1][1], a[1][2]) <= atoms and
                      not (check_geom_cif.writable(a[1][4]) and check_geom_cif.writable(a[1][6])))
        if bonds or triples:
            counts.append((bonds, triples))
    return counts


def listed_left_out(directory, base):
    listing = os.path.join(directory, base + ".LST")
    if not os.path.isfile(listing):
        return None
    with open(listing, errors="replace") as f:
        return [(int(m.group(1)), int(m.group(2))) for m in (LEFT_OUT.match(line.rstrip("\n")) for line in f) if m]


def flag_some_lines(path):
    """Sets "Y" on every third distance line and every fourth angle line;
    returns the flagged lines without their flag."""
    with open(path) as f:
        lines = f.read().splitlines()
    flagged, distances, angles = set(), 0, 0
    for k, line in enumerate(lines):
        if len(line) < 45 or line[0] not in "YN" or line.startswith("99999"):
            continue
        kind = int(line[3:5])
        count = distances if kind == 0 else angles
        if count % (3 if kind == 0 else 4) == 0:
            lines[k] = "Y" + line[1:]
            flagged.add(line[1:])
        if kind == 0:
            distances += 1
        else:
            angles += 1
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return flagged


def rerun_with_flags(case, bondag, directory, base, failures):
    flagged = flag_some_lines(os.path.join(directory, base + ".BONDAG"))
    if not run_bondag(bondag, directory, case, failures):
        failures.add(case, "the rerun did not complete")
        return
    with open(os.path.join(directory, base + ".BONDAG")) as f:
        kept = {line[1:] for line in f.read().splitlines() if line.startswith("Y")}
    if kept != flagged:
        failures.add(case, "the rerun flagged %d lines, %d were set" % (len(kept), len(flagged)))
    check_cif(case + " (rerun)", directory, base, failures)
    with open(os.path.join(directory, base + "_geom.cif")) as f:
        yes = sum(1 for line in f if line.rstrip().endswith(" yes"))
    if flagged and yes == 0:
        failures.add(case, "no publ_flag yes after the rerun")


def run_case(case, source, bondag, scratch, update, failures):
    directory = os.path.join(scratch, "runs", case.replace("/", "_"))
    shutil.copytree(source, directory)
    # An end-to-end case keeps its input files under in/ (tests/end_to_end).
    inputs = os.path.join(directory, "in")
    if os.path.isdir(inputs):
        for name in os.listdir(inputs):
            shutil.move(os.path.join(inputs, name), os.path.join(directory, name))
        os.rmdir(inputs)
    base = experiment_base(directory)
    if base is None:
        failures.add(case, "no experiment file")
        return
    cif = os.path.join(directory, base + "_geom.cif")
    with open(cif, "w") as f:
        f.write(OLD_CIF)
    completed = run_bondag(bondag, directory, case, failures)
    if os.path.exists(cif + ".tmp"):
        failures.add(case, "the temporary CIF was left behind")
    with open(cif) as f:
        text = f.read()
    if not completed:
        if text != OLD_CIF:
            failures.add(case, "a run that did not complete changed the older CIF")
        print("ok   %-28s did not complete; older CIF kept" % case)
        return
    if text == OLD_CIF:
        failures.add(case, "a completed run left the older CIF")
        return
    summary = check_cif(case, directory, base, failures)
    listed = listed_left_out(directory, base)
    if listed is not None and listed != expected_left_out(directory, base):
        failures.add(case, "listing counts %s left out, the publication file %s" %
                     (listed, expected_left_out(directory, base)))
    expected = os.path.join(source, base + "_geom.cif.expected")
    if case.startswith("cif/"):
        if update:
            shutil.copyfile(cif, expected)
        elif not os.path.isfile(expected) or open(expected).read() != text:
            failures.add(case, "the CIF differs from " + os.path.basename(expected))
    print("ok   %-28s %s" % (case, summary))
    if case in ("bondag/two_phases", "cif/tiny_cell", "cif/molecule", "example"):
        rerun_with_flags(case, bondag, directory, base, failures)


def main(arguments):
    if not arguments:
        print(__doc__)
        return 2
    bondag = os.path.abspath(arguments[0])
    update = "--update" in arguments[1:]
    failures = Failures()
    with tempfile.TemporaryDirectory(prefix="telk_geom_cif_runs_") as scratch:
        for case, source in case_directories(scratch):
            run_case(case, source, bondag, scratch, update, failures)
    print("%d failure(s)" % len(failures.items))
    return 1 if failures.items else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
