// Whole-or-nothing output files: a commit replaces the old file, every other
// end (discard, a failed rename, a run stopped before the commit) leaves it as
// it was and no temporary behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// What the commit probe saw: each step, and what the final name held then.
struct ProbeLog {
  std::vector<AtomicFile::Step> steps;
  std::vector<std::string> finalContents;
  AtomicFile::Step failAt = AtomicFile::Step::Write;  // Write: fail nothing
};
ProbeLog probeLog;

int probe(AtomicFile::Step step, const std::string&) {
  probeLog.steps.push_back(step);
  probeLog.finalContents.push_back(readTextFile("OUT.TXT"));
  return step == probeLog.failAt ? EIO : 0;
}

// A commit makes the new file durable before it gets the final name, and the
// rename durable after: fsync of the temporary, the rename, fsync of the
// directory, in this order (so that a power loss cannot leave an empty file
// under the final name). A failure at a sync is a failed commit; up to the
// rename the old file stays and no temporary is left.
TEST_F(AtomicFileTest, CommitSyncsTheFileThenRenamesThenSyncsTheDirectory) {
  using Step = AtomicFile::Step;
  const struct {
    Step failAt;
    int status;
    const char* finalContent;
  } cases[] = {{Step::Write, 0, "new\n"},  // nothing fails
               {Step::Sync, EIO, "old\n"},
               {Step::Rename, EIO, "old\n"},
               {Step::SyncDirectory, EIO, "new\n"}};  // renamed, not known to be on disk
  AtomicFile::setCommitProbe(probe);
  for (const auto& c : cases) {
    writeTextFile("OUT.TXT", "old\n");
    probeLog = ProbeLog{};
    probeLog.failAt = c.failAt;
    AtomicFile file;
    ASSERT_EQ(file.open("OUT.TXT", runTemporaryPath("OUT.TXT")), 0);
    std::fputs("new\n", file.stream());
    Step step = Step::Write;
    EXPECT_EQ(file.commit(&step), c.status) << static_cast<int>(c.failAt);
    if (c.status != 0) {
      EXPECT_EQ(step, c.failAt);
    }
    EXPECT_EQ(readTextFile("OUT.TXT"), c.finalContent) << static_cast<int>(c.failAt);
    EXPECT_FALSE(exists(runTemporaryPath("OUT.TXT").c_str())) << static_cast<int>(c.failAt);
  }
  AtomicFile::setCommitProbe(nullptr);
  // The order, and the old file under the final name until the rename.
  const std::vector<Step> expected = {Step::Sync, Step::Rename, Step::SyncDirectory};
  EXPECT_EQ(probeLog.steps, expected);
  EXPECT_EQ(probeLog.finalContents, (std::vector<std::string>{"old\n", "old\n", "new\n"}));
  EXPECT_EQ(commitFailureText(Step::SyncDirectory, EIO), "replaced, but not known to be on disk: Input/output error");
}

// A process id that no longer exists: a child that has ended and been reaped.
pid_t endedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Temporaries of killed runs go, those of live runs and of other files stay.
TEST_F(AtomicFileTest, StaleTemporariesOfEndedRunsAreRemoved) {
  const std::string ended = std::to_string(endedProcess());
  const std::string live = std::to_string(getppid());
  std::filesystem::create_directory("sub");
  for (const std::string& name : {"OUT.TXT." + ended + ".tmp", "OUT.TXT." + live + ".tmp", std::string("OUT.TXT.abc.tmp"),
                                  "OUT.TXT." + ended + ".part", "OTHER.TXT." + ended + ".tmp",
                                  "sub/OUT.TXT." + ended + ".tmp"})
    writeTextFile(name, "left\n");
  EXPECT_EQ(removeStaleTemporaries("OUT.TXT"), 1);
  EXPECT_FALSE(exists(("OUT.TXT." + ended + ".tmp").c_str()));
  for (const std::string& kept : {"OUT.TXT." + live + ".tmp", std::string("OUT.TXT.abc.tmp"),
                                  "OUT.TXT." + ended + ".part", "OTHER.TXT." + ended + ".tmp"})
    EXPECT_TRUE(exists(kept.c_str())) << kept;
  EXPECT_EQ(removeStaleTemporaries("sub/OUT.TXT"), 1);
  EXPECT_FALSE(exists(("sub/OUT.TXT." + ended + ".tmp").c_str()));
}

// Two runs writing one file at once: each has its own temporary, so the run
// that commits last leaves its whole file, whatever the other did meanwhile.
// Run B starts after A began writing and commits before A ends.
TEST_F(AtomicFileTest, ConcurrentRunsEachCommitAWholeFile) {
  int aMayGoOn[2], bDone[2];
  ASSERT_EQ(pipe(aMayGoOn), 0);
  ASSERT_EQ(pipe(bDone), 0);
  const pid_t runA = fork();
  if (runA == 0) {
    AtomicFile file;
    if (file.open("OUT.TXT", runTemporaryPath("OUT.TXT")) != 0) _exit(1);
    std::fputs("A first half\n", file.stream());
    std::fflush(file.stream());
    char go;
    if (write(bDone[1], "a", 1) != 1 || read(aMayGoOn[0], &go, 1) != 1) _exit(2);
    std::fputs("A second half\n", file.stream());
    _exit(file.commit() == 0 ? 0 : 3);
  }
  char started;
  ASSERT_EQ(read(bDone[0], &started, 1), 1);  // A has written its first half
  const pid_t runB = fork();
  if (runB == 0) {
    AtomicFile file;
    if (file.open("OUT.TXT", runTemporaryPath("OUT.TXT")) != 0) _exit(1);
    std::fputs("B whole\n", file.stream());
    _exit(file.commit() == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(runB, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readTextFile("OUT.TXT"), "B whole\n");
  ASSERT_EQ(write(aMayGoOn[1], "g", 1), 1);
  waitpid(runA, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readTextFile("OUT.TXT"), "A first half\nA second half\n");
  for (int fd : {aMayGoOn[0], aMayGoOn[1], bDone[0], bDone[1]}) close(fd);
}

}  // namespace
