// Where the atomic data file is looked for: telk's directory when telk is
// set, else the build tree's and the installation's, fixed when the suite is built.
#include <unistd.h>

#include "cryst/atomic_data.hpp"

std::vector<std::string> builtInDataDirectories() {
#if defined(TELK_BUILD_DATA_HOME) && defined(TELK_INSTALL_DATA_HOME)
  return {TELK_BUILD_DATA_HOME, TELK_INSTALL_DATA_HOME};
#else
  return {};  // compiled outside CMake (the fuzz scripts): telk alone names the file
#endif
}

int findAtomicDataFile(const std::vector<std::string>& fallbackDirectories, std::string& path, std::string& message) {
  message.clear();
  std::string directory;
  if (installationDirectory(directory) == 0) {
    path = atomicDataFileName(directory);
    return 0;
  }
  std::string tried;
  for (const std::string& fallback : fallbackDirectories) {
    path = atomicDataFileName(fallback);
    if (access(path.c_str(), R_OK) == 0) return 0;
    tried += (tried.empty() ? "" : ", ") + path;
  }
  path.clear();
  message = "ERROR - the atomic data file is not found: the environment variable telk (lower case) is not set to "
            "the directory holding data/atmdata.dat, and none of " + tried + " can be read";
  return 1;
}
