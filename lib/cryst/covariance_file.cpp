// Covariance file reading, matrix addressing and parameter covariances.
#include "cryst/covariance_file.hpp"

int indexCovarianceFile(CovarianceFile&, std::string&) { return 1; }
int readCovarianceFile(const std::string&, CovarianceFile&, std::string&) { return 1; }
// The experiment path is used whole, with ".CMT" appended: "runs/quartz" gives "runs/quartz.CMT",
// and any extension the path already has stays in front of it.
std::string covarianceFileName(std::string_view experimentPath) { return std::string(experimentPath) + ".CMT"; }
std::int64_t matrixElementNumber(int, int, std::int64_t, int, int) { return 0; }
float matrixElement(const CovarianceFile&, int, int) { return 0.0f; }
float parameterCovariance(const CovarianceFile&, int, int) { return 0.0f; }
int findParameter(const CovarianceFile&, std::string_view, int) { return 0; }
int checkCovarianceCycle(const CovarianceFile&, const std::string*, CovarianceCycleCheck&, std::string&) { return 0; }
void writeCovarianceCheck(int, const CovarianceCycleCheck&) {}
int loadCovarianceFile(int, int, const std::string&, CovarianceFile&) { return 1; }
