// Typed experiment names: directory as typed, own name upper-cased, and the
// typed spelling when only that file exists; the experiment's base name.
#include "expfile/experiment_name.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "terminal/term_input.hpp"  // UpperCase

namespace {

constexpr std::size_t kOwnNameLength = 255;
constexpr std::string_view kExtension = ".EXP";

bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string experimentName(std::string_view typed, bool dropExtension) {
  const std::size_t slash = typed.rfind('/');
  const std::string_view directory = slash == std::string_view::npos ? std::string_view() : typed.substr(0, slash + 1);
  std::string asTyped(typed.substr(directory.size(), kOwnNameLength));
  asTyped.resize(std::min(asTyped.find(' '), asTyped.size()));
  std::string upper = asTyped;
  UpperCase(upper, static_cast<int>(upper.size()));
  // Only an extension at the end is dropped: "A.EXPB" stays as it is. The
  // typed spelling loses the same characters, whatever their case.
  if (dropExtension && endsWith(upper, kExtension)) {
    upper.resize(upper.size() - kExtension.size());
    asTyped.resize(upper.size());
  }
  const std::string upperName = std::string(directory) + upper;
  const std::string typedName = std::string(directory) + asTyped;
  if (typedName != upperName && !fileExists(upperName + std::string(kExtension)) &&
      fileExists(typedName + std::string(kExtension)))
    return typedName;
  return upperName;
}

std::string experimentBaseName(std::string_view experimentPath) {
  if (endsWith(experimentPath, kExtension)) experimentPath.remove_suffix(kExtension.size());
  return std::string(experimentPath);
}
