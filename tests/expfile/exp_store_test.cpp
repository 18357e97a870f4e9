// The record store: reads by key and prefix, walks, deletes, writes, the
// bytes it leaves on disk, its stops, and a model check against the original
// linear-scan algorithm on files full of duplicate and near-duplicate keys.
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "exp_test_files.hpp"
#include "expfile/exp_store.hpp"
#include "terminal/fortran_format.hpp"  // trimRight
#include "terminal/run_stop.hpp"

namespace {

constexpr int kUnit = 21;
// A value is 68 characters; this is what the model returns for a missed read or for next at the
// end.
const std::string kBlank68(68, ' ');

// Requires text.size() <= n, since the padding length is n - text.size().
std::string pad(const std::string& text, std::size_t n) { return text + std::string(n - text.size(), ' '); }

class ExpStoreTest : public ScratchDirTest {};

// Six records with VERSION first and the ZZZZZZZZZZZZ record last; two keys share the prefix
// "CRS1ATOM".
const RecordList kSmallFile = {
    {"     VERSION", "    6"},
    {"CRS1  CELL  ", "   5.43100   5.43100   5.43100"},
    {"CRS1ATOM   1", "SI    0.125 0.125 0.125"},
    {"CRS1ATOM   2", "O     0.000 0.000 0.000"},
    {"HST  1  HNAM", "  powder pattern"},
    {"ZZZZZZZZZZZZ", "  Last EXP file record"},
};

TEST_F(ExpStoreTest, ReadsByExactKeyAndByPrefix) {
  openRecords(kUnit, "A.EXP", kSmallFile);
  std::string value;
  EXPECT_EQ(expStore().read(kUnit, "CRS1  CELL  ", value), 0);
  // An exact 12-character key returns the whole 68-character value, padded with blanks.
  EXPECT_EQ(value, pad("   5.43100   5.43100   5.43100", 68));
  // A 4-character prefix: the first 8 characters are the rest of the first
  // matching key in key order (a blank sorts before letters), then the first
  // 60 of its value.
  value.clear();
  EXPECT_EQ(expStore().read(kUnit, "CRS1", value), 0);
  EXPECT_EQ(value, "  CELL  " + std::string("   5.43100   5.43100   5.43100").append(30, ' '));
  EXPECT_EQ(expStore().read(kUnit, "CRS1A", value), 0);
  // With a 5-character prefix the result is the 7 remaining key characters "TOM   1" followed by
  // the first 61 value characters, 68 in all.
  EXPECT_EQ(value, "TOM   1" + pad("SI    0.125 0.125 0.125", 61));
  // The caller's buffer length cuts or pads.
  value.assign(5, '?');
  EXPECT_EQ(expStore().read(kUnit, "     VERSION", value), 0);
  EXPECT_EQ(value, "    6");
  // Not found: status 1 and a blank value of the buffer's length.
  value.assign(10, '?');
  EXPECT_EQ(expStore().read(kUnit, "CRS2", value), 1);
  EXPECT_EQ(value, std::string(10, ' '));
  value.clear();
  EXPECT_EQ(expStore().read(kUnit, "CRS1  CELL", value), 0) << "an 10-character prefix of an existing key";
  // A full 12-character key that differs in one character is not found, even though its first 10
  // characters match.
  EXPECT_EQ(expStore().read(kUnit, "CRS1  CELLX ", value), 1);
}

TEST_F(ExpStoreTest, NextWalksInKeyOrderFromAKeyedRead) {
  // Physically out of order; the walk follows the keys.
  openRecords(kUnit, "A.EXP", {{"B           ", "b"}, {"A           ", "a"}, {"D           ", "d"},
                                {"C           ", "c"}});
  std::string key, value;
  // The keyed read places the cursor on "A", so the walk starts at the key after it.
  ASSERT_EQ(expStore().read(kUnit, "A", value), 0);
  std::string walked;
  while (expStore().next(kUnit, key, value) == 0) walked += key.substr(0, 1) + value.substr(0, 1);
  EXPECT_EQ(walked, "BbCcDd");
  // At the end, next returns status 1 with a blank 12-character key.
  EXPECT_EQ(key, std::string(12, ' '));
  EXPECT_EQ(expStore().next(kUnit, key, value), 1) << "stays at the end";
  // After a failed read the cursor is at the end too.
  ASSERT_EQ(expStore().read(kUnit, "B", value), 0);
  ASSERT_EQ(expStore().read(kUnit, "X", value), 1);
  EXPECT_EQ(expStore().next(kUnit, key, value), 1);
}

TEST_F(ExpStoreTest, RemovedRecordIsGoneAndItsBytesAreTildes) {
  openRecords(kUnit, "A.EXP", kSmallFile);
  std::string value;
  EXPECT_EQ(expStore().remove(kUnit, "CRS1ATOM   1"), 0);
  // Removal through the read call with the value "DELETE", by prefix.
  value = "DELETE";
  EXPECT_EQ(expStore().read(kUnit, "HST  1", value), 0);
  value = "DELETE";
  EXPECT_EQ(expStore().read(kUnit, "HST  1", value), 1) << "nothing left to delete";
  EXPECT_EQ(expStore().read(kUnit, "CRS1ATOM   1", value), 1);
  EXPECT_EQ(expStore().read(kUnit, "HST", value), 1);
  std::string key, walked;
  ASSERT_EQ(expStore().read(kUnit, "     VERSION", value), 0);
  while (expStore().next(kUnit, key, value) == 0) walked += key + "|";
  EXPECT_EQ(walked, "CRS1  CELL  |CRS1ATOM   2|ZZZZZZZZZZZZ|");

  // Removed records stay in place as "~" keys with blank values, so the file keeps its length and
  // the other records keep their record numbers.
  RecordList expected = kSmallFile;
  expected[2] = {"~~~~~~~~~~~~", ""};
  expected[4] = {"~~~~~~~~~~~~", ""};
  EXPECT_EQ(fileBytes("A.EXP"), recordBytes(expected));
}

// A key with a byte above "~" sorts after the deleted key "~~~~~~~~~~~~".
// When such a key is removed and a slightly lower one written, the removed
// entry stays below the new one in the order although its key sorts above
// it: the index must stop relying on binary search, or the new key is lost.
TEST_F(ExpStoreTest, KeyAboveTildeWrittenAfterARemovedHigherKeyIsFound) {
  openRecords(kUnit, "A.EXP", kSmallFile);
  // The byte 0x7f sorts above '~', so both keys sort after the deleted key.
  const std::string higher = "\x7f" "HIGHKEY   B", lower = "\x7f" "HIGHKEY   A";
  WRITEXP(kUnit, higher, "b");
  ASSERT_EQ(expStore().remove(kUnit, higher), 0);
  WRITEXP(kUnit, lower, "a");
  std::string value;
  EXPECT_EQ(expStore().read(kUnit, lower, value), 0);
  EXPECT_EQ(trimRight(value), "a");
  EXPECT_EQ(expStore().read(kUnit, higher, value), 1);
  // Every original record must still be readable, so the index stays intact around the removed
  // entry.
  for (const auto& [key, expected] : kSmallFile) {
    EXPECT_EQ(expStore().read(kUnit, key, value), 0) << key;
    EXPECT_EQ(trimRight(value), expected) << key;
  }
}

TEST_F(ExpStoreTest, WritesReplaceInPlaceAndAppendAfterTheLastRecord) {
  // Deleted and blank-keyed records in the middle: on re-open they are not
  // reused; a new record goes after the last physical record.
  RecordList records = {{"A           ", "1"}, {"~~~~~~~~~~~~", ""}, {"            ", "blank key"},
                        {"C           ", "3"}};
  openRecords(kUnit, "A.EXP", records);
  std::string value;
  // A blank-keyed record cannot be read back, just like a deleted one.
  EXPECT_EQ(expStore().read(kUnit, "            ", value), 1) << "a blank key counts as deleted";
  // A short key is padded to 12 characters with blanks, as the expected record "B           "
  // shows.
  WRITEXP(kUnit, "B", "new");
  // The value is 73 characters, but after its trailing blanks and NUL bytes are dropped only
  // "three" is left, so the 68-character limit is not reached and the record is replaced in place.
  WRITEXP(kUnit, "C           ", std::string("three") + std::string(63, ' ') + std::string("   \0\0", 5));
  // Four records are read and one is appended, so "B" is record 5.
  EXPECT_EQ(expStore().lastRecordNumber(kUnit), 5);
  expStore().close(kUnit);
  // The file is reopened through the unit table alone; the next store call must index it again
  // from the disk bytes.
  ASSERT_EQ(unitTable().open(kUnit, "A.EXP", "r+b"), 0);
  WRITEXP(kUnit, "AA", "after re-open");
  records[3] = {"C           ", "three"};
  records.push_back({"B           ", "new"});
  records.push_back({"AA          ", "after re-open"});
  EXPECT_EQ(fileBytes("A.EXP"), recordBytes(records));
  std::string key;
  ASSERT_EQ(expStore().read(kUnit, "A           ", value), 0);
  std::string walked;
  while (expStore().next(kUnit, key, value) == 0) walked += std::string(trimRight(key)) + "=" + std::string(trimRight(value)) + " ";
  // The walk skips the deleted and blank-keyed records and follows key order, not file order.
  EXPECT_EQ(walked, "AA=after re-open B=new C=three ");
}

TEST_F(ExpStoreTest, EmptyFileGetsRecordOneAndValuesAreNeverStale) {
  openRecords(kUnit, "A.EXP", {});
  std::string key, value;
  EXPECT_EQ(expStore().next(kUnit, key, value), 1);
  EXPECT_EQ(expStore().entryCount(kUnit), 0);
  WRITEXP(kUnit, "K", "first");
  // In an empty file the first write becomes record one, and the file then holds exactly that one
  // physical record.
  EXPECT_EQ(fileBytes("A.EXP"), physicalRecord("K", "first"));
  ASSERT_EQ(expStore().read(kUnit, "K           ", value), 0);
  WRITEXP(kUnit, "K", "second");
  value.clear();
  ASSERT_EQ(expStore().read(kUnit, "K           ", value), 0);
  EXPECT_EQ(value, pad("second", 68));
}

TEST_F(ExpStoreTest, ValueLengthLimit) {
  openRecords(kUnit, "A.EXP", {});
  // 68 characters plus four trailing blanks count as 68, so the write succeeds and the blanks are
  // not stored.
  WRITEXP(kUnit, "K", std::string(68, 'x') + "    ");  // trailing blanks do not count
  EXPECT_EQ(fileBytes("A.EXP"), physicalRecord("K", std::string(68, 'x')));
  // In the death-test child, standard output is sent to standard error so that EXPECT_EXIT can
  // match the report.
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the report goes to standard output
        WRITEXP(kUnit, "K", std::string(69, 'y'));
      },
      ::testing::ExitedWithCode(1),
      " \\*\\*\\*\\*\\*  PROGRAMMER ERROR \\*\\*\\*\\*  String length greater than 68 characters\n\n"
      " The string length is  69\n KEYVAL : K           \n String : y+\n\n"
      "STOP \\*\\*\\*\\*\\* PROGRAMMER error detected in WRITEXP \\*\\*\\*\\*\\* statement executed");
}

// Each unit gets a store slot on first use; with 11 and 12 in use, the first read on 13 ends the
// run with status 1.
TEST_F(ExpStoreTest, ThirdStoreHaltsTheRun) {
  openRecords(11, "A.EXP", kSmallFile);
  openRecords(12, "B.EXP", kSmallFile);
  openRecords(13, "C.EXP", kSmallFile);
  std::string value;
  EXPECT_EQ(expStore().read(11, "     VERSION", value), 0);
  EXPECT_EQ(expStore().read(12, "     VERSION", value), 0);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        expStore().read(13, "     VERSION", value);
      },
      ::testing::ExitedWithCode(1),
      "No more ISAM style files can be opened\nSTOP Halt in STARTISAM statement executed");
  // Closing one frees its slot for the third file.
  expStore().close(11);
  EXPECT_EQ(expStore().read(13, "     VERSION", value), 0);
}

TEST_F(ExpStoreTest, MalformedFilesStopNamingTheFile) {
  // Six records of 82 bytes each (80 plus CR LF) make 492 bytes; the bad cases below are built
  // from these.
  const std::string good = recordBytes(kSmallFile);
  std::string noCarriageReturns = good;
  std::erase(noCarriageReturns, '\r');
  std::string lastWithoutLineEnd = good;
  lastWithoutLineEnd[good.size() - 2] = ' ';
  lastWithoutLineEnd[good.size() - 1] = ' ';
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {good.substr(0, good.size() - 1), "file size 491 is not a whole number of 82-byte records"},
      {noCarriageReturns, "file size 486 is not a whole number"},
      {noCarriageReturns + std::string(6, '\n'), "record 1 does not end in CR LF"},  // 492 bytes: a whole number
      {lastWithoutLineEnd, "record 6 does not end in CR LF"},
  };
  for (const auto& c : cases) {
    writeBytes("BAD.EXP", c.bytes);
    ASSERT_EQ(unitTable().open(kUnit, "BAD.EXP", "rb"), 0);
    std::string value;
    EXPECT_EXIT(expStore().read(kUnit, "     VERSION", value), ::testing::ExitedWithCode(2),
                std::string("unit = 21, file = 'BAD.EXP'.*") + c.message);
    unitTable().close(kUnit);
  }
}

TEST_F(ExpStoreTest, ReadOnlyFileIsReadAndNeverChanged) {
  writeBytes("RO.EXP", recordBytes(kSmallFile));
  // The file is made read-only on disk and opened with "rb"; reads work, while a write or a remove
  // ends the run with status 2 and leaves the bytes unchanged.
  chmod("RO.EXP", 0444);
  ASSERT_EQ(unitTable().open(kUnit, "RO.EXP", "rb"), 0);
  std::string value;
  EXPECT_EQ(expStore().read(kUnit, "CRS1  CELL  ", value), 0);
  EXPECT_EXIT(WRITEXP(kUnit, "NEW", "x"), ::testing::ExitedWithCode(2), "RO.EXP.*open read-only");
  EXPECT_EXIT(expStore().remove(kUnit, "CRS1"), ::testing::ExitedWithCode(2), "RO.EXP.*open read-only");
  EXPECT_EQ(fileBytes("RO.EXP"), recordBytes(kSmallFile));
}

// readMandatory returns the value like read, but ends the run with status 1 when the key is
// missing.
TEST_F(ExpStoreTest, ReadMandatoryStopsOnAMissingRecord) {
  openRecords(kUnit, "A.EXP", kSmallFile);
  std::string value;
  expStore().readMandatory(kUnit, "CRS1  CELL  ", value);
  EXPECT_EQ(value.substr(0, 10), "   5.43100");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        expStore().readMandatory(kUnit, "CRS1  SG SYM", value);
      },
      ::testing::ExitedWithCode(1), "^ ISAM record with KEY = \"CRS1  SG SYM\" has problems.\n$");
}

TEST_F(ExpStoreTest, CloseWithDeleteRemovesTheFile) {
  openRecords(kUnit, "A.EXP", kSmallFile);
  std::string value;
  EXPECT_EQ(expStore().read(kUnit, "ZZZZZZZZZZZZ", value), 0);
  // Closing with "DELETE" both releases the unit and removes the file from disk.
  expStore().close(kUnit, "DELETE");
  EXPECT_FALSE(expStore().isOpen(kUnit));
  EXPECT_FALSE(std::filesystem::exists("A.EXP"));
}

// The store as first written: Shell sort of the whole index, lookups by a
// linear scan, removed keys overwritten by "~" in the index, inserts moving
// entries up from the end. Records live in memory.
class LinearModel {
 public:
  explicit LinearModel(const RecordList& records) {
    // Each record is kept as its 80 bytes without the line end; the index key is its first 12
    // characters.
    for (const auto& [key, value] : records) records_.push_back(physicalRecord(key, value).substr(0, 80));
    for (const std::string& record : records_) {
      std::string key = record.substr(0, 12);
      // A blank key is indexed as the deleted key, so it sorts and behaves like a removed record.
      keys_.push_back(key == std::string(12, ' ') ? std::string(kDeletedKey) : key);
    }
    const long n = static_cast<long>(keys_.size());
    for (long i = 1; i <= n; ++i) order_.push_back(static_cast<int>(i));
    auto keyAt = [&](long p) -> const std::string& { return keys_[order_[p - 1] - 1]; };
    // Shell sort over 1-based positions. For n = 120 the gaps are 31, 7 and 1. For n = 60 they are
    // 15, then 7, 3 and 1, because the divisor drops to 4 once the gap is 15. Every sequence ends
    // with a gap-1 pass, so the order ends fully sorted.
    long gap = n, divisor = 8;
    for (;;) {
      if (gap == 15) divisor = 4;
      if (gap <= 1) break;
      gap = 2 * (gap / divisor) + 1;
      for (long j = 1; j <= n - gap; ++j)
        for (long k = j; k >= 1 && keyAt(k) > keyAt(k + gap); k -= gap) std::swap(order_[k - 1], order_[k + gap - 1]);
    }
    // With keys drawn from this test's alphabet, deleted keys sort last, so trailing ones are cut
    // off and count_ covers only the rest.
    count_ = static_cast<int>(n);
    while (count_ > 0 && keys_[order_[count_ - 1] - 1] == kDeletedKey) --count_;
    order_.resize(count_);
  }
  // A linear scan for the first position whose key starts with the prefix. The cursor is left on
  // that position, or at count_ on a miss, which gives the end-of-walk behaviour after a failed
  // read.
  int lookup(const std::string& prefix) {
    for (cursor_ = 1; cursor_ <= count_; ++cursor_)
      if (keys_[order_[cursor_ - 1] - 1].compare(0, prefix.size(), prefix) == 0) return cursor_;
    cursor_ = count_;
    return 0;
  }
  int read(const std::string& key, std::string& value) {
    const int p = lookup(key);
    // The value starts just after the prefix: a 4-character prefix gives the 8 remaining key
    // characters and then 60 value characters.
    value = p ? records_[order_[p - 1] - 1].substr(key.size(), 68) : kBlank68;
    return p ? 0 : 1;
  }
  // Steps past deleted entries still in the order; once the end is reached, the cursor stays at
  // count_ and a blank key and value are returned.
  int next(std::string& key, std::string& value) {
    if (cursor_ < count_) {
      ++cursor_;
      while (cursor_ <= count_ && keys_[order_[cursor_ - 1] - 1] == kDeletedKey) ++cursor_;
      if (cursor_ <= count_) {
        key = records_[order_[cursor_ - 1] - 1].substr(0, 12);
        value = records_[order_[cursor_ - 1] - 1].substr(12);
        return 0;
      }
    }
    cursor_ = count_;
    key = std::string(12, ' ');
    value = kBlank68;
    return 1;
  }
  // Removal marks the matched entry's key and record as deleted but leaves its place in order_, so
  // later scans and walks must skip it.
  int remove(const std::string& key) {
    const int p = lookup(key);
    if (!p) return 1;
    const int entry = order_[lookup(records_[order_[p - 1] - 1].substr(0, 12)) - 1];
    keys_[entry - 1] = kDeletedKey;
    records_[entry - 1] = physicalRecord(kDeletedKey, "").substr(0, 80);
    return 0;
  }
  // A key that is found is overwritten in place. Otherwise a record is appended, and the entries
  // with greater keys are moved up one place from the end to make room in order_.
  void write(const std::string& key, const std::string& value) {
    int entry;
    if (const int p = lookup(key)) {
      entry = order_[p - 1];
    } else {
      records_.emplace_back();
      keys_.push_back(key);
      entry = static_cast<int>(records_.size());
      ++count_;
      order_.push_back(0);
      int j = count_;
      while (j > 1 && keys_[order_[j - 2] - 1] > key) {
        order_[j - 1] = order_[j - 2];
        --j;
      }
      order_[j - 1] = entry;
    }
    records_[entry - 1] = physicalRecord(key, value).substr(0, 80);
  }
  // The file image is every record in physical order, each followed by CR LF.
  std::string bytes() const {
    std::string all;
    for (const std::string& record : records_) all += record + "\r\n";
    return all;
  }

 private:
  // records_ and keys_ are indexed by record number minus one; order_ holds 1-based record numbers
  // in key order, of which the first count_ are live; cursor_ is a 1-based position in order_.
  std::vector<std::string> records_, keys_;
  std::vector<int> order_;
  int count_ = 0, cursor_ = 0;
};

// Keys from a tiny alphabet give many duplicates and shared prefixes.
std::string randomKey(std::mt19937& random, bool allowSpecial) {
  static const std::string letters = "AB 1";
  std::string key(12, ' ');
  // Positions 0, 4 and 8 come from "AB 1" and position 2 from "HC", so keys collide often and
  // share prefixes of every length.
  for (int i = 0; i < 12; i += 4) key[i] = letters[random() % letters.size()];
  key[2] = "HC"[random() % 2];
  if (allowSpecial && random() % 12 == 0) return random() % 2 ? std::string(12, ' ') : std::string(kDeletedKey);
  return key;
}

TEST_F(ExpStoreTest, MatchesTheLinearScanStoreOperationForOperation) {
  // A fixed seed makes every round replay the same operations.
  std::mt19937 random(20261211);
  for (int round = 0; round < 60; ++round) {
    RecordList records;
    // The first ten rounds use files of 0 to 4 records, the rest up to 119.
    const int size = static_cast<int>(random() % (round < 10 ? 5 : 120));
    for (int i = 0; i < size; ++i) records.push_back({randomKey(random, true), "record " + std::to_string(i + 1)});
    openRecords(kUnit, "M.EXP", records);
    LinearModel model(records);
    for (int step = 0; step < 200; ++step) {
      std::string key = randomKey(random, false);
      key.resize(1 + random() % 12);  // prefixes of every length
      std::string value, modelValue, nextKey, modelKey;
      // Operations 0 to 3 read, 4 to 6 walk, 7 removes, and 8 to 9 write. All-blank keys are never
      // written, and written keys are padded to 12 characters.
      const int operation = static_cast<int>(random() % 10);
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " op " +
                   std::to_string(operation) + " key '" + key + "'");
      if (operation < 4) {
        ASSERT_EQ(expStore().read(kUnit, key, value), model.read(key, modelValue));
        ASSERT_EQ(value, modelValue);
      } else if (operation < 7) {
        ASSERT_EQ(expStore().next(kUnit, nextKey, value), model.next(modelKey, modelValue));
        ASSERT_EQ(nextKey + value, modelKey + modelValue);
      } else if (operation < 8) {
        ASSERT_EQ(expStore().remove(kUnit, key), model.remove(key));
      } else if (!trimRight(key).empty()) {
        key.resize(12, ' ');
        const std::string text = "written at step " + std::to_string(step);
        WRITEXP(kUnit, key, text);
        model.write(key, text);
      }
    }
    // After 200 operations the bytes on disk must match the model's records exactly, including
    // where deleted and appended records ended up.
    ASSERT_EQ(fileBytes("M.EXP"), model.bytes()) << "round " << round;
    expStore().close(kUnit);
  }
}

}  // namespace
