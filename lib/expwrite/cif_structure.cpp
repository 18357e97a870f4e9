// Reading structures out of CIF data blocks: gemmi parses the syntax; the
// items are looked up here, with both the older (_atom_site_fract_x) and the
// dotted (_atom_site.fract_x) spelling of a tag, and every number goes
// through readCifNumber so that its s.u. is kept.
#include "expwrite/cif_structure.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <iterator>

#include <gemmi/cif.hpp>  // gemmi::cif::read_memory, Document, Block

namespace cif = gemmi::cif;

namespace {

// 8 pi^2: B = 8 pi^2 U.
constexpr double kEightPiSquared = 78.95683520871486;

// One column of a block: a loop's column or a single tag-value pair.
struct ColumnRef {
  // item points into the gemmi document, so a ColumnRef is usable only while that document lives,
  // and it is null when the tag was not found. column is the loop column and is unused for a pair.
  cif::Item* item = nullptr;
  std::size_t column = 0;
  std::string tag;  // as the block spells it

  explicit operator bool() const { return item != nullptr; }
  // Gives 0 for a missing column, 1 for a tag-value pair and the row count for a loop; callers
  // compare it with the label count.
  std::size_t length() const {
    if (!item) return 0;
    return item->type == cif::ItemType::Loop ? item->loop.length() : 1;
  }
  // The value of a row, quotes removed; "?" and "." kept as they stand.
  std::string value(std::size_t row) const {
    // Requires a found column and a row below length(). Unquoted placeholders are returned before
    // as_string, so callers can test them by text.
    const std::string& raw = item->type == cif::ItemType::Loop ? item->loop.val(row, column) : item->pair[1];
    if (raw == "?" || raw == ".") return raw;
    return cif::as_string(raw);
  }
};

// The first of the tags the block holds; both spellings of each are tried.
ColumnRef findColumn(cif::Block& block, std::initializer_list<std::string_view> tags) {
  // Tags are tried in the order given and the first found wins. Each is looked up with '_' before
  // '.' in place of the bar, so _atom_site|fract_x tries _atom_site_fract_x, then
  // _atom_site.fract_x. A tag without a bar is tried twice as written.
  for (std::string_view tag : tags) {
    std::string spellings[2] = {std::string(tag), std::string(tag)};
    // _atom_site_fract_x -> _atom_site.fract_x: the category is the part the
    // caller marks with '|'.
    const std::size_t bar = tag.find('|');
    if (bar != std::string_view::npos) {
      spellings[0].replace(bar, 1, "_");
      spellings[1].replace(bar, 1, ".");
    }
    for (const std::string& spelling : spellings) {
      cif::Column column = block.find_values(spelling);
      // The tag is kept as found, so messages quote the block's own spelling.
      if (column.item()) return ColumnRef{column.item(), column.col(), spelling};
    }
  }
  return {};
}

// Reads one data block into a CifStructure. It keeps references to the block and the file name, so
// it must not outlive them, as in readCifText, where each reader is a temporary.
class BlockReader {
 public:
  BlockReader(cif::Block& block, const std::string& fileName) : block_(block), fileName_(fileName) {}

  // 0: a structure; 1: no atom sites (skipped); 2: unusable (fault).
  int read(CifStructure& structure, std::string& fault);

 private:
  // Always returns 2, so a caller can return its result directly.
  int fail(const std::string& tag, const std::string& what, std::string& fault) const {
    fault = "file " + fileName_ + ", block " + block_.name + ", item " + tag + ": " + what;
    return 2;
  }
  // A number the import needs. 0: read; 2: fault.
  int number(const ColumnRef& column, std::size_t row, const std::string& atom, CifNumber& out, std::string& fault) const;
  int readCell(CifStructure& structure, std::string& fault);
  void readSymmetry(CifStructure& structure);
  int readAtoms(CifStructure& structure, std::string& fault);
  int readAniso(CifStructure& structure, std::string& fault);
  int readSiteExtras(const ColumnRef& assembly, const ColumnRef& group, const ColumnRef& calcFlag,
                     const ColumnRef& refinementFlags, const ColumnRef& attached, std::size_t row, CifAtomSite& atom,
                     std::string& fault) const;

  cif::Block& block_;
  const std::string& fileName_;
};

// atom is empty for cell items, which leaves the atom out of messages. A placeholder and a
// malformed number give different messages, both returning 2.
int BlockReader::number(const ColumnRef& column, std::size_t row, const std::string& atom, CifNumber& out,
                        std::string& fault) const {
  const std::string text = column.value(row);
  const std::string where = atom.empty() ? std::string() : " (atom " + atom + ")";
  switch (readCifNumber(text, out)) {
    case kCifNumberRead: return 0;
    case kCifNumberPlaceholder: return fail(column.tag, "\"" + text + "\" where a number is needed" + where, fault);
    default: return fail(column.tag, "\"" + text + "\" is not a number" + where, fault);
  }
}

// All six items are needed, each holding a single value. A missing item is named in '_' spelling,
// since no tag was found to quote.
int BlockReader::readCell(CifStructure& structure, std::string& fault) {
  static const char* const kCellTags[6] = {"_cell|length_a", "_cell|length_b", "_cell|length_c",
                                           "_cell|angle_alpha", "_cell|angle_beta", "_cell|angle_gamma"};
  for (int i = 0; i < 6; ++i) {
    const ColumnRef column = findColumn(block_, {kCellTags[i]});
    std::string tag = kCellTags[i];
    tag.replace(tag.find('|'), 1, "_");
    if (!column) return fail(tag, "missing: the block has atom sites but no complete cell", fault);
    if (column.length() != 1) return fail(column.tag, "a cell item must hold one value", fault);
    if (number(column, 0, "", structure.cell[std::size_t(i)], fault)) return 2;
  }
  return 0;
}

// Never fails: a block without either list leaves operators and operatorItem empty, which
// cifSpaceGroupSymbol reports as 3. Only the first list tag found is read, and the operators stay
// as text to be parsed there.
void BlockReader::readSymmetry(CifStructure& structure) {
  const ColumnRef operators =
      findColumn(block_, {"_space_group_symop|operation_xyz", "_symmetry_equiv|pos_as_xyz"});
  if (operators) {
    structure.operatorItem = operators.tag;
    for (std::size_t row = 0; row < operators.length(); ++row) structure.operators.push_back(operators.value(row));
  }
  // A name counts only as a single value that is not a placeholder; a looped name gives none.
  auto hint = [&](std::initializer_list<std::string_view> tags) {
    const ColumnRef column = findColumn(block_, tags);
    if (!column || column.length() != 1) return std::string();
    const std::string text = column.value(0);
    return text == "?" || text == "." ? std::string() : text;
  };
  structure.nameHM = hint({"_space_group|name_H-M_alt", "_symmetry|space_group_name_H-M"});
  structure.nameHall = hint({"_space_group|name_Hall", "_symmetry|space_group_name_Hall"});
}

// A value of an optional text column; empty for "?", "." or no column.
std::string optionalText(const ColumnRef& column, std::size_t row) {
  if (!column) return {};
  const std::string text = column.value(row);
  return text == "?" || text == "." ? std::string() : text;
}

// The disorder part and the riding marks of one atom site.
int BlockReader::readSiteExtras(const ColumnRef& assembly, const ColumnRef& group, const ColumnRef& calcFlag,
                                const ColumnRef& refinementFlags, const ColumnRef& attached, std::size_t row,
                                CifAtomSite& atom, std::string& fault) const {
  atom.disorderAssembly = optionalText(assembly, row);
  if (const std::string text = optionalText(group, row); !text.empty()) {
    // A whole number of at most 4 digits, as the site record holds it.
    std::size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // One leading sign is allowed, then at least one and at most four digits. "-12" gives -12,
    // while "+" and "12345" are refused; the bound keeps std::stoi in range.
    const bool whole = text.size() > digits && text.size() - digits <= 4 &&
                       std::all_of(text.begin() + std::ptrdiff_t(digits), text.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
    if (!whole)
      return fail(group.tag, "\"" + text + "\" is not a disorder group of at most 4 digits (atom " + atom.label + ")",
                  fault);
    atom.disorderGroup = std::stoi(text);
  }
  const std::string calc = optionalText(calcFlag, row);
  // The site is riding when the calc flag is exactly "calc" or "c", or when the refinement flags
  // hold an 'R' anywhere; the match is case-sensitive.
  atom.ridingFlag = calc == "calc" || calc == "c" || optionalText(refinementFlags, row).find('R') != std::string::npos;
  atom.attachedAtom = optionalText(attached, row);
  return 0;
}

int BlockReader::readAtoms(CifStructure& structure, std::string& fault) {
  const ColumnRef label = findColumn(block_, {"_atom_site|label"});
  const ColumnRef xyz[3] = {findColumn(block_, {"_atom_site|fract_x"}), findColumn(block_, {"_atom_site|fract_y"}),
                            findColumn(block_, {"_atom_site|fract_z"})};
  const ColumnRef type = findColumn(block_, {"_atom_site|type_symbol"});
  const ColumnRef occupancy = findColumn(block_, {"_atom_site|occupancy"});
  const ColumnRef uIso = findColumn(block_, {"_atom_site|U_iso_or_equiv"});
  const ColumnRef bIso = findColumn(block_, {"_atom_site|B_iso_or_equiv"});
  const ColumnRef assembly = findColumn(block_, {"_atom_site|disorder_assembly"});
  const ColumnRef group = findColumn(block_, {"_atom_site|disorder_group"});
  const ColumnRef calcFlag = findColumn(block_, {"_atom_site|calc_flag"});
  const ColumnRef refinementFlags = findColumn(block_, {"_atom_site|refinement_flags_posn", "_atom_site|refinement_flags"});
  const ColumnRef attached = findColumn(block_, {"_atom_site|calc_attached_atom"});
  // count is the label count. Every coordinate column, and every optional column present, must be
  // that long; only lengths are compared.
  const std::size_t count = label.length();
  for (int i = 0; i < 3; ++i)
    if (!xyz[i] || xyz[i].length() != count)
      return fail(label.tag, "atom sites without fractional coordinates (" + std::string("_atom_site_fract_") +
                                 char('x' + i) + ")", fault);
  for (const ColumnRef* column : {&type, &occupancy, &uIso, &bIso, &assembly, &group, &calcFlag, &refinementFlags, &attached})
    if (*column && column->length() != count)
      return fail(column->tag, "not in the loop of the atom labels", fault);

  // Atoms are pushed in row order, so a row number here is also the atom's index in
  // structure.atoms.
  std::vector<std::size_t> placeholderU;  // rows whose U_iso is "?" or "."
  std::map<std::string, std::size_t> seen;
  for (std::size_t row = 0; row < count; ++row) {
    CifAtomSite atom;
    atom.label = label.value(row);
    // Labels name the atoms in the aniso loop and in every listing.
    if (!seen.emplace(atom.label, row).second)
      return fail(label.tag, "the label " + atom.label + " names two atom sites", fault);
    for (int i = 0; i < 3; ++i)
      if (number(xyz[i], row, atom.label, atom.xyz[std::size_t(i)], fault)) return 2;
    if (type) {
      atom.typeSymbol = type.value(row);
      if (atom.typeSymbol == "?" || atom.typeSymbol == ".") atom.typeSymbol.clear();
    }
    if (occupancy) {
      if (number(occupancy, row, atom.label, atom.occupancy, fault)) return 2;
      // The range 0 to 1 includes both ends, and the message quotes the value as written.
      if (!(atom.occupancy.value >= 0.0 && atom.occupancy.value <= 1.0))
        return fail(occupancy.tag, "occupancy " + occupancy.value(row) + " of atom " + atom.label + " is outside 0 to 1",
                    fault);
    }
    if (readSiteExtras(assembly, group, calcFlag, refinementFlags, attached, row, atom, fault)) return 2;
    // A placeholder U of an atom is accepted while the aniso loop may give its
    // six U; readAniso checks what is left without any.
    const ColumnRef& iso = uIso ? uIso : bIso;
    // U_iso is used when present, B_iso otherwise. With neither, uIso stays 0 and no fault arises.
    if (iso) {
      const std::string text = iso.value(row);
      if (text == "?" || text == ".") {
        placeholderU.push_back(row);
      } else {
        if (number(iso, row, atom.label, atom.uIso, fault)) return 2;
        // A B value becomes U by dividing both value and s.u. by 8 pi^2, so B = 3.9478 gives U =
        // 0.0500.
        if (!uIso) {
          atom.uIso.value /= kEightPiSquared;
          atom.uIso.su /= kEightPiSquared;
        }
      }
    }
    structure.atoms.push_back(std::move(atom));
  }
  // readAniso runs after every site is read, since it finds atoms by label; only then can the
  // deferred placeholder rows be judged.
  if (readAniso(structure, fault)) return 2;
  // A placeholder U fails only for an atom that the aniso loop left isotropic; the first such row
  // is the one reported.
  for (std::size_t row : placeholderU)
    if (!structure.atoms[row].anisotropic) {
      const ColumnRef& iso = uIso ? uIso : bIso;
      return fail(iso.tag, "\"" + iso.value(row) + "\" where a number is needed (atom " + structure.atoms[row].label +
                               ", which has no anisotropic U)", fault);
    }
  return 0;
}

// A block without an aniso loop is accepted. Each element takes its U column when the block has
// one, otherwise its B column; when any came from B, the values are divided by 8 pi^2 below.
int BlockReader::readAniso(CifStructure& structure, std::string& fault) {
  const ColumnRef label = findColumn(block_, {"_atom_site_aniso|label"});
  if (!label) return 0;
  static const char* const kSuffixes[6] = {"11", "22", "33", "12", "13", "23"};
  ColumnRef columns[6];
  bool fromB = false;
  for (int m = 0; m < 6; ++m) {
    columns[m] = findColumn(block_, {"_atom_site_aniso|U_" + std::string(kSuffixes[m])});
    if (!columns[m]) {
      columns[m] = findColumn(block_, {"_atom_site_aniso|B_" + std::string(kSuffixes[m])});
      fromB = fromB || bool(columns[m]);
    }
    // The fault names U_ij both when neither spelling exists and when the column's length differs
    // from the aniso labels'.
    if (!columns[m] || columns[m].length() != label.length())
      return fail(label.tag, "the aniso loop lacks U_" + std::string(kSuffixes[m]), fault);
  }
  std::map<std::string, std::size_t> byLabel;
  // Labels are unique, as readAtoms checks, so each maps to one atom.
  for (std::size_t a = 0; a < structure.atoms.size(); ++a) byLabel.emplace(structure.atoms[a].label, a);
  // A label listed twice in the aniso loop takes the later row's values.
  for (std::size_t row = 0; row < label.length(); ++row) {
    const std::string name = label.value(row);
    const auto found = byLabel.find(name);
    if (found == byLabel.end()) return fail(label.tag, "\"" + name + "\" is not an atom site label", fault);
    CifAtomSite& atom = structure.atoms[found->second];
    for (int m = 0; m < 6; ++m) {
      CifNumber& u = atom.u[std::size_t(m)];
      if (number(columns[m], row, name, u, fault)) return 2;
      if (fromB) {
        u.value /= kEightPiSquared;
        u.su /= kEightPiSquared;
      }
    }
    // Marks the atom so that a placeholder isotropic U is no longer a fault.
    atom.anisotropic = true;
  }
  return 0;
}

// The structure is reset first. A block without atom labels, or with an empty label column, is
// skipped as 1 before its cell is looked at, so it needs none. Cell, symmetry and atoms then
// follow in that order.
int BlockReader::read(CifStructure& structure, std::string& fault) {
  structure = CifStructure{};
  structure.block = block_.name;
  const ColumnRef label = findColumn(block_, {"_atom_site|label"});
  if (!label || label.length() == 0) return 1;
  if (readCell(structure, fault)) return 2;
  readSymmetry(structure);
  return readAtoms(structure, fault);
}

// The message of a gemmi failure, one line.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

// reading is reset first, and gemmi's exception on bad syntax becomes 1. A block's fault (2) stops
// at once, leaving the structures read before it in reading; other blocks are kept or named as
// skipped, in file order.
int readCifText(std::string_view text, const std::string& name, CifReading& reading, std::string& fault) {
  reading = CifReading{};
  cif::Document document;
  try {
    document = cif::read_memory(text.data(), text.size(), name.c_str());
  } catch (const std::exception& error) {
    fault = "file " + name + ": the CIF syntax cannot be read: " + oneLine(error.what());
    return 1;
  }
  for (cif::Block& block : document.blocks) {
    CifStructure structure;
    const int status = BlockReader(block, name).read(structure, fault);
    if (status == 2) return 2;
    if (status == 1) reading.skippedBlocks.push_back(block.name);
    else reading.structures.push_back(std::move(structure));
  }
  return 0;
}

// The error_code overloads report failure in error instead of throwing. A missing path and one
// that is not a regular file get different messages, both returning 3.
int readCifFile(const std::string& path, CifReading& reading, std::string& fault) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    reading = CifReading{};
    fault = "file " + path + " cannot be read: " + (std::filesystem::exists(path, error) ? "not a file" : "no such file");
    return 3;
  }
  std::ifstream stream(path, std::ios::binary);
  std::string bytes;
  if (stream) bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  // A stream that failed to open is neither good nor at end of file, so it is reported here.
  if (!stream && !stream.eof()) {
    reading = CifReading{};
    fault = "file " + path + " cannot be read";
    return 3;
  }
  return readCifText(bytes, path, reading, fault);
}
