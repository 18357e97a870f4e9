// Reading a reflection list: the 10000-reflection limit, values beyond single
// precision.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/scratch_directory.hpp"
#include "reflection_list.hpp"
#include "terminal/fortran_format.hpp"
#include "terminal/unit_table.hpp"

namespace {

TEST(ReflectionList, KeepsTheFirst10000AndIgnoresTheRest) {
  const ScratchDirectory scratch("pkshar");
  const std::string path = scratch.file("LIMIT.RFL");
  {
    std::ofstream out(path);
    out << "header\n";
    for (int i = 1; i <= 10005; ++i)
      out << fmtI(i % 50, 4) << fmtI(i / 50, 4) << fmtI(1, 4) << fmtI(0, 8) << std::string(10, ' ')
          << fmtF(i * 0.01, 10, 4) << fmtF(0.1, 10, 4) << "\n";
    // no end-of-list line: reading stops at the limit before it is needed
  }
  ASSERT_EQ(unitTable().open(21, path, "r"), 0);
  const ReflectionList list = readReflectionList(21);
  unitTable().close(21);
  EXPECT_TRUE(list.truncated);
  ASSERT_EQ(list.reflections.size(), 10000u);
  EXPECT_FLOAT_EQ(list.reflections.back().position, 100.0f);
}

// A kept reflection whose position or width overflows single precision ends
// the run naming the columns and line; on a flagged (skipped) line it is never used.
TEST(ReflectionListDeathTest, NonFinitePositionOrWidthEndsTheRun) {
  struct Case {
    const char* position;
    const char* width;
    int flag;
    const char* report;  // null: read
  };
  const Case cases[] = {
      {"1e300", "1.0", 0, "value in columns 31-40 of line 2 is beyond single precision"},
      {"-1e39", "1.0", 0, "value in columns 31-40 of line 2 is beyond single precision"},
      {"5.0", "3.5e38", 0, "value in columns 41-50 of line 2 is beyond single precision"},
      {"1e300", "1e300", 1, nullptr},
      {"3.4e38", "1e-40", 0, nullptr},  // the largest real and an underflow are finite
  };
  for (const Case& c : cases) {
    const ScratchDirectory scratch("pkshar");
    const std::string path = scratch.file("ONE.RFL");
    {
      std::ofstream out(path);
      out << "header\n"
          << fmtI(1, 4) << fmtI(0, 4) << fmtI(0, 4) << fmtI(0, 8) << std::string(10, ' ') << fmtA(c.position, 10)
          << fmtA(c.width, 10) << std::string(30, ' ') << fmtI(c.flag, 4) << "\n"
          << "   0   0   0       0\n";
    }
    auto read = [&] {
      if (unitTable().open(21, path, "r") != 0) std::exit(9);
      const ReflectionList list = readReflectionList(21);
      std::exit(static_cast<int>(list.reflections.size()));
    };
    if (c.report) {
      EXPECT_EXIT(read(), testing::ExitedWithCode(2), c.report) << c.position << " " << c.width;
    } else {
      EXPECT_EXIT(read(), testing::ExitedWithCode(c.flag == 0 ? 1 : 0), "") << c.position << " " << c.width;
    }
  }
}

}  // namespace
