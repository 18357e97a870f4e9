#!/usr/bin/python3
"""gemmi from Python (Debian's python3-gemmi), as a user of the field's library
would run it on a small-molecule CIF: read it, then every site's neighbours
within RADIUS through the neighbour search, symmetry images included.

  gemmi_contacts.py FILE.cif RADIUS   (prints the sites and contacts found)
"""
import sys

import gemmi

small = gemmi.read_small_structure(sys.argv[1])
radius = float(sys.argv[2])
search = gemmi.NeighborSearch(small, radius).populate()
found = 0
for site in small.sites:
    found += len(search.find_site_neighbors(site, min_dist=0.0001, max_dist=radius))
print(f"{len(small.sites)} sites, {found} contacts (each pair from both ends)")
