#!/usr/bin/env python3
"""Writes the atomic data file of the TELK programs (data/atmdata.dat) from the
scattering tables of cctbx.eltbx (Debian's python3-cctbx).

  make_atmdata.py OUTPUT

The file holds lines of 80 columns grouped by atomic number: a 12-character
key (Z in columns 1-2) and 68 columns of data that the programs copy unchanged
into an experiment's " AFAC " records. The header lines at the top describe
what the numbers are; they have blank columns 1-2, so that no element's
search ever stops on them. Run it again after a change here, commit the
result; a test checks that the committed file is what this script writes.
"""
import re
import sys

from cctbx.eltbx import (attenuation_coefficient, chemical_elements, covalent_radii, henke, neutron, sasaki, tiny_pse,
                         van_der_waals_radii, wavelengths, xray_scattering)

LINE = 80
DATA = 68
LAST_Z = 98  # californium, the last element the programs know
LINES_OF_WAVELENGTHS = ("CrA1", "FeA1", "CuA1", "MoA1", "AgA1")

HEADER = """\
TELK atomic data file, written by tools/make_atmdata.py from the tables of
cctbx.eltbx. Lines of 80 columns, grouped by atomic number Z: columns 1-12
are the key (Z in columns 1-2, the element symbol right-justified in 4-5),
columns 13-80 the data, copied unchanged into the experiment's " AFAC "
records. These header lines have blank columns 1-2. Each element's block
starts with a line holding Z and the element's name only; then come:

key "Z SY", "Z SY+n", "Z SY-n", "14 SIV": X-ray form factor of the atom,
  ion or valence form (xray_scattering.it1992: International Tables C, four
  Gaussians): a1 b1 a2 b2 a3 b3 a4 b4 c in columns 13-75, seven columns each,
  four decimals or fewer where the value needs the room.
  f(s) = a1 exp(-b1 s2) + ... + a4 exp(-b4 s2) + c, s = sin(theta)/lambda.
key "Z SY_", " 1  H_2" (deuterium): neutron data of the element or isotope
  (neutron.neutron_news_1992_table): bound coherent scattering length, real
  and imaginary part in fm (2F10.5, columns 13-32), absorption cross-section
  for 2200 m/s neutrons in barn (F14.6, columns 33-46).
key "Z SY_XAB": X-ray mass attenuation coefficient mu/rho in cm2/g
  (attenuation_coefficient, NIST tables) at the K-alpha1 lines of Cr, Fe, Cu,
  Mo and Ag (5F12.4, columns 13-72), in Angstrom:
  WAVELENGTHS.
key "Z SY_XF1": f', key "Z SY_XF2": f'', anomalous scattering in electrons at
  the same five wavelengths (5F12.4): sasaki tables, henke tables for the
  elements those lack (H, He, Po to Pa).
key "Z SY_SIZ": atomic weight (tiny_pse, F10.4, columns 13-22), covalent
  radius (covalent_radii) and van der Waals radius (van_der_waals_radii) in
  Angstrom (2F8.3, columns 23-38); a blank field where a table lacks it.
There are no "M" or "N" lines. Elements without neutron data (Po to Ac, Pa,
Np to Cf) have no "_" line, those beyond U no XAB, XF1 or XF2 lines.
"""


def line(text):
    assert len(text) <= LINE, text
    return text.ljust(LINE)


def key(z, symbol, suffix=""):
    return f"{z:2d} {symbol.upper():>2}{suffix}".ljust(12)


def fixed7(value):
    """Seven columns, four decimals or fewer, always one blank before."""
    for decimals in (4, 3, 2, 1):
        text = f"{value:.{decimals}f}"
        if text.lstrip("-").strip("0.") == "":
            text = text.lstrip("-")
        if len(text) <= 6:
            return text.rjust(7)
    raise ValueError(value)


def number(value, width, decimals):
    text = f"{value:{width}.{decimals}f}"
    if text.strip().lstrip("-").strip("0.") == "":
        text = f"{0.0:{width}.{decimals}f}"  # no "-0.0000" for a tiny negative value
    assert len(text) == width, (value, width)
    return text


def data_line(k, data):
    assert len(k) == 12 and len(data) <= DATA, (k, data)
    return line(k + data)


def symbol_of(label):
    return re.match(r"[A-Z][a-z]?", label).group(0)


def ion_suffix(label):
    """'Fe3+' -> '+3', 'O1-' -> '-1', 'Sival' -> 'V', 'Fe' -> ''; None: no key."""
    rest = label[len(symbol_of(label)):]
    if rest == "":
        return ""
    charge = re.fullmatch(r"(\d)([+-])", rest)
    if charge:
        return charge.group(2) + charge.group(1)
    if label == "Sival":
        return "V"
    return None  # 'Hiso', 'Cval': forms the type names cannot ask for


def xray_lines(z, symbol):
    lines = []
    for entry in xray_scattering.it1992_iterator():
        label = entry.label()
        if symbol_of(label) != symbol:
            continue
        suffix = ion_suffix(label)
        if suffix is None:
            continue
        gaussians = entry.fetch()
        values = []
        for a, b in zip(gaussians.array_of_a(), gaussians.array_of_b()):
            values += [a, b]
        values.append(gaussians.c())
        lines.append(data_line(key(z, symbol, suffix), "".join(fixed7(v) for v in values)))
    return lines


def neutron_lines(z, symbol, tables):
    lines = []
    isotopes = [(symbol, "_")] + ([("D", "_2")] if symbol == "H" else [])
    for label, suffix in isotopes:
        entry = tables.get(label)
        if entry is None:
            continue
        length = entry.bound_coh_scatt_length()
        data = number(length.real, 10, 5) + number(length.imag, 10, 5) + number(entry.abs_cross_sect(), 14, 6)
        lines.append(data_line(key(z, symbol, suffix), data))
    return lines


def xray_element_lines(z, symbol, wavelengths_used, sasaki_tables, henke_tables):
    if z > 92:
        return []
    attenuation = attenuation_coefficient.get_table(z)
    absorption = "".join(number(attenuation.mu_rho_at_angstrom(w), 12, 4) for w in wavelengths_used)
    dispersion = sasaki_tables.get(symbol) or henke_tables[symbol]
    values = [dispersion.at_angstrom(w) for w in wavelengths_used]
    f1 = "".join(number(v.fp(), 12, 4) for v in values)
    f2 = "".join(number(v.fdp(), 12, 4) for v in values)
    return [data_line(key(z, symbol, "_XAB"), absorption), data_line(key(z, symbol, "_XF1"), f1),
            data_line(key(z, symbol, "_XF2"), f2)]


def size_line(z, symbol, weights, covalent, van_der_waals):
    def optional(table, width, decimals):
        value = table.get(symbol)
        return number(value, width, decimals) if value is not None else " " * width
    data = optional(weights, 10, 4) + optional(covalent, 8, 3) + optional(van_der_waals, 8, 3)
    return data_line(key(z, symbol, "_SIZ"), data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    wavelength_of = {w.label(): w.as_angstrom() for w in wavelengths.characteristic_iterator()}
    wavelengths_used = [wavelength_of[label] for label in LINES_OF_WAVELENGTHS]
    symbols = chemical_elements.proper_caps_list()[:LAST_Z]
    neutron_tables = {t.label(): t for t in neutron.neutron_news_1992_table_iterator()}
    sasaki_tables = {t.label(): t for t in sasaki.table_iterator()}
    henke_tables = {t.label(): t for t in henke.table_iterator()}
    weights = {t.symbol(): t.weight() for t in tiny_pse.table_iterator()}
    covalent = {t.label(): t.radius() for t in covalent_radii.table_iterator()}
    van_der_waals = dict(van_der_waals_radii.vdw.table)

    out = []
    header = HEADER.replace("WAVELENGTHS", ", ".join(f"{w:.5f}" for w in wavelengths_used))
    for text in header.splitlines():
        out.append(line("  " + text if text else ""))
    for z in range(1, LAST_Z + 1):
        symbol = symbols[z - 1]
        out.append(line(f"{z:2d}" + " " * 10 + f"{tiny_pse.table(symbol).name()} ({symbol.upper()})"))
        out += xray_lines(z, symbol)
        out += neutron_lines(z, symbol, neutron_tables)
        out += xray_element_lines(z, symbol, wavelengths_used, sasaki_tables, henke_tables)
        out.append(size_line(z, symbol, weights, covalent, van_der_waals))
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
