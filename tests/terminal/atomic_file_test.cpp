// Whole-or-nothing output files: a commit replaces the old file, every other
// end (discard, a failed rename, a run stopped before the commit) leaves it as
// it was and no temporary behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/scratch_directory.hpp"
#include "terminal/atomic_file.hpp"
#include "terminal/run_stop.hpp"
#include "terminal/signal_cleanup.hpp"
#include "terminal/unit_table.hpp"

namespace {

class AtomicFileTest : public ScratchTest {
 protected:
  AtomicFileTest() : ScratchTest("atomic") { writeTextFile("OUT.TXT", "old\n"); }
  static bool exists(const char* name) { return std::filesystem::exists(name); }
};

TEST_F(AtomicFileTest, CommitReplacesTheFileAndEveryOtherEndKeepsTheOldOne) {
  enum class End { Commit, Discard, Destroy };
  const struct {
    End end;
    const char* expected;
  } cases[] = {{End::Commit, "new\n"}, {End::Discard, "old\n"}, {End::Destroy, "old\n"}};
  for (const auto& c : cases) {
    writeTextFile("OUT.TXT", "old\n");
    {
      AtomicFile file;
      ASSERT_EQ(file.open("OUT.TXT", "OUT.TXT.part"), 0);
      std::fputs("new\n", file.stream());
      EXPECT_EQ(readTextFile("OUT.TXT"), "old\n");  // nothing reaches the final name before the commit
      if (c.end == End::Commit) {
        EXPECT_EQ(file.commit(), 0);
      } else if (c.end == End::Discard) {
        file.discard();
      }
    }
    EXPECT_EQ(readTextFile("OUT.TXT"), c.expected) << static_cast<int>(c.end);
    EXPECT_FALSE(exists("OUT.TXT.part")) << static_cast<int>(c.end);
  }
}

TEST_F(AtomicFileTest, FailedRenameReportsItsStepAndRemovesTheTemporary) {
  std::filesystem::create_directory("DIR");
  std::filesystem::create_directory("DIR/inside");  // a full directory cannot be renamed over
  AtomicFile file;
  ASSERT_EQ(file.open("DIR", "DIR.TMP"), 0);
  std::fputs("text\n", file.stream());
  AtomicFile::Step step = AtomicFile::Step::Write;
  EXPECT_NE(file.commit(&step), 0);
  EXPECT_EQ(step, AtomicFile::Step::Rename);
  EXPECT_FALSE(exists("DIR.TMP"));
  EXPECT_TRUE(std::filesystem::is_directory("DIR"));
}

TEST_F(AtomicFileTest, TemporaryThatCannotBeMadeIsAnErrno) {
  AtomicFile file;
  EXPECT_EQ(file.open("OUT.TXT", "no/such/dir/OUT.part"), ENOENT);
  EXPECT_EQ(file.stream(), nullptr);
  EXPECT_EQ(file.commit(), EBADF);
}

TEST_F(AtomicFileTest, UnitsCommitOrDiscardTheirFile) {
  const struct {
    bool commit;
    const char* expected;
  } cases[] = {{true, "new\n"}, {false, "old\n"}};
  for (const auto& c : cases) {
    writeTextFile("OUT.TXT", "old\n");
    ASSERT_EQ(unitTable().openAtomic(30, "OUT.TXT", "OUT.TXT.part"), 0);
    EXPECT_EQ(unitTable().name(30), "OUT.TXT.part");
    unitTable().writeLine(30, "new");
    if (c.commit) {
      EXPECT_EQ(unitTable().commit(30), 0);
    } else {
      unitTable().close(30);
    }
    EXPECT_FALSE(unitTable().isOpen(30));
    EXPECT_EQ(readTextFile("OUT.TXT"), c.expected) << c.commit;
    EXPECT_FALSE(exists("OUT.TXT.part")) << c.commit;
  }
  EXPECT_EQ(unitTable().commit(30), EBADF);  // not an atomic unit (closed)
}

// A run that stops while the file is being written leaves the old file and no
// temporary, whether the file is held by a unit or by an object that is never
// destroyed.
TEST_F(AtomicFileTest, StoppedRunLeavesTheOldFileAndNoTemporary) {
  EXPECT_EXIT(
      {
        unitTable().openAtomic(31, "OUT.TXT", "OUT.TXT.part");
        unitTable().writeLine(31, "half");
        auto* held = new AtomicFile;
        held->open("OTHER.TXT", "OTHER.TXT.TMP");
        stopRun("stopped early", 1);
      },
      ::testing::ExitedWithCode(1), "STOP stopped early");
  EXPECT_EQ(readTextFile("OUT.TXT"), "old\n");
  EXPECT_FALSE(exists("OUT.TXT.part"));
  EXPECT_FALSE(exists("OTHER.TXT.TMP"));
  EXPECT_FALSE(exists("OTHER.TXT"));
}

// A signal that ends the run (an interrupt from the keyboard, terminate,
// hang-up) removes the open temporaries and any registered scratch file, and
// the process still ends by that signal; a committed file and a released
// scratch file stay.
TEST_F(AtomicFileTest, SignalLeavesTheOldFileAndNoTemporary) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    writeTextFile("OUT.TXT", "old\n");
    writeTextFile("KEPT.TMP", "kept\n");
    EXPECT_EXIT(
        {
          unitTable().openAtomic(31, "OUT.TXT", "OUT.TXT.part");
          unitTable().writeLine(31, "half");
          AtomicFile done;
          done.open("DONE.TXT", "DONE.TXT.part");
          done.commit();
          writeTextFile("SCRATCH.TMP", "scratch\n");
          removeOnSignal("SCRATCH.TMP");
          releaseOnSignal(removeOnSignal("KEPT.TMP"));
          std::raise(signalNumber);
        },
        ::testing::KilledBySignal(signalNumber), "");
    EXPECT_EQ(readTextFile("OUT.TXT"), "old\n") << signalNumber;
    EXPECT_FALSE(exists("OUT.TXT.part")) << signalNumber;
    EXPECT_FALSE(exists("SCRATCH.TMP")) << signalNumber;
    EXPECT_TRUE(exists("DONE.TXT")) << signalNumber;
    EXPECT_TRUE(exists("KEPT.TMP")) << signalNumber;
    std::remove("DONE.TXT");
  }
}

}  // namespace
