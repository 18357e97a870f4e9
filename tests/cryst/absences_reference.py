#!/usr/bin/python3
"""Compares the absences the suite's operators give (absence_dump's output on
standard input) with gemmi's, for every setting of the settings table and
indices -6 to 6. Exit status 77 (skipped) without gemmi."""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

failures = checked = 0
for line in sys.stdin:
    checked += 1
    symbol, bits = line.rstrip("\n").split("|")
    name = symbol[:-2] + ":R" if symbol.endswith(" R") else symbol
    ops = gemmi.find_spacegroup_by_name(name).operations()
    expected = "".join("1" if ops.is_systematically_absent([h, k, l]) else "0"
                       for h in range(-6, 7) for k in range(-6, 7) for l in range(-6, 7))
    if bits != expected:
        first = next(i for i in range(len(bits)) if bits[i] != expected[i])
        print("%s: differs first at %d %d %d" % (symbol, first // 169 - 6, first // 13 % 13 - 6, first % 13 - 6))
        failures += 1
print("%d of %d settings differ" % (failures, checked))
sys.exit(1 if failures or checked == 0 else 0)
