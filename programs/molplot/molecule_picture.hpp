// The picture of a phase's molecules: each atom's outline and principal
// ellipses (or circle) on the screen, its depth, its bonds and label, and the
// painting of them back to front with labels kept apart.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "geometry/molecule_completion.hpp"
#include "phase/phase_model.hpp"
#include "plot/figure.hpp"
#include "thermal_ellipse.hpp"
#include "view_direction.hpp"

struct PictureOptions {
  double probability = 50.0;  // percent
  ViewRequest view;
  bool hydrogens = true;
  bool labels = true;
};

// Radius of a hydrogen atom's circle, angstrom.
inline constexpr double kHydrogenRadius = 0.13;
// Radius of the circle of an atom whose U is not positive definite (no
// ellipsoid exists: Uiso 0 of an unrefined atom, or a refinement gone wrong).
inline constexpr double kNoEllipsoidRadius = 0.15;

struct PictureAtom {
  std::string label;  // blank-trimmed; empty: not labelled
  bool hydrogen = false;
  bool isotropic = false;
  bool noEllipsoid = false;  // U not positive definite: a small circle
  Vec3d screen{};  // x right, y up, z toward the viewer; angstrom
  ScreenEllipse outline;
  std::vector<std::vector<std::array<double, 2>>> principal;  // front halves, relative to the centre
  Colour fill;
};

struct MoleculePicture {
  std::vector<PictureAtom> atoms;
  std::vector<std::array<int, 2>> bonds;
  ViewFrame view{};
  std::string caption;
  int atomsWithoutEllipsoid() const;
};

// Whether an atom type names hydrogen or deuterium ("H", "D", "H1-", not "HG").
bool isHydrogenType(const std::string& typeName);

// The view frame the options ask for: the plane of the largest molecule's
// non-hydrogen atoms (all its atoms when it has fewer than three) or a cell direction.
ViewFrame chooseView(const PhaseModel& phase, const CompletedStructure& structure, const ViewRequest& request);

MoleculePicture buildPicture(const PhaseModel& phase, const CompletedStructure& structure, const PictureOptions& options);

// Paints the picture on a new page of the figure.
void drawPicture(Figure& figure, const MoleculePicture& picture);
