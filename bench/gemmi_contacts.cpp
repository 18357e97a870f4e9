// The field's library on the benchmark's structures, for comparison with
// BONDAG: reads a small-molecule CIF and finds every contact within a radius
// through its neighbour search and contact search, symmetry images included.
// Usage: gemmi_contacts FILE.cif RADIUS   (prints the sites and contacts found)
#include <cstdio>
#include <cstdlib>

#include <gemmi/cif.hpp>
#include <gemmi/contact.hpp>
#include <gemmi/model.hpp>
#include <gemmi/neighbor.hpp>
#include <gemmi/smcif.hpp>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gemmi_contacts FILE.cif RADIUS\n");
    return 2;
  }
  const double radius = std::atof(argv[2]);
  gemmi::cif::Document document = gemmi::cif::read_file(argv[1]);
  gemmi::SmallStructure small = gemmi::make_small_structure_from_block(document.sole_block());
  small.setup_cell_images();

  // One residue a site, so that the contact search treats every pair.
  gemmi::Structure structure;
  structure.cell = small.cell;
  structure.spacegroup_hm = small.spacegroup_hm;
  gemmi::Model model("1");
  gemmi::Chain chain("A");
  int number = 0;
  for (const gemmi::SmallStructure::Site& site : small.sites) {
    gemmi::Residue residue;
    residue.name = "UNK";
    residue.seqid = gemmi::SeqId(++number, ' ');
    gemmi::Atom atom;
    atom.name = site.label;
    atom.element = site.element;
    atom.pos = small.cell.orthogonalize(site.fract);
    atom.occ = 1.0f;
    residue.atoms.push_back(atom);
    chain.residues.push_back(std::move(residue));
  }
  model.chains.push_back(std::move(chain));

  gemmi::NeighborSearch search(model, structure.cell, radius);
  search.populate();
  gemmi::ContactSearch contacts(static_cast<float>(radius));
  contacts.ignore = gemmi::ContactSearch::Ignore::Nothing;
  long found = 0;
  contacts.for_each_contact(search, [&found](const gemmi::CRA&, const gemmi::CRA&, int, float) { ++found; });
  std::printf("%zu sites, %ld contacts\n", small.sites.size(), found);
  return 0;
}
