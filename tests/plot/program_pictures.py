#!/usr/bin/env python3
"""The pictures chicvt --plot and rflsum -g --plot draw from the shipped
examples: a PNG with drawing on it, the PDF's text (read back by Ghostscript)
naming what the page shows, and every other output the same as without
--plot. Usage: program_pictures.py CHICVT RFLSUM SOURCE_DIR"""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "molplot"))
from picture_check import ink_fraction, pdf_text  # noqa: E402


def run(command, cwd, stdin=None):
    result = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, text=True)
    return result.returncode, result.stdout


def check_chicvt(chicvt, source, failures):
    with tempfile.TemporaryDirectory() as plain, tempfile.TemporaryDirectory() as plotted:
        for work in (plain, plotted):
            shutil.copytree(os.path.join(source, "examples", "chicvt"), work, dirs_exist_ok=True)
        status, _ = run([chicvt], plain, "@R\nconvert.mac\n")
        status2, out = run([chicvt, "--plot", "ceo2.png"], plotted, "@R\nconvert.mac\n")
        run([chicvt, "--plot", "ceo2.pdf"], plotted, "@R\nconvert.mac\n")
        if status or status2 or "Profiles drawn to ceo2.png" not in out:
            failures.append(f"chicvt --plot: exit {status2}\n{out}")
        for k in range(1, 5):
            name = f"ceo2_{k}.TLK"
            if not filecmp.cmp(os.path.join(plain, name), os.path.join(plotted, name), shallow=False):
                failures.append(f"chicvt --plot changed {name}")
        width, height, ink = ink_fraction(os.path.join(plotted, "ceo2.png"))
        if not 0.005 < ink < 0.5:
            failures.append(f"ceo2.png: {ink:.3f} inked")
        text = pdf_text(os.path.join(plotted, "ceo2.pdf"))
        for shown in ("2-theta (degrees)", "ceo2_1.chi", "ceo2_4.chi", "CeO2 capillary"):
            if shown not in text:
                failures.append(f"ceo2.pdf: {shown} not shown")
        status, _ = run([chicvt, "--plot", "ceo2.gif"], plotted)
        if status != 2:
            failures.append(f"chicvt --plot ceo2.gif: exit {status}")
        print(f"chicvt: ceo2.png {width}x{height}, {ink:.3f} inked")


def check_rflsum(rflsum, source, failures):
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(os.path.join(source, "examples", "rflsum"), work, dirs_exist_ok=True)
        answers = open(os.path.join(work, "answers.txt")).read()
        _, plain = run([rflsum, "-g", "P21C"], work, answers)
        status, plotted = run([rflsum, "-g", "--plot", "stats.pdf", "P21C"], work, answers)
        run([rflsum, "-g", "--plot", "stats.png", "P21C"], work, answers)
        extra = [line for line in plotted.splitlines() if line not in plain.splitlines()]
        kept = [line for line in plotted.splitlines() if not line.startswith((" Wilson-type plot", " Intensity statistics drawn"))]
        if status != 0 or kept != plain.splitlines():
            failures.append(f"rflsum -g --plot: exit {status}, lines beyond -g's own: {extra}")
        fits = [line for line in plotted.splitlines() if line.startswith(" Wilson-type plot over")]
        if len(fits) != 2 or not all(re.search(r"B = +\d+\.\d\d A\*\*2, scale = +0\.\d{4}E[+-]\d\d$", f) for f in fits):
            failures.append(f"rflsum: Wilson-type lines {fits}")
        text = pdf_text(os.path.join(work, "stats.pdf"))
        for shown in ("Cumulative distribution N(z)", "Wilson plot", "twinned acentric", "histogram 2", "B ="):
            if shown not in text:
                failures.append(f"stats.pdf: {shown} not shown")
        for page in ("stats.png", "stats_2.png"):
            width, height, ink = ink_fraction(os.path.join(work, page))
            if not 0.005 < ink < 0.5:
                failures.append(f"{page}: {ink:.3f} inked")
            print(f"rflsum: {page} {width}x{height}, {ink:.3f} inked")
        status, _ = run([rflsum, "--plot", "stats.png", "P21C"], work, answers)
        if status != 2:
            failures.append(f"rflsum --plot without -g: exit {status}")


def main():
    chicvt, rflsum, source = sys.argv[1:4]
    failures = []
    check_chicvt(chicvt, source, failures)
    check_rflsum(rflsum, source, failures)
    for failure in failures:
        print("FAIL", failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
