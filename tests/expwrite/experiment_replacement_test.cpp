// Replacing an experiment file (compact, upgrade, repair, and a compact that
// upgrades too): a run killed at any step of the replacement leaves the
// experiment's name on the old file or on the whole new one, with hard links
// or without them; the new file is flushed to the disk before it is renamed,
// the backup before the old file's name moves on, and the directory after.
// The steps are the file-system calls of fileSystemCalls(), which these tests
// replace: to count and check them, to fail the hard link, to kill the run. A
// second job waits for the first.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "expfile/experiment_open.hpp"
#include "expwrite_test_files.hpp"
#include "expwrite/experiment_files.hpp"  // fileSystemCalls
#include "expwrite/experiment_modes.hpp"  // experimentUpkeep

namespace {

// What the replaced calls do in the child process that runs a job.
struct Injection {
  int killAtStep = 0;  // 0: never
  int signal = SIGKILL;
  bool linkFails = false;
  std::string backup;  // the job's backup name, checked at the rename
  int steps = 0;
  std::map<std::string, std::string> flushed;  // name: its bytes when last flushed
};
Injection injection;

constexpr const char* kTrace = "trace";  // one line per step, for the parent

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void trace(const std::string& line) {
  std::FILE* file = std::fopen(kTrace, "a");
  if (!file) std::_Exit(9);
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

void step() {
  if (++injection.steps == injection.killAtStep) raise(injection.signal);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

bool flushedAsItIs(const std::string& name) {
  const auto found = injection.flushed.find(name);
  return found != injection.flushed.end() && found->second == fileBytes(name);
}

int tracedLink(const char* from, const char* to) {
  step();
  trace("link " + baseName(from) + " " + baseName(to));
  if (injection.linkFails) {
    errno = EPERM;
    return -1;
  }
  return ::link(from, to);
}

// A rename onto the experiment notes whether the file renamed is on the disk
// as it is, and whether the backup holds the old file and is on the disk too
// (a second link of it, or a flushed copy).
int tracedRename(const char* from, const char* to) {
  step();
  std::string line = "rename " + baseName(from) + " " + baseName(to);
  if (baseName(to) == "X.EXP") {
    line += flushedAsItIs(baseName(from)) ? " flushed" : " NOT-FLUSHED";
    const std::string& backup = injection.backup;
    const bool kept = fileBytes(backup) == fileBytes("X.EXP") && (sameFile(backup, "X.EXP") || flushedAsItIs(backup));
    line += kept ? " backup-kept" : " NO-BACKUP";
  }
  trace(line);
  return std::rename(from, to);
}

int tracedFsync(int fd) {
  step();
  char target[4096];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  std::string name = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    name = flushedAsItIs("X.EXP") ? ". X.EXP-flushed" : ".";
  } else {
    name = baseName(name);
    injection.flushed[name] = fileBytes(name);
  }
  trace("fsync " + name);
  return ::fsync(fd);
}

const RecordList kVersion6 = {{"     VERSION", "    6     Mon Jan  1 00:00:00 2001"},
                              {"      DESCR ", "  quartz"},
                              {"~~~~~~~~~~~~", ""},
                              {"      ABC   ", "sorts below the description"},
                              {"ZZZZZZZZZZZZ", "  Last EXP file record"}};

RecordList withVersion(RecordList records, const char* version) {
  records[0].second = version;
  return records;
}

// The text layout of a file that lacks its end record (a repair case).
std::string textLines(const RecordList& records) {
  std::string text;
  for (const auto& [key, value] : records) text += key + value + "\n";
  return text;
}

struct Job {
  const char* what;
  const char* program;
  const char* mode;
  const char* answers;
  std::string before;  // X.EXP as the job finds it
  const char* backup;  // where the old file is kept
};

const Job kJobs[] = {
    {"compact", "EXPMAINT", "COPY", "", recordBytes(kVersion6), "X.O01"},
    {"compact and upgrade", "EXPMAINT", "COPY", "", recordBytes(withVersion(kVersion6, "    4")), "X.O01"},
    {"upgrade", "EXPMAINT", "SHARED", "", recordBytes(withVersion(kVersion6, "    5")), "X.O01"},
    {"repair", "SETUPR", "READ", "y\n", textLines(kVersion6), "X.CRP"},
};

class ExperimentReplacementTest : public FixtureInstallationTest {
 protected:
  // Runs the job in a child process with the calls replaced; the child ends
  // with exit status 0, or by the kill.
  void runJob(const Job& job, bool linkFails, int killAtStep, int signal = SIGKILL) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
    if (!job.before.empty()) writeBytes("X.EXP", job.before);
    writeBytes("answers", job.answers);
    const auto child = [&] {
      if (!std::freopen("answers", "r", stdin) || !std::freopen("/dev/null", "w", stdout)) std::_Exit(8);
      injection = Injection{killAtStep, signal, linkFails, job.backup, 0, {}};
      fileSystemCalls() = {tracedLink, tracedRename, tracedFsync};
      OpenExperiment experiment;
      experiment.expUnit = 11;
      STRTRN(job.program, job.mode, "", {"x"}, experiment, &experimentUpkeep());
      std::_Exit(0);
    };
    if (killAtStep == 0)
      EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    else
      EXPECT_EXIT(child(), ::testing::KilledBySignal(signal), "");
  }

  static std::vector<std::string> traceLines() {
    std::vector<std::string> lines;
    std::istringstream in(fileBytes(kTrace));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The finished job's steps: one rename onto X.EXP, of a flushed file, with the
// old file kept and flushed under the backup name, and the directory flushed
// after it.
TEST_F(ExperimentReplacementTest, NewFileFlushedRenamedThenDirectoryFlushed) {
  for (const Job& job : kJobs) {
    for (const bool linkFails : {false, true}) {
      SCOPED_TRACE(std::string(job.what) + (linkFails ? ", without hard links" : ""));
      runJob(job, linkFails, 0);
      const std::vector<std::string> steps = traceLines();
      std::vector<std::size_t> renames;
      for (std::size_t s = 0; s < steps.size(); ++s)
        if (steps[s].starts_with("rename ") && steps[s].find(" X.EXP ") != std::string::npos) renames.push_back(s);
      ASSERT_EQ(renames.size(), 1u) << ::testing::PrintToString(steps);
      EXPECT_EQ(steps[renames[0]], "rename X.NEW X.EXP flushed backup-kept");
      EXPECT_TRUE(std::any_of(steps.begin() + static_cast<long>(renames[0]), steps.end(), [](const std::string& s) {
        return s.starts_with("fsync .");
      })) << ::testing::PrintToString(steps);
      EXPECT_EQ(fileBytes(job.backup), job.before);
    }
  }
}

// Killed before each step in turn: X.EXP is the old file until the rename and
// the new one after it, and once it is the new one the backup holds the old.
// A terminate signal removes the working copy too; SIGKILL cannot.
TEST_F(ExperimentReplacementTest, KilledAtEveryStepTheExperimentIsWhole) {
  for (const Job& job : kJobs) {
    for (const bool linkFails : {false, true}) {
      runJob(job, linkFails, 0);
      const std::string after = fileBytes("X.EXP");
      const int stepCount = static_cast<int>(traceLines().size());
      ASSERT_NE(after, job.before) << job.what;
      for (int kill = 1; kill <= stepCount; ++kill) {
        for (const int signal : {SIGKILL, SIGTERM}) {
          SCOPED_TRACE(std::string(job.what) + (linkFails ? ", without hard links" : "") + ", signal " +
                       std::to_string(signal) + " at step " + std::to_string(kill) + " of " +
                       std::to_string(stepCount));
          runJob(job, linkFails, kill, signal);
          ASSERT_TRUE(std::filesystem::exists("X.EXP"));
          if (signal == SIGTERM) {
            EXPECT_FALSE(std::filesystem::exists("X.NEW"));
          }
          const std::string now = fileBytes("X.EXP");
          EXPECT_TRUE(now == job.before || now == after);
          if (now == after) {
            EXPECT_EQ(fileBytes(job.backup), job.before);
          }
        }
      }
    }
  }
}

// While another job holds the directory's lock, a job waits before it writes
// anything (here until an alarm ends it): two jobs never share a working copy.
TEST_F(ExperimentReplacementTest, SecondJobWaitsForTheFirst) {
  for (const Job& job : kJobs) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
    writeBytes("X.EXP", job.before);
    writeBytes("answers", job.answers);
    const int directory = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(directory, LOCK_EX), 0);
    EXPECT_EXIT(
        {
          if (!std::freopen("answers", "r", stdin) || !std::freopen("/dev/null", "w", stdout)) std::_Exit(8);
          alarm(1);
          OpenExperiment experiment;
          experiment.expUnit = 11;
          STRTRN(job.program, job.mode, "", {"x"}, experiment, &experimentUpkeep());
          std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGALRM), "")
        << job.what;
    close(directory);
    EXPECT_EQ(fileBytes("X.EXP"), job.before) << job.what;
    EXPECT_FALSE(std::filesystem::exists("X.NEW")) << job.what;
    EXPECT_FALSE(std::filesystem::exists(job.backup)) << job.what;
  }
}

// A new experiment is on the disk, its name too, before it counts as made.
TEST_F(ExperimentReplacementTest, NewExperimentFlushed) {
  const Job create{"new", "EXPMAINT", "NEW", "y\nQuartz\n", "", ""};
  runJob(create, false, 0);
  const std::vector<std::string> steps = traceLines();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "fsync . X.EXP-flushed") << ::testing::PrintToString(steps);
}

}  // namespace
