// Reading a CIF's _refln_ loop through gemmi, checking every value.
#include "expwrite/refln_cif_reader.hpp"

#include "expwrite/plain_number.hpp"  // parsePlainReal, parsePlainIndex

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <exception>

#include <gemmi/cif.hpp>  // gemmi::cif::read_memory, Document, Block, Table

namespace {

namespace cif = gemmi::cif;

// One way the measured values are named; the first found is used.
struct MeasuredNames {
  // Item names without the category prefix; findReflections joins each to both spellings in
  // kPrefixes.
  const char* value;
  const char* sigma;
  Measured measured;
};
// The order counts. F squared comes first, so a loop that holds both kinds is read as F squared.
// readRows and readReflnCif also pick entry 0 for FSquared and entry 1 for F.
constexpr MeasuredNames kMeasuredNames[] = {
    {"F_squared_meas", "F_squared_sigma", Measured::FSquared},
    {"F_meas", "F_sigma", Measured::F},
};
// The category as DDL1 and DDLm spell it.
constexpr const char* kPrefixes[] = {"_refln_", "_refln."};

// Only text is folded to lower case, so word must be written in lower case: "DATA_x" matches
// "data_", but the word "DATA_" would match nothing.
bool startsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

// The number before an optional s.u. in parentheses ("12.3(4)"). false: not a number.
bool parseReal(std::string_view text, double& value) {
  // Row strings keep their CIF quotes, so a value that begins with a quote loses its first and
  // last characters.
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"')) text = text.substr(1, text.size() - 2);
  if (const std::size_t open = text.find('('); open != std::string_view::npos) {
    // The closing parenthesis must end the text, with at least one digit inside. For "12.3(4)":
    // open is 4 and the size is 7, so 6 > 6 is false and it is accepted. For "12.3()": 6 > 5, so
    // it is refused.
    if (text.back() != ')' || open + 2 > text.size() - 1) return false;
    for (std::size_t i = open + 1; i + 1 < text.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    text = text.substr(0, open);
  }
  // The s.u. digits are only checked; the value parsed is the part before the parenthesis.
  return parsePlainReal(text, value);
}

// Indices take no s.u., only optional quotes.
bool parseIndex(std::string_view text, int& value) {
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"')) text = text.substr(1, text.size() - 2);
  return parsePlainIndex(text, value);
}

// The loop of a block with indices and one kind of measured values; !ok() when none.
cif::Table findReflections(cif::Block& block, Measured& measured) {
  // Both spellings are tried for F squared before either is tried for F, so F squared wins
  // whichever DDL each kind uses.
  for (const MeasuredNames& names : kMeasuredNames)
    for (const char* prefix : kPrefixes) {
      cif::Table table = block.find(prefix, {"index_h", "index_k", "index_l", names.value, names.sigma});
      if (table.ok()) {
        measured = names.measured;
        return table;
      }
    }
  // A tag with a blank in it cannot occur in a CIF, so this yields a table whose ok() is false.
  return block.find("_refln_", {"no such tag"});
}

// Reads the table's rows. Empty: read; otherwise what is wrong, with its row.
std::string readRows(cif::Table& table, Measured measured, std::vector<MeasuredReflection>& reflections) {
  static const char* const kIndexNames[3] = {"index_h", "index_k", "index_l"};
  const MeasuredNames& names = kMeasuredNames[measured == Measured::FSquared ? 0 : 1];
  // The prefix as the file spells it ("_refln_" or "_refln."), so that messages name the items as
  // written.
  const std::string prefix = table.tags()[0].substr(0, table.prefix_length);
  const std::size_t rows = table.length();
  reflections.reserve(rows);
  for (std::size_t n = 0; n < rows; ++n) {
    // Row columns follow the tag order asked for in findReflections: 0 to 2 are the indices, 3 the
    // value and 4 its sigma.
    cif::Table::Row row = table[static_cast<int>(n)];
    const std::string where = "row " + std::to_string(n + 1) + " of the " + prefix + " loop: ";
    MeasuredReflection reflection;
    int* const indices[3] = {&reflection.h, &reflection.k, &reflection.l};
    for (int i = 0; i < 3; ++i) {
      if (!parseIndex(row[static_cast<std::size_t>(i)], *indices[i]))
        return where + prefix + kIndexNames[i] + " is not an integer: \"" + row[static_cast<std::size_t>(i)] + "\"";
      if (std::abs(*indices[i]) > kLargestIndex)
        return where + prefix + kIndexNames[i] + " lies beyond +-" + std::to_string(kLargestIndex);
    }
    if (reflection.h == 0 && reflection.k == 0 && reflection.l == 0) return where + "the reflection 0 0 0";
    const char* const valueNames[2] = {names.value, names.sigma};
    double* const values[2] = {&reflection.value, &reflection.sigma};
    for (int i = 0; i < 2; ++i) {
      const std::string& text = row[static_cast<std::size_t>(3 + i)];
      if (!parseReal(text, *values[i]))
        return where + prefix + valueNames[i] + " is not a number: \"" + text + "\"";
      // The values end up as floats in SingleCrystalRecord, so any magnitude above FLT_MAX is
      // refused here.
      if (std::fabs(*values[i]) > FLT_MAX) return where + prefix + valueNames[i] + " is beyond single precision";
    }
    // The test is written negated so that a NaN sigma, whose comparisons are all false, is refused
    // as well.
    if (!(reflection.sigma > 0.0)) return where + prefix + names.sigma + " is not above 0";
    // Anything below the smallest normal float is refused: 1e-40 fails, 1.2e-38 passes.
    if (reflection.sigma < FLT_MIN) return where + prefix + names.sigma + " is below single precision";
    reflections.push_back(reflection);
  }
  return {};
}

}  // namespace

bool looksLikeCif(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // std::min turns npos into the text's end for a last line with no newline; at then passes the
    // size and the loop stops.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    // Blank lines and '#' comments are skipped, and the first other line alone decides.
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    return startsWithNoCase(line, "data_") || startsWithNoCase(line, "global_");
  }
  return false;
}

int readReflnCif(std::string_view text, std::string_view fileName, MeasuredReflections& data, std::string& message) {
  data = MeasuredReflections{};
  const std::string name(fileName);
  cif::Document document;
  try {
    // gemmi reports syntax errors by throwing, and the handler below turns that into the return
    // value 1.
    document = cif::read_memory(text.data(), text.size(), name.c_str());
  } catch (const std::exception& error) {
    // gemmi's own text gives the place as "<name>:<line>:<column>".
    message = name + " cannot be read as a CIF: " + error.what();
    return 1;
  }
  // The first block with a matching loop is the only one read; later blocks are ignored even when
  // this one fails.
  for (cif::Block& block : document.blocks) {
    Measured measured = Measured::FSquared;
    cif::Table table = findReflections(block, measured);
    if (!table.ok()) continue;
    data.measured = measured;
    data.format = std::string("CIF _refln_") + kMeasuredNames[measured == Measured::FSquared ? 0 : 1].value +
                  " (block " + block.name + ")";
    if (std::string fault = readRows(table, measured, data.reflections); !fault.empty()) {
      // Rows read before the faulty one are dropped, so a failure keeps nothing.
      data.reflections.clear();
      message = name + ", block " + block.name + ", " + fault;
      return 1;
    }
    if (data.reflections.empty()) {
      message = name + ", block " + block.name + ": the _refln_ loop holds no reflection";
      return 1;
    }
    return 0;
  }
  message = name + ": no data block holds a _refln_ loop with the indices and _refln_F_squared_meas and "
                   "_refln_F_squared_sigma or _refln_F_meas and _refln_F_sigma";
  return 1;
}
