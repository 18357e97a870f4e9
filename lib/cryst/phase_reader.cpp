// The phase reader.
#include "cryst/phase_reader.hpp"

int readPhaseRecords(int, int, const PhaseRequest&, const CovarianceFile&, PhaseModel&, PhaseReadReport&) { return 2; }
std::string rejectedPeakLine(const RejectedPeak&) { return {}; }
void readPhase(int, int, const PhaseRequest&, const CovarianceFile&, PhaseModel&) {}
