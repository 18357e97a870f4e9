// STRTRN beyond the read-only path: creating an experiment, reopening an old
// one for writing (upgraded), the compacting copy with numbered backups, the
// repair offer and the least-squares data check.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "expfile/experiment_open.hpp"
#include "expwrite_test_files.hpp"
#include "expwrite/experiment_files.hpp"  // nextBackupFileName, replaceKeepingBackup
#include "expwrite/experiment_modes.hpp"  // experimentUpkeep
#include "expwrite/experiment_reformat.hpp"
#include "terminal/listing.hpp"  // BuildDate

namespace {

class ExperimentModesTest : public FixtureInstallationTest {
 protected:
  // Runs STRTRN for the experiment X in a child process that reads the answers
  // from standard input and writes its standard output to the file "out";
  // the child exits with status 0 when STRTRN returns. Checks the exit status
  // and the stop text (standard error) and returns the standard output.
  std::string strtrnInChild(const char* program, const char* mode, const std::string& answers, int exitStatus,
                            const char* stopPattern) {
    writeBytes("answers", answers);
    EXPECT_EXIT(
        {
          if (!std::freopen("answers", "r", stdin) || !std::freopen("out", "w", stdout)) std::exit(8);
          OpenExperiment experiment;
          experiment.expUnit = 11;
          STRTRN(program, mode, "", {"x"}, experiment, &experimentUpkeep());
          std::exit(0);
        },
        ::testing::ExitedWithCode(exitStatus), stopPattern);
    const std::string out = fileBytes("out");
    std::filesystem::remove("out");
    std::filesystem::remove("answers");
    return out;
  }

  // Runs STRTRN in this process, returning its standard output.
  std::string strtrn(const char* program, const char* mode, OpenExperiment& experiment) {
    experiment.expUnit = 11;
    ::testing::internal::CaptureStdout();
    STRTRN(program, mode, "", {"x"}, experiment, &experimentUpkeep());
    return ::testing::internal::GetCapturedStdout();
  }

  static std::vector<std::string> fileNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

const RecordList kCurrentFile = {{"     VERSION", "    6     Mon Jan  1 00:00:00 2001"},
                                 {"      DESCR ", "  quartz"},
                                 {"ZZZZZZZZZZZZ", "  Last EXP file record"}};

TEST_F(ExperimentModesTest, NewExperimentAnsweredNo) {
  const std::string out = strtrnInChild("EXPMAINT", "NEW", "n\n", 1, "^STOP Run terminated in STRTRN statement executed\n$");
  EXPECT_EQ(out, " Experiment - X.EXP - was not found in directory\n " + scratch_.path().string() +
                     "\n Do you wish to create it (Y/<N>)? >");
  EXPECT_TRUE(fileNames().empty());
}

TEST_F(ExperimentModesTest, NewExperimentAnsweredYes) {
  const std::string out = strtrnInChild("EXPMAINT", "NEW", "y\nQuartz at 20 K\n", 0, "");
  EXPECT_EQ(out, " Experiment - X.EXP - was not found in directory\n " + scratch_.path().string() +
                     "\n Do you wish to create it (Y/<N>)? >"
                     " The new experiment - X.EXP - has been created.\n"
                     "  Enter a title for this experiment\n   >");
  EXPECT_EQ(fileBytes("X.EXP"), recordBytes({{"     VERSION", "    6     " + BuildDate()},
                                             {"ZZZZZZZZZZZZ", "  Last EXP file record"},
                                             {"      DESCR ", "  Quartz at 20 K"}}));
}

// The run ends at the title question (no answer): the new file goes.
TEST_F(ExperimentModesTest, NewExperimentLeftUnfinishedIsRemoved) {
  const std::string out = strtrnInChild("EXPMAINT", "NEW", "y\n", 1, "");
  EXPECT_NE(out.find(" *** The new experiment X.EXP was not completed and is removed\n"), std::string::npos) << out;
  EXPECT_TRUE(fileNames().empty());
}

// An old file opened for writing is warned about (read-only open), upgraded,
// and reopened for writing; the version record holds only the version. Then
// the analysis programs open it without a warning.
TEST_F(ExperimentModesTest, OldFileOpenedForWritingIsUpgraded) {
  RecordList old = kCurrentFile;
  old[0].second = "    5     Mon Jan  1 00:00:00 2001";
  writeBytes("X.EXP", recordBytes(old));
  OpenExperiment experiment;
  EXPECT_EQ(strtrn("EXPMAINT", "SHARED", experiment),
            " **** WARNING *****   This is an old EXP file\n"
            "  It is version   5 and current files are version   6\n"
            " Use SETUPR to convert it.\n"
            "The EXP file was converted to version 6\n"
            " The version 5 file is kept as X.O01\n");
  EXPECT_EQ(experiment.expUnit, 11);
  WRITEXP(11, "      DESCR ", "  quartz, upgraded");  // open for writing
  expStore().close(11);
  EXPECT_EQ(fileBytes("X.EXP"), recordBytes({{"     VERSION", "    6"},
                                             {"      DESCR ", "  quartz, upgraded"},
                                             {"ZZZZZZZZZZZZ", "  Last EXP file record"}}));
  EXPECT_EQ(fileBytes("X.O01"), recordBytes(old));

  for (const char* program : {"BONDAG", "RFLSUM"}) {
    OpenExperiment reader;
    EXPECT_EQ(strtrn(program, "READ", reader), "") << program;
    expStore().close(reader.expUnit);
  }
}

// A file older than version 4 never had an end record: opened for writing it
// is upgraded (which adds it); read as it is, it counts as incomplete.
TEST_F(ExperimentModesTest, FileOlderThanTheEndRecord) {
  const RecordList old = {{"     VERSION", "    2"}, {"      DESCR ", "  quartz"}};
  writeBytes("X.EXP", recordBytes(old));
  strtrnInChild("BONDAG", "READ", "", 1, "^STOP  Run terminated in STRTRN statement executed\n$");
  OpenExperiment experiment;
  const std::string out = strtrn("EXPMAINT", "SHARED", experiment);
  EXPECT_NE(out.find("The EXP file was converted to version 6\n"), std::string::npos) << out;
  expStore().close(11);
  EXPECT_EQ(fileRecords("X.EXP"), padded({{"      DESCR ", "  quartz"},
                                          {"     VERSION", "    6"},
                                          {"ZZZZZZZZZZZZ", "  Last record in the file"}}));
}

TEST_F(ExperimentModesTest, LeastSquaresNeedsUsableData) {
  const struct {
    RecordList directory;
    bool accepted;
  } cases[] = {
      {{{" EXPR  NHST ", "    2"}, {" EXPR  HTYP1", "  PXCX SXCN "}}, false},
      {{{" EXPR  NHST ", "    2"}, {" EXPR  HTYP1", "  PXCX PNCD "}}, true},
      {{{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC  PXCX "}}, true},
      {{{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXCX PXC  "}}, false},  // only histogram 1 counts
      {{}, false},
  };
  for (const auto& c : cases) {
    RecordList records = kCurrentFile;
    records.insert(records.end(), c.directory.begin(), c.directory.end());
    writeBytes("X.EXP", recordBytes(records));
    const std::string out = strtrnInChild("LSQREF", "READ", "", c.accepted ? 0 : 1,
                                          c.accepted ? "" : "^STOP  Run terminated in STRTRN statement executed\n$");
    EXPECT_EQ(out, c.accepted ? "" : " *** ERROR - No data available for least squares\n");
  }
}

// The compacting copy: the version record first, then every live record in
// key order, those sorting below the description too; deleted records are not
// copied. The old file is the next backup.
TEST_F(ExperimentModesTest, CompactingCopyWithNumberedBackups) {
  const RecordList old = {
      {"      DESCR ", "  quartz"},
      {"CRS1  ABC   ", "   4.9130   4.9130   5.4050"},
      {"~~~~~~~~~~~~", ""},
      {"       ODD  ", "sorts below the description"},
      {"     VERSION", "    6     Mon Jan  1 00:00:00 2001"},
      {"            ", ""},  // a blank key: deleted
      {"CRS1  ABC   ", "   9.9999   9.9999   9.9999"},  // the same key again
      {" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"},
      {"ZZZZZZZZZZZZ", "  Last EXP file record"},
  };
  std::string value;
  writeBytes("X.EXP", recordBytes(old));
  ASSERT_EQ(unitTable().open(12, "X.EXP", "rb"), 0);
  expStore().read(12, "CRS1  ABC   ", value);  // the value every read of that key finds
  expStore().close(12);

  for (const char* existing : {"", "X.O01 X.O02"}) {
    for (const std::string name : {"X.O01", "X.O02"})
      if (std::string(existing).find(name) != std::string::npos) writeBytes(name, "older backup");
    writeBytes("X.EXP", recordBytes(old));
    const std::string backup = *existing ? "X.O03" : "X.O01";
    OpenExperiment experiment;
    EXPECT_EQ(strtrn("EXPMAINT", "COPY", experiment),
              " X.EXP compacted from     9 to     6 records\n The old file is kept as " + backup + "\n");
    EXPECT_EQ(experiment.expUnit, 11);
    WRITEXP(11, "      DESCR ", "  quartz, compacted");  // open for writing
    expStore().close(11);
    EXPECT_EQ(fileBytes("X.EXP"), recordBytes({{"     VERSION", "    6     Mon Jan  1 00:00:00 2001"},
                                               {"       ODD  ", "sorts below the description"},
                                               {"      DESCR ", "  quartz, compacted"},
                                               {" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"},
                                               {"CRS1  ABC   ", value},
                                               {"ZZZZZZZZZZZZ", "  Last EXP file record"}}));
    EXPECT_EQ(fileBytes(backup), recordBytes(old));
    EXPECT_FALSE(std::filesystem::exists("X.NEW"));
  }
}

// Random files over the whole key alphabet (blank to "~"), with deleted
// records among them: the compacted file holds exactly the live records, the
// version record first and the rest in key order.
TEST_F(ExperimentModesTest, CompactingCopyKeepsEveryLiveRecord) {
  std::mt19937 random(20261213);
  const auto randomKey = [&random] {
    std::string key(12, ' ');
    // Many keys open with blanks, as the directory records do.
    const std::size_t blanks = random() % 3 == 0 ? random() % 12 : 0;
    for (std::size_t c = blanks; c < key.size(); ++c) key[c] = static_cast<char>(' ' + random() % 95);
    return key;
  };
  for (int file = 0; file < 100; ++file) {
    RecordList records = {{"     VERSION", "    6     Mon Jan  1 00:00:00 2001"}, {"ZZZZZZZZZZZZ", "  end"}};
    std::map<std::string, std::string> live;
    for (const auto& [key, value] : records) live[key] = padRight(value, kValueLength);
    for (int r = 0; r < 40; ++r) {
      std::string key = random() % 8 == 0 ? std::string(r % 2 ? "~~~~~~~~~~~~" : "            ") : randomKey();
      const std::string value = "record " + std::to_string(r);
      if (live.count(key)) continue;  // a key held twice is the copy test's case
      records.insert(records.begin() + static_cast<long>(random() % (records.size() + 1)), {key, value});
      if (!ExpKey::of(key).isDeleted()) live[key] = padRight(value, kValueLength);
    }
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
    writeBytes("X.EXP", recordBytes(records));
    OpenExperiment experiment;
    strtrn("EXPMAINT", "COPY", experiment);
    expStore().close(11);

    const std::string compacted = fileBytes("X.EXP");
    std::map<std::string, std::string> kept;
    std::vector<std::string> keys;
    for (std::size_t at = 0; at < compacted.size(); at += kPhysicalLength) {
      keys.push_back(compacted.substr(at, kKeyLength));
      kept[keys.back()] = compacted.substr(at + kKeyLength, kValueLength);
    }
    EXPECT_EQ(kept, live) << "file " << file;
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0], "     VERSION");
    EXPECT_TRUE(std::is_sorted(keys.begin() + 1, keys.end())) << "file " << file;
  }
}

// A file of an older version is upgraded and compacted in one replacement: a
// file without a version record (version 0) and one from before the end
// record (version 2) alike. One backup holds the file as it was.
TEST_F(ExperimentModesTest, CopyOfAnOldVersionIsUpgradedToo) {
  const std::string warning = " **** WARNING *****   This is an old EXP file\n";
  const struct {
    RecordList old;
    std::string output;
  } cases[] = {
      {{{"      DESCR ", "  quartz"}, {"~~~~~~~~~~~~", ""}, {"ZZZZZZZZZZZZ", "  Last EXP file record"}},
       warning + "  It is version   0 and current files are version   6\n Use SETUPR to convert it.\n"
                 "The EXP file was converted to version 6\n X.EXP compacted from     3 to     3 records\n"},
      {{{"     VERSION", "    2"}, {"~~~~~~~~~~~~", ""}, {"      DESCR ", "  quartz"}},
       warning + "  It is version   2 and current files are version   6\n Use SETUPR to convert it.\n"
                 "The EXP file was converted to version 6\n X.EXP compacted from     3 to     3 records\n"},
  };
  for (const auto& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
    writeBytes("X.EXP", recordBytes(c.old));
    OpenExperiment experiment;
    EXPECT_EQ(strtrn("EXPMAINT", "COPY", experiment), c.output + " The old file is kept as X.O01\n");
    expStore().close(11);
    EXPECT_EQ(fileBytes("X.EXP"), recordBytes({{"     VERSION", "    6"},
                                               {"      DESCR ", "  quartz"},
                                               {"ZZZZZZZZZZZZ", "  Last record in the file"}}));
    EXPECT_EQ(fileBytes("X.O01"), recordBytes(c.old));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"X.EXP", "X.O01"}));
  }
}

// The disk fills while the copy is written: the experiment stays as it was,
// no copy and no backup are left, and the run fails.
TEST_F(ExperimentModesTest, CompactingCopyOnAFullDisk) {
  writeBytes("X.EXP", recordBytes(kCurrentFile));
  std::filesystem::create_symlink("/dev/full", "X.NEW");
  const std::string out =
      strtrnInChild("EXPMAINT", "COPY", "", 1, "^STOP  Run terminated in STRTRN statement executed\n$");
  EXPECT_EQ(out,
            " *** ERROR - the compacted copy X.NEW cannot be written: No space left on device\n"
            " *** X.EXP is left as it was: the compacted copy was not completed\n");
  EXPECT_EQ(fileBytes("X.EXP"), recordBytes(kCurrentFile));
  EXPECT_EQ(fileNames(), std::vector<std::string>{"X.EXP"});
}

// The backup number after the highest existing one, gaps not reused; after
// FF there is none.
TEST_F(ExperimentModesTest, BackupNumbers) {
  const struct {
    const char* add;
    const char* next;  // "": none left
  } cases[] = {{"", "X.O01"}, {"X.O00", "X.O01"}, {"X.O09", "X.O0A"}, {"X.OFE", "X.OFF"}, {"X.OFF", ""}};
  for (const auto& c : cases) {
    if (*c.add) writeBytes(c.add, "");
    std::string next = "unset";
    EXPECT_EQ(nextBackupFileName("X", next), *c.next ? 0 : 1) << c.add;
    EXPECT_EQ(next, c.next) << c.add;
  }
  writeBytes("X.EXP", "old");
  writeBytes("X.NEW", "new");
  EXPECT_EQ(replaceKeepingBackup("X.EXP", "X.NEW", "X.O09").error, EEXIST);
  EXPECT_EQ(fileBytes("X.EXP"), "old");
  EXPECT_EQ(fileBytes("X.O09"), "");
  EXPECT_EQ(replaceKeepingBackup("X.EXP", "X.NEW", "X.O10").error, 0);
  EXPECT_EQ(fileBytes("X.EXP"), "new");
  EXPECT_EQ(fileBytes("X.O10"), "old");
}

// With the last backup number taken, compact and upgrade are refused before
// anything is written, naming the files.
TEST_F(ExperimentModesTest, NoBackupNumberLeft) {
  const struct {
    const char* mode;
    const char* version;
    const char* stop;
    const char* unchanged;
  } cases[] = {
      {"COPY", "    6", "^STOP  Run terminated in STRTRN", " *** X.EXP is left as it was: the compacted copy was not completed\n"},
      {"SHARED", "    5", "^STOP  Run terminated in OPNEXP",
       " *** X.EXP is left as it was (version 5): the upgrade did not finish\n"},
  };
  for (const auto& c : cases) {
    RecordList old = kCurrentFile;
    old[0].second = c.version;
    writeBytes("X.EXP", recordBytes(old));
    writeBytes("X.OFF", "the last backup");
    const std::string out = strtrnInChild("EXPMAINT", c.mode, "", 1, c.stop);
    EXPECT_NE(out.find(" *** ERROR - no backup number is left: X.OFF exists (backups run from X.O01 to X.OFF);"
                       " move the old backups away first\n" +
                       std::string(c.unchanged)),
              std::string::npos)
        << out;
    EXPECT_EQ(fileBytes("X.EXP"), recordBytes(old));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"X.EXP", "X.OFF"}));
  }
}

// The editor is offered a repair of a file without its end record.
TEST_F(ExperimentModesTest, RepairOfOldLayouts) {
  const std::string records = recordBytes(kCurrentFile);
  std::string fixed80, textLines;
  for (std::size_t r = 0; r < records.size(); r += kPhysicalLength) {
    fixed80 += records.substr(r, 80);
    textLines += std::string(trimRight(records.substr(r, 80))) + (r == 0 ? "\r\n" : "\n");
  }
  const std::string offer =
      " *** ERROR - Experiment file is incomplete ***\n Do you wish to try reformatting it (Y/<N>)? >";
  const struct {
    std::string bytes;
    const char* layout;
  } cases[] = {
      {fixed80, " File is apparently unix direct access format\n"},
      {textLines, " File is apparently sequential access format\n"},
  };
  for (const auto& c : cases) {
    writeBytes("X.EXP", c.bytes);
    const std::string out = strtrnInChild("SETUPR", "READ", "y\n", 0, "");
    EXPECT_EQ(out, offer + "\n File X.EXP Renamed to X.CRP\n\n" + c.layout +
                       " conversion to DOS direct access attempted\n Conversion complete\n");
    EXPECT_EQ(fileBytes("X.EXP"), records) << "identical texts in 82-byte records";
    EXPECT_EQ(fileBytes("X.CRP"), c.bytes);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"X.CRP", "X.EXP"}));
    std::filesystem::remove("X.CRP");
  }
}

// A repair that cannot help, or is declined, leaves the file as it was.
TEST_F(ExperimentModesTest, RepairsThatStop) {
  const std::string records = recordBytes(kCurrentFile);
  const std::string offer =
      " *** ERROR - Experiment file is incomplete ***\n Do you wish to try reformatting it (Y/<N>)? >";
  const std::string stillIncomplete = " *** ERROR - Experiment file is still incomplete ***\n";
  const struct {
    std::string bytes;
    const char* answer;
    bool oldOriginal;  // an X.CRP from an earlier repair is there
    const char* stop;
    std::string output;
  } cases[] = {
      {records.substr(0, 2 * kPhysicalLength), "n\n", false, "^STOP Run terminated in STRTRN statement executed\n$",
       offer},
      // 82-byte records cut short in the middle of the end record.
      {records.substr(0, 2 * kPhysicalLength + 20), "y\n", false, "^STOP  Run terminated in STRTRN",
       offer + " *** X.EXP holds 82-byte records but stops in the middle of one: it was cut short,\n"
               " *** and no reformatting restores what is lost. X.EXP is left as it was\n" +
           stillIncomplete},
      // A complete layout without the end record: converting changes nothing.
      {records.substr(0, 2 * kPhysicalLength), "y\n", false, "^STOP  Run terminated in STRTRN",
       offer + " File is apparently sequential access format\n conversion to DOS direct access attempted\n"
               " *** The converted records lack the end record too: X.EXP is left as it was\n" +
           stillIncomplete},
      {records.substr(0, 80), "y\n", true, "^STOP  Run terminated in STRTRN",
       offer + " *** ERROR - X.CRP exists already (an earlier original?): move it away first\n" + stillIncomplete},
  };
  for (const auto& c : cases) {
    writeBytes("X.EXP", c.bytes);
    if (c.oldOriginal) writeBytes("X.CRP", "earlier original");
    EXPECT_EQ(strtrnInChild("SETUPR", "READ", c.answer, 1, c.stop), c.output);
    EXPECT_EQ(fileBytes("X.EXP"), c.bytes);
    EXPECT_EQ(fileNames(), c.oldOriginal ? (std::vector<std::string>{"X.CRP", "X.EXP"})
                                         : std::vector<std::string>{"X.EXP"});
    if (c.oldOriginal) {
      EXPECT_EQ(fileBytes("X.CRP"), "earlier original");
    }
    std::filesystem::remove("X.CRP");
  }
}

// The converted records of the two old layouts and of a file cut short.
TEST(Reformat, LayoutsAndRecords) {
  const struct {
    std::string bytes;
    OldLayout layout;
    std::string records;
  } cases[] = {
      {std::string(80, 'a') + std::string(80, 'b'), OldLayout::fixedRecords,
       std::string(80, 'a') + "\r\n" + std::string(80, 'b') + "\r\n"},
      {"KEY1 short\r\nKEY2 " + std::string(90, 'x') + "\nlast line without end", OldLayout::textLines,
       padRight("KEY1 short", 80) + "\r\n" + "KEY2 " + std::string(75, 'x') + "\r\n" +
           padRight("last line without end", 80) + "\r\n"},
      // 160 bytes but with a line feed: text.
      {std::string(79, 'a') + "\n" + std::string(80, 'b'), OldLayout::textLines,
       padRight(std::string(79, 'a'), 80) + "\r\n" + std::string(80, 'b') + "\r\n"},
      {std::string(80, 'a') + "\r\n" + std::string(10, 'b'), OldLayout::cutShort, ""},
      // A text file of whole 80-column lines whose last line is short.
      {std::string(80, 'a') + "\r\n" + "end\n", OldLayout::textLines,
       std::string(80, 'a') + "\r\n" + padRight("end", 80) + "\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectLayout(c.bytes), c.layout) << c.bytes;
    if (c.layout != OldLayout::cutShort) {
      EXPECT_EQ(ReformattedRecords(c.bytes, c.layout), c.records) << c.bytes;
    }
  }
}

}  // namespace
