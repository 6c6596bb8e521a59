// The record --update keeps in an output folder: what it reads back, what it drops, and
// changes made side by side.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "files/update_record.h"
#include "test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Numbers the fields from n at different offsets, so that two of them swapped on the way through
// the file would not compare equal: Entry(name, 10) has width 18 and height 19. An odd n gives an
// empty group, and dataFile stays unset unless the caller fills it in.
RecordEntry Entry(const std::string& input, int n) {
  RecordEntry entry;
  entry.input = input;
  entry.inputFile = {dev_t(n), ino_t(n + 1), off_t(n + 2), {n + 3, n + 4}};
  // The last pair does not depend on n: a negative number and a nine-digit one have to come back
  // as written too.
  entry.outputFile = {dev_t(n + 5), ino_t(n + 6), off_t(n + 7), {-1, 999999999}};
  entry.recipe = "recipe " + std::to_string(n);
  entry.width = n + 8;
  entry.height = n + 9;
  entry.group = n % 2 ? "" : "group";
  return entry;
}

void ExpectSame(const RecordEntry& a, const RecordEntry& b) {
  EXPECT_EQ(a.input, b.input);
  EXPECT_TRUE(a.inputFile == b.inputFile);
  EXPECT_TRUE(a.outputFile == b.outputFile);
  EXPECT_EQ(a.dataFile.has_value(), b.dataFile.has_value());
  // A mismatch above does not end the function, so both must hold a value before they are
  // dereferenced.
  if (a.dataFile && b.dataFile) {
    EXPECT_TRUE(*a.dataFile == *b.dataFile);
  }
  EXPECT_EQ(a.recipe, b.recipe);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.group, b.group);
}

TEST(UpdateRecord, KeepsAnyNameAndDropsWhatIsNotAsWritten) {
  TempDir dir;
  const std::string odd = "two\nlines and spaces \xff.png";
  RecordEntry withData = Entry("b.png", 20);
  withData.dataFile = FileIdentity{1, 2, 3, {4, 5}};
  ASSERT_FALSE(ChangeRecord(dir.path(), [&](UpdateRecord& record) {
    record[odd] = Entry(odd, 10);
    // This key differs from the entry's own input, b.png, so the read below shows that both are
    // kept.
    record["sub/b.png"] = withData;
  }));
  UpdateRecord read = ReadRecord(dir.path());
  ASSERT_EQ(read.size(), 2u);
  ExpectSame(read.at(odd), Entry(odd, 10));
  ExpectSame(read.at("sub/b.png"), withData);

  const std::string path = (dir / kRecordName).string(), text = ReadBytes(path);
  // Skips the header's line and the first entry's. This counts on one line per entry, even with a
  // newline inside the odd name.
  const size_t second = text.find('\n', text.find('\n') + 1) + 1;  // the second entry's line
  // Here entries is how many are still read: damage to the second line leaves 1 of the 2, a
  // repeated line adds none, and a header that does not match leaves 0.
  struct Case {
    const char* what;
    std::string text;
    size_t entries;
  } cases[] = {
      {"a digit changed",
       text.substr(0, second + 40) + (text[second + 40] == '1' ? "2" : "1") + text.substr(second + 41), 1},
      {"the last line cut short", text.substr(0, text.size() - 1), 1},
      {"a line doubled", text + text.substr(second), 2},
      {"another header", "tessarow update record 2" + text.substr(text.find('\n')), 0},
      {"nothing", "", 0},
  };
  for (const Case& c : cases) {
    WriteBytes(path, c.text);
    EXPECT_EQ(ReadRecord(dir.path()).size(), c.entries) << c.what;
  }
}

// Each change is made under the folder's lock, reading what the others wrote: none is lost.
TEST(UpdateRecord, ChangesSideBySideAllArrive) {
  TempDir dir;
  constexpr int kWriters = 8, kEach = 12;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int n = 0; n < kEach; ++n) {
        // The name holds both writer and step, so no two changes share a key and 8 * 12 = 96
        // entries must remain; a lost change would leave fewer.
        const std::string name = std::to_string(w) + "-" + std::to_string(n) + ".png";
        EXPECT_FALSE(ChangeRecord(dir.path(), [&](UpdateRecord& record) { record[name] = Entry(name, n); }));
      }
    });
  for (std::thread& writer : writers) writer.join();
  const UpdateRecord record = ReadRecord(dir.path());
  EXPECT_EQ(record.size(), size_t(kWriters * kEach));
  ExpectSame(record.at("7-11.png"), Entry("7-11.png", 11));
}

}  // namespace
