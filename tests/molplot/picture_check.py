#!/usr/bin/env python3
"""Renders pictures through molplot as a user would and checks what they
show: every atom label other than hydrogen's in the PDF's text (read back by
Ghostscript) and in the EPS, and a PNG with drawing on it.
Usage: picture_check.py cif|minerals MOLPLOT EXPMAINT SOURCE_DIR
cif: Debian's cu3182sup1.cif imported with expmaint import-cif (skipped,
exit 77, when the file is absent); minerals: the BONDAG example's three phases."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ENVIRONMENT = dict(os.environ)
CIF = "/usr/lib/python3/dist-packages/iotbx/regression/data/cu3182sup1.cif"


def png_pixels(path):
    """(width, height, rows of RGB(A) bytes) of an 8-bit PNG, unfiltered."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def ink_fraction(path):
    width, height, channels, rows = png_pixels(path)
    inked = 0
    for row in rows:
        for x in range(0, width * channels, channels * 2):
            if min(row[x:x + 3]) < 200:
                inked += 1
    return width, height, inked / (width * height / 2)


def pdf_text(path):
    result = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=-", path],
                            capture_output=True, text=True, check=True)
    return result.stdout


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, env=ENVIRONMENT)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def check_picture(molplot, name, phase, labels, work, failures):
    stem = f"{name.lower()}_{phase}"
    for extension in ("png", "pdf", "eps"):
        run([molplot, "--phase", str(phase), "-o", f"{stem}.{extension}", name], work)
    leftovers = [f for f in os.listdir(work) if ".part" in f or f.endswith(".tmp")]
    if leftovers:
        failures.append(f"{stem}: temporaries left behind: {leftovers}")
    width, height, ink = ink_fraction(os.path.join(work, stem + ".png"))
    if width < 400 or height < 300 or not 0.01 < ink < 0.6:
        failures.append(f"{stem}.png: {width}x{height}, {ink:.3f} of the page inked")
    text = re.sub(r"\s+", "", pdf_text(os.path.join(work, stem + ".pdf")))
    eps = open(os.path.join(work, stem + ".eps")).read()
    eps_labels = set(re.findall(r"^\((.*)\) dup stringwidth", eps, re.M))
    for label in labels:
        if label not in text:
            failures.append(f"{stem}.pdf: label {label} not shown")
        if label not in eps_labels:
            failures.append(f"{stem}.eps: label {label} not shown")
    if not eps.startswith("%!PS-Adobe-3.0 EPSF-3.0") or "showpage" not in eps:
        failures.append(f"{stem}.eps: not a complete EPS file")
    print(f"{stem}: {len(labels)} labels, PNG {width}x{height} with {ink:.3f} inked")


def cif_labels(path):
    """Labels of the atoms other than hydrogen, read from the CIF by gemmi."""
    import gemmi
    for block in gemmi.cif.read(path):
        table = block.find("_atom_site_", ["label", "type_symbol"])
        if len(table):  # the first block with a structure: the import's phase 1
            return [row[0] for row in table if row[1] not in ("H", "D")]
    raise SystemExit(f"{path} holds no structure")


def main():
    mode, molplot, expmaint, source = sys.argv[1:5]
    ENVIRONMENT["telk"] = source  # the atomic data file data/atmdata.dat the import reads
    failures = []
    with tempfile.TemporaryDirectory() as work:
        if mode == "cif":
            if not os.path.exists(CIF):
                print(f"{CIF} is not installed: skipped")
                return 77
            shutil.copy(CIF, work)
            run([expmaint, "import-cif", "CU3182", os.path.basename(CIF)], work)
            check_picture(molplot, "CU3182", 1, cif_labels(CIF), work, failures)
        else:
            shutil.copy(os.path.join(source, "examples", "bondag", "MINERALS.EXP"), work)
            phases = {1: ["Si1", "O1"], 2: ["Ca1", "S2", "O3", "O4", "O5"], 3: ["Fe1", "S1"]}
            for phase, labels in phases.items():
                check_picture(molplot, "MINERALS", phase, labels, work, failures)
        # A file name the program cannot write leaves nothing behind.
        bad = subprocess.run([molplot, "-o", "picture.gif", "X"], cwd=work, capture_output=True, text=True)
        if bad.returncode != 2 or os.path.exists(os.path.join(work, "picture.gif")):
            failures.append(f"picture.gif: exit {bad.returncode}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
