// The picture of the converted profiles: intensity against 2-theta, one curve
// per data set of the sequence, each raised above the one before, with its
// uncertainty as a thin band. The profiles are kept thinned (the least and
// largest point of each of a few thousand bins), so a long sequence of long
// scans costs little memory.
#pragma once

#include <string>
#include <vector>

#include "fxye_conversion.hpp"  // ChiProfile

class ProfilePlot {
 public:
  // Bins per profile: enough for every peak of a scan to show on the page.
  static constexpr int kBins = 1500;

  // Keeps a thinned copy of the profile with the uncertainties the FXYE file
  // gets (the file's, else the estimate).
  void add(const ChiProfile& profile, const std::string& name);
  bool empty() const { return curves_.empty(); }

  // Writes the picture to path (format by its extension). 0: written;
  // otherwise error says what failed and no file is left.
  int write(const std::string& path, std::string& error) const;

  struct Curve {
    std::string name, title;
    std::vector<float> twoTheta, intensity, sigma;
  };
  const std::vector<Curve>& curves() const { return curves_; }

 private:
  std::vector<Curve> curves_;
};
