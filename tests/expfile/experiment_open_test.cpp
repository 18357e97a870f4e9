// Opening an experiment: the name, the open and its checks, the listing choice.
#include "expfile/experiment_open.hpp"

#include <sys/stat.h>

#include "expfile/experiment_name.hpp"
#include "terminal/fortran_format.hpp"  // trimRight

#include <cstdio>

#include "exp_test_files.hpp"

namespace {

// Adds nothing to ScratchDirTest: each test runs in its own scratch directory, and TearDown closes
// every unit from 7 upward that is still open, so each test can reuse units 11 and 20.
class ExperimentOpenTest : public ScratchDirTest {};

// A small well-formed experiment file: a version record whose value starts with 6 (the current
// version, as the old-version warning below reports), a description, and the closing all-Z record.
// The damaged files in RunsThatStop are built from it by changing the version or dropping the last
// record.
const RecordList kGoodFile = {{"     VERSION", "    6     Fri Dec 11 05:51:43 2026"},
                              {"      DESCR ", "Quartz at room temperature"},
                              {"ZZZZZZZZZZZZ", "  Last EXP file record"}};

// These are the units the caller proposes, 11 for the experiment file and 20 for the listing. The
// tests check that STRTRN keeps both, or that it replaces the listing unit with 6 when the listing
// goes to the terminal.
OpenExperiment proposals() {
  OpenExperiment experiment;
  experiment.expUnit = 11;
  experiment.listUnit = 20;
  return experiment;
}

TEST_F(ExperimentOpenTest, NameFromTheCommandLine) {
  const struct {
    const char* argument;
    const char* name;
  } cases[] = {
      {"quartz.exp", "QUARTZ"},
      {"Quartz", "QUARTZ"},
      {"two words.exp", "TWO"},     // cut at the first blank
      {"a.expb", "A.EXPB"},         // only a trailing extension is dropped
      {"run.exp.exp", "RUN.EXP"},
  };
  for (const auto& c : cases) {
    std::string name, directory;
    bool asked = true;
    // Only the first argument names the experiment; the second shows that later arguments are
    // ignored. asked starts out true, so the EXPECT_FALSE below proves the call clears it when the
    // name comes from the command line.
    GetExperimentName("BONDAG", {c.argument, "ignored"}, name, directory, asked);
    EXPECT_EQ(name, c.name) << c.argument;
    EXPECT_FALSE(asked);
    // No directory was typed, so the reported directory is the working directory.
    EXPECT_EQ(directory, std::filesystem::current_path().string());
  }
}

// A directory part is kept as typed and only the experiment's own name is
// upper-cased; when only the name as typed exists, that spelling is taken.
TEST_F(ExperimentOpenTest, NamesWithADirectoryAndTypedSpellings) {
  // These files exist so that experimentName can choose between the typed spelling and the
  // upper-cased one. "low" finds only low.EXP and keeps its case, while "both" finds BOTH.EXP and
  // gets upper case.
  std::filesystem::create_directories("sub/Dir");
  std::filesystem::create_directories("data");
  for (const char* file : {"low.EXP", "data/low.EXP", "Both.EXP", "BOTH.EXP", "sub/Dir/mixed.EXP"})
    writeBytes(file, recordBytes(kGoodFile));
  // The absolute case needs the real working directory, because an absolute directory part keeps
  // its case.
  const std::string here = std::filesystem::current_path().string();
  const struct {
    std::string typed;
    bool dropExtension;
    std::string name;
  } cases[] = {
      {"sub/p21c", true, "sub/P21C"},
      {"sub/Dir/p21c.exp", true, "sub/Dir/P21C"},
      {here + "/sub/quartz", true, here + "/sub/QUARTZ"},  // absolute paths keep their case
      {"../up/x", true, "../up/X"},
      {"my dir/two words", true, "my dir/TWO"},  // blanks end the own name, not the directory
      {"low", true, "low"},                      // only low.EXP exists
      {"low.EXP", true, "low"},
      {"low.exp", true, "low"},                  // the extension dropped whatever its case
      {"data/low.exp", true, "data/low"},
      {"sub/Dir/mixed", true, "sub/Dir/mixed"},
      {"both", true, "BOTH"},                    // both exist: the upper-cased one, as always
      {"Both", true, "BOTH"},
      {"LOW", true, "LOW"},                      // typed upper case: nothing else to try
      {"missing", true, "MISSING"},              // neither exists: the upper-cased name
      {"low.exp", false, "LOW.EXP"},             // at the prompt a typed extension stays
  };
  // dropExtension false stands for the prompt, where "low.exp" becomes "LOW.EXP" with its
  // extension kept.
  for (const auto& c : cases) EXPECT_EQ(experimentName(c.typed, c.dropExtension), c.name) << c.typed;
}

// The base name every file beside the experiment is named from.
TEST(ExperimentBaseName, OnlyAFinalExtensionIsCut) {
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
  // The cut works on the whole path: "RUNS.EXP/TWO.EXP" loses only the last ".EXP", and ".EXP"
  // alone leaves an empty base name.
  for (const Case& c : cases) EXPECT_EQ(experimentBaseName(c.experimentPath), c.baseName) << c.experimentPath;
}

// The listing is named from the experiment's base name with ".LST" and sits in the same directory.
// It keeps the spelling that was found, so sub/low.EXP lists to sub/low.LST.
TEST_F(ExperimentOpenTest, ExperimentInADirectoryListsBesideIt) {
  std::filesystem::create_directories("sub");
  writeBytes("sub/QUARTZ.EXP", recordBytes(kGoodFile));
  writeBytes("sub/low.EXP", recordBytes(kGoodFile));
  const struct {
    const char* argument;
    const char* fileName;
    const char* listing;
  } cases[] = {{"sub/quartz", "sub/QUARTZ.EXP", "sub/QUARTZ.LST"}, {"sub/low", "sub/low.EXP", "sub/low.LST"}};
  for (const auto& c : cases) {
    OpenExperiment experiment = proposals();
    STRTRN("RFLSUM", "READ", "LIST", {c.argument}, experiment);
    EXPECT_EQ(experiment.fileName, c.fileName);
    EXPECT_EQ(unitTable().name(experiment.listUnit), c.listing);
    // Both units are closed before fileBytes reads the listing, so the written line is on disk;
    // writeLine ends it with a newline.
    unitTable().writeLine(experiment.listUnit, " listed");
    expStore().close(experiment.expUnit);
    unitTable().close(experiment.listUnit);
    EXPECT_EQ(fileBytes(c.listing), " listed\n");
  }
}

// The empty answer and the all-blank answer are refused and the prompt repeats. The third answer
// is cut at its blank and upper-cased, and since it came from the prompt its extension stays,
// giving "QUARTZ.EXP".
TEST_F(ExperimentOpenTest, NameAskedUntilAnswered) {
  writeBytes("answers", "\n   \nquartz.exp more\n");
  auto askName = [] {
    // The code runs in the child process of EXPECT_EXIT, which matches stderr. dup2 therefore
    // moves the prompts from stdout onto stderr, and the freopen of stdin touches only the child.
    dup2(2, 1);
    if (!std::freopen("answers", "r", stdin)) std::exit(8);
    std::string name;
    std::string directory;
    bool asked = false;
    GetExperimentName("AVERYLONGPROGRAMNAMEINDEED", {}, name, directory, asked);
    std::fprintf(stderr, "[%s %d]\n", name.c_str(), asked ? 1 : 0);
    std::exit(0);
  };
  // The prompt shows the program name cut to its first 20 characters. The regex wants it exactly
  // three times, once for each answer line read, and then the reported name with asked set.
  EXPECT_EXIT(askName(), ::testing::ExitedWithCode(0),
      "^( Enter the experiment name for AVERYLONGPROGRAMNAME >){3}\\[QUARTZ.EXP 1\\]\n$");
}

TEST_F(ExperimentOpenTest, ReadOnlyOpenWithListingAppended) {
  writeBytes("QUARTZ.EXP", recordBytes(kGoodFile));
  // The file is made read-only, yet a READ open still reads it; only a write through WRITEXP
  // stops, with status 2.
  chmod("QUARTZ.EXP", 0444);
  // There are two runs so that the first creates QUARTZ.LST and the second appends to it rather
  // than overwriting it.
  for (int run = 1; run <= 2; ++run) {
    OpenExperiment experiment = proposals();
    STRTRN("BONDAG", "READ", "LIST", {"quartz.exp"}, experiment);
    EXPECT_EQ(experiment.name, "QUARTZ");
    EXPECT_EQ(experiment.fileName, "QUARTZ.EXP");
    EXPECT_FALSE(experiment.asked);
    EXPECT_EQ(experiment.expUnit, 11);
    EXPECT_EQ(experiment.listUnit, 20);
    EXPECT_EQ(experiment.termUnit, 6);
    std::string value;
    ASSERT_EQ(expStore().read(experiment.expUnit, "      DESCR ", value), 0);
    EXPECT_EQ(value.substr(0, 26), "Quartz at room temperature");
    // WRITEXP exits, so it runs in an EXPECT_EXIT child process and the test goes on after it.
    EXPECT_EXIT(WRITEXP(experiment.expUnit, "      DESCR ", "changed"), ::testing::ExitedWithCode(2),
                "open read-only");
    unitTable().writeLine(experiment.listUnit, " run " + std::to_string(run));
    expStore().close(experiment.expUnit);
    unitTable().close(experiment.listUnit);
  }
  EXPECT_EQ(fileBytes("QUARTZ.LST"), " run 1\n run 2\n") << "created, then appended";
  // The bytes are unchanged after both runs, so opening never rewrites the file.
  EXPECT_EQ(fileBytes("QUARTZ.EXP"), recordBytes(kGoodFile));
}

// With blanks in place of "LIST", the listing goes to unit 6 and no .LST file is made.
TEST_F(ExperimentOpenTest, ListingGoesToTheTerminalWithoutLIST) {
  writeBytes("QUARTZ.EXP", recordBytes(kGoodFile));
  OpenExperiment experiment = proposals();
  STRTRN("RFLSUM", "READ", "    ", {"QUARTZ"}, experiment);
  EXPECT_EQ(experiment.listUnit, 6);
  EXPECT_FALSE(std::filesystem::exists("QUARTZ.LST"));
}

// A name answered at the prompt lists on the screen even with "LIST". The child folds the three
// checks into exit code 0 or 9, because a failed EXPECT inside the child would not reach the test.
TEST_F(ExperimentOpenTest, AskedNameListsOnTheScreen) {
  writeBytes("QUARTZ.EXP", recordBytes(kGoodFile));
  writeBytes("answers", "quartz\n");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        if (!std::freopen("answers", "r", stdin)) std::exit(8);
        OpenExperiment experiment = proposals();
        STRTRN("BONDAG", "READ", "LIST", {}, experiment);
        std::exit(experiment.listUnit == 6 && experiment.asked && experiment.name == "QUARTZ" ? 0 : 9);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists("QUARTZ.LST"));
}

// Version 5 is older than the current version 6. The open warns on stdout and then returns, and it
// leaves the file's bytes as they were.
TEST_F(ExperimentOpenTest, OldVersionWarnsAndIsReadAsItIs) {
  RecordList records = kGoodFile;
  records[0].second = "    5";
  writeBytes("OLD.EXP", recordBytes(records));
  OpenExperiment experiment = proposals();
  ::testing::internal::CaptureStdout();
  STRTRN("BONDAG", "READ", "LIST", {"old"}, experiment);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " **** WARNING *****   This is an old EXP file\n"
            "  It is version   5 and current files are version   6\n"
            " Use SETUPR to convert it.\n");
  EXPECT_EQ(fileBytes("OLD.EXP"), recordBytes(records));
}

// later has version 7, newer than the current version. incomplete keeps only the first two
// records, so the closing record is missing.
TEST_F(ExperimentOpenTest, RunsThatStop) {
  RecordList later = kGoodFile;
  later[0].second = "    7";
  const RecordList incomplete(kGoodFile.begin(), kGoodFile.begin() + 2);
  std::string lineFeedOnly, bareRecords, editedLines;
  for (const auto& [key, value] : kGoodFile) {
    // Each physical record is 82 bytes, 80 columns followed by CR LF. Taking the first 80 builds
    // three text layouts: lines ending in LF only, no line ends at all, and lines with trailing
    // blanks trimmed that end in CR LF.
    const std::string text = physicalRecord(key, value).substr(0, 80);
    lineFeedOnly += text + "\n";
    bareRecords += text;
    editedLines += std::string(trimRight(text)) + "\r\n";
  }
  const std::string remedy = " An experiment file saved as text is reformatted by: expmaint repair X\n";
  // A file cut short inside its last record keeps the store's report: no
  // reformatting brings back what is lost.
  const std::string cutShort = recordBytes(kGoodFile).substr(0, 2 * 82 + 40);
  // The empty and text layouts exit with status 1, a message and the repair hint. cutShort is
  // 2*82+40 = 204 bytes, two whole records and 40 bytes of a third, and the store reports it as an
  // I/O error with status 2.
  const struct {
    const char* program;
    std::string bytes;
    std::string expected;
    int status;
  } layouts[] = {
      {"RFLSUM", "", "^ ERROR - File X.EXP is empty: it holds no experiment records\n"
                     "STOP  Run terminated in STRTRN statement executed\n$", 1},
      {"RFLSUM", lineFeedOnly,
       "^ ERROR - File X.EXP does not hold 82-byte records ending in CR LF:\n"
       "         its lines end in LF alone, not in CR LF.\n" + remedy + "STOP  Run terminated in STRTRN", 1},
      {"BONDAG", bareRecords,
       "^ ERROR - File X.EXP does not hold 82-byte records ending in CR LF:\n"
       "         it holds no line ends \\(80-column records without CR LF\\?\\).\n" + remedy, 1},
      {"BONDAG", editedLines,
       "^ ERROR - File X.EXP does not hold 82-byte records ending in CR LF:\n"
       "         its lines end in CR LF but are not all 80 columns long.\n" + remedy, 1},
      {"BONDAG", cutShort, "^Input/output error .*X.EXP.*not a whole number of 82-byte records", 2},
  };
  for (const auto& c : layouts) {
    writeBytes("X.EXP", c.bytes);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          OpenExperiment experiment = proposals();
          STRTRN(c.program, "READ", "LIST", {"x"}, experiment);
        },
        ::testing::ExitedWithCode(c.status), c.expected)
        << c.expected;
  }
  // A directory in the file's place is not read by the check (a stream read of
  // it would throw): the store reports it as before.
  std::filesystem::remove("X.EXP");
  // A directory stands where the file should be, to check that the layout check leaves it to the
  // store.
  std::filesystem::create_directory("X.EXP");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        OpenExperiment experiment = proposals();
        STRTRN("RFLSUM", "READ", "LIST", {"x"}, experiment);
      },
      ::testing::ExitedWithCode(2), "^Input/output error .*X.EXP");
  std::filesystem::remove("X.EXP");
  // Every case here stops with status 1. A missing file in READ mode reports FORTRAN error 2 on
  // unit 11, the proposed experiment unit, while NOTNEEDED mode gives the not-accessible message.
  const struct {
    const char* program;
    const char* mode;
    RecordList records;  // none: no file
    const char* expected;
  } stops[] = {
      {"BONDAG", "READ", {},
       "^ ERROR - File X.EXP does not exist - check your directory\n FORTRAN error number   2 on unit 11\n$"},
      {"BONDAG", "NOTNEEDED", {}, "^ ERROR - File X.EXP is in error or else not accessible\n"},
      {"BONDAG", "READ", incomplete,
       "^ \\*\\*\\* ERROR - Experiment file is incomplete \\*\\*\\*\nSTOP  Run terminated in STRTRN statement executed\n$"},
      {"BONDAG", "READ", later,
       "^ \\*\\*\\*\\*\\*\\*\a  This file is from a later version of TELK than this one.\n"
       " \a It cannot be processed with this version of TELK.\nSTOP Program terminated in OPNEXP statement executed\n$"},
  };
  for (const auto& c : stops) {
    // The file is removed first so that a case with no records runs with no file at all.
    std::filesystem::remove("X.EXP");
    if (!c.records.empty()) writeBytes("X.EXP", recordBytes(c.records));
    EXPECT_EXIT(
        {
          dup2(2, 1);
          OpenExperiment experiment = proposals();
          STRTRN(c.program, c.mode, "LIST", {"x"}, experiment);
        },
        ::testing::ExitedWithCode(1), c.expected)
        << c.mode;
  }
  // The steps that change the file belong to the experiment-writing library:
  // without it, a writing mode or the editor's repair is a broken contract.
  writeBytes("X.EXP", recordBytes(kGoodFile));
  // These program and mode pairs exit with status 3 naming the missing library, even though a good
  // file is present.
  for (const auto& [program, mode] : {std::pair{"EXPMAINT", "SHARED"}, {"EXPMAINT", "NEW"}, {"SETUPR", "READ"}})
    EXPECT_EXIT(
        {
          OpenExperiment experiment = proposals();
          STRTRN(program, mode, "", {"x"}, experiment);
        },
        ::testing::ExitedWithCode(3), "needs the experiment-writing library")
        << program << " " << mode;
}

}  // namespace
