// The run's file names: the base name the covariance and publication files
// are named from.
#include <gtest/gtest.h>

#include "bondag/bondag_run.hpp"

namespace {

TEST(BaseName, OnlyAFinalExtensionIsCut) {
  struct Case {
    const char* experimentPath;
    const char* baseName;
  } cases[] = {
      {"TWO.EXP", "TWO"},
      {"RUNS.EXP/TWO.EXP", "RUNS.EXP/TWO"},  // a directory holding ".EXP" is kept whole
      {"A.EXP.EXP", "A.EXP"},
      {"TWO", "TWO"},
      {".EXP", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(baseNameOf(c.experimentPath), c.baseName) << c.experimentPath;
}

}  // namespace
