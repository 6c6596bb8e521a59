// -u/--update: a run over a pack that keeps changing redoes exactly the sheets whose
// outputs are not up to date, and runs side by side over parts of the pack add up to one
// run. The built tessarow run in temporary folders, as a pipeline would run it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/update_record.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PatternSheet;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::Reordered;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;
using Names = std::set<std::string>;

// The outputs a run wrote, by their names inside "out", from its -v lines.
Names Written(const RunResult& run) {
  Names names;
  for (size_t at = run.err.find(" -> 'out/"); at != std::string::npos; at = run.err.find(" -> 'out/", at + 1)) {
    const size_t start = at + 9;
    names.insert(run.err.substr(start, run.err.find('\'', start) - start));
  }
  return names;
}

void MoveTime(const fs::path& file, int seconds) {
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(seconds));
}

// An input made a while before the run, as a pack's files are: one made in the run's own
// tick of the file system's clock is read again by the next run.
void WriteOldPng(const fs::path& file, const olc::Sprite& sheet) {
  WritePng(file, sheet);
  MoveTime(file, -60);
}

// A copy renamed over the file, its time set back: only the file itself is new.
void ReplaceByCopy(const fs::path& file) {
  const auto time = fs::last_write_time(file);
  fs::copy_file(file, file.string() + ".copy");
  fs::rename(file.string() + ".copy", file);
  fs::last_write_time(file, time);
}

// The input's size one more in the record's line of the output named `line_of`: a change
// whatever the line held, unlike a digit overwritten with one it may already be.
void GrowRecordedInputSize(const fs::path& record, const std::string& line_of) {
  std::string text = ReadBytes(record);
  std::string key;
  for (const char c : line_of) {
    static const char kDigits[] = "0123456789abcdef";
    key += kDigits[uint8_t(c) >> 4];
    key += kDigits[uint8_t(c) & 15];
  }
  // Fields: key, input's name, then the input's device, inode and size.
  size_t at = text.find("\n" + key + " ");
  ASSERT_NE(at, std::string::npos);
  for (int field = 0; field < 4; ++field) at = text.find(' ', at + 1);
  const size_t end = text.find(' ', at + 1);
  ASSERT_NE(end, std::string::npos);
  const long long size = std::stoll(text.substr(at + 1, end - at - 1));
  text.replace(at + 1, end - at - 1, std::to_string(size + 1));
  WriteBytes(record, text);
}

TEST(Update, RedoesExactlyTheSheetsWhoseOutputsAreNotUpToDate) {
  const fs::path kRecord = fs::path("out") / kRecordName;
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> change;
    std::vector<std::string> secondOptions;
    Names redone;
    std::vector<std::string> firstOptions = {};
  } cases[] = {
      {"nothing changed", [](const fs::path&) {}, {}, {}},
      {"an input touched", [](const fs::path& d) { MoveTime(d / "a.png", 5); }, {}, {"a.png"}},
      {"an input given other pixels",
       [](const fs::path& d) { WritePng(d / "b.png", PatternSheet(6, 32)); },
       {},
       {"b.png"}},
      {"an input replaced, its time kept", [](const fs::path& d) { ReplaceByCopy(d / "a.png"); }, {}, {"a.png"}},
      {"an output edited by hand",
       [](const fs::path& d) { WriteBytes(d / "out/a.png", ReadBytes(d / "out/a.png") + "x"); },
       {},
       {"a.png"}},
      {"an output touched", [](const fs::path& d) { MoveTime(d / "out/b.png", -5); }, {}, {"b.png"}},
      {"an output replaced, its time kept", [](const fs::path& d) { ReplaceByCopy(d / "out/a.png"); }, {}, {"a.png"}},
      {"an output deleted", [](const fs::path& d) { fs::remove(d / "out/b.png"); }, {}, {"b.png"}},
      {"--to changed", [](const fs::path&) {}, {"--to", "ESWN"}, {"a.png", "b.png"}},
      {"--copy-alpha given", [](const fs::path&) {}, {"--copy-alpha"}, {"a.png", "b.png"}},
      {"--mirror given", [](const fs::path&) {}, {"--mirror", "E=W"}, {"a.png", "b.png"}},
      {"--data given", [](const fs::path&) {}, {"--data"}, {"a.png", "b.png"}},
      {"a data file deleted",
       [](const fs::path& d) { ASSERT_TRUE(fs::remove(d / "out/a.json")); },
       {"--data"},
       {"a.png"},
       {"--data"}},
      {"a data file edited",
       [](const fs::path& d) { WriteBytes(d / "out/b.json", ReadBytes(d / "out/b.json") + " "); },
       {"--data"},
       {"b.png"},
       {"--data"}},
      {"the record deleted", [=](const fs::path& d) { fs::remove(d / kRecord); }, {}, {"a.png", "b.png"}},
      {"the record emptied", [=](const fs::path& d) { WriteBytes(d / kRecord, ""); }, {}, {"a.png", "b.png"}},
      {"a size edited in the record",
       [=](const fs::path& d) { GrowRecordedInputSize(d / kRecord, "a.png"); },
       {},
       {"a.png"}},
      {"the record cut short",
       [=](const fs::path& d) {
         const std::string text = ReadBytes(d / kRecord);
         WriteBytes(d / kRecord, text.substr(0, text.size() - 1));
       },
       {},
       {"b.png"}},
      {"a record of another build",
       [](const fs::path& d) {
         ChangeRecord((d / "out").string(), [](UpdateRecord& record) { record.at("a.png").recipe = "other"; });
       },
       {},
       {"a.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteOldPng(dir / "a.png", PatternSheet(4, 16));
    WriteOldPng(dir / "b.png", PatternSheet(5, 32));
    auto run = [&](const std::vector<std::string>& options) {
      std::vector<std::string> args = {"-v", "-u", "-o", "out"};
      args.insert(args.end(), options.begin(), options.end());
      for (const char* arg : {"WNES", "4x4", "a.png", "b.png"}) args.push_back(arg);
      return RunTool(dir.path(), args);
    };
    RunResult first = run(c.firstOptions);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(Written(first), Names({"a.png", "b.png"}));
    c.change(dir.path());
    const RunResult second = run(c.secondOptions);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Written(second), c.redone);
    const size_t upToDate = 2 - c.redone.size();
    EXPECT_NE(second.err.find("tessarow: " + std::to_string(upToDate) + " of 2 sheets up to date in 'out', not read\n"),
              std::string::npos)
        << second.err;
    if (c.secondOptions.empty()) {
      EXPECT_EQ(ReadImage(dir / "out/a.png"), Reordered(ReadImage(dir / "a.png")));
      EXPECT_EQ(ReadImage(dir / "out/b.png"), Reordered(ReadImage(dir / "b.png")));
    }
    // What was redone is recorded: a third run has nothing to do.
    EXPECT_EQ(Written(run(c.secondOptions)), Names());
  }
}

TEST(Update, DryRunSaysWhatWouldBeRedoneAndChangesNothing) {
  TempDir dir;
  WriteOldPng(dir / "a.png", PatternSheet(4, 16));
  WriteOldPng(dir / "b.png", PatternSheet(5, 16));
  ASSERT_EQ(RunTool(dir.path(), {"-u", "-o", "out", "WNES", "4x4", "a.png", "b.png"}).status, 0);
  MoveTime(dir / "b.png", 5);
  const std::string record = ReadBytes(dir / "out" / kRecordName), output = ReadBytes(dir / "out/b.png");
  const RunResult run = RunTool(dir.path(), {"-n", "-u", "-o", "out", "WNES", "4x4", "a.png", "b.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tessarow: 1 of 2 sheets up to date in 'out', not read\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("dry run: 'b.png' -> 'out/b.png'"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("'a.png' ->"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(dir / "out" / kRecordName), record);
  EXPECT_EQ(ReadBytes(dir / "out/b.png"), output);
}

TEST(Update, RefusedWhereItCannotKeepItsRecord) {
  TempDir dir;
  WriteOldPng(dir / "a.png", PatternSheet(4, 16));
  WritePng(dir / kRecordName, PatternSheet(4, 16));
  RunResult run = RunTool(dir.path(), {"-u", "WNES", "4x4", "a.png"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "tessarow: --update needs -o: its record of what is up to date is kept in the output folder\n");
  run = RunTool(dir.path(), {"-u", "--check", "-o", "out", "WNES", "4x4", "a.png"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "tessarow: --update cannot be used with --check, which reads every sheet\n");
  for (const std::vector<std::string>& layout : {std::vector<std::string>{"--stack", "all.png"}, {"--split"}}) {
    std::vector<std::string> args = {"-u", "-o", "out", "WNES", "4x4", "a.png"};
    args.insert(args.begin(), layout.begin(), layout.end());
    run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 255) << layout[0];
    EXPECT_NE(run.err.find("tessarow: --update cannot be used with " + layout[0]), std::string::npos) << run.err;
  }
  run = RunTool(dir.path(), {"-u", "-o", "out", "WNES", "4x4", "a.png", kRecordName});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err,
            "tessarow: '.tessarow-record' would be written to 'out/.tessarow-record', where --update keeps "
            "its record\n");
  EXPECT_FALSE(fs::exists(dir / "out/a.png"));
  EXPECT_EQ(ReadImage(dir / "a.png"), PatternSheet(4, 16));
}

TEST(Update, ARecordThatCannotBeWrittenFailsTheRunAndMeansRedo) {
  TempDir dir;
  WriteOldPng(dir / "a.png", PatternSheet(4, 16));
  fs::create_directories(dir / "out" / kRecordName);  // in the record's way
  for (int run_number = 0; run_number < 2; ++run_number) {
    const RunResult run = RunTool(dir.path(), {"-v", "-u", "-o", "out", "WNES", "4x4", "a.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Written(run), Names({"a.png"}));
    EXPECT_NE(run.err.find("tessarow: cannot write 'out/.tessarow-record': "), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadImage(dir / "out/a.png"), Reordered(PatternSheet(4, 16)));
}

// With --data the sheets of one size share their animations, so each data file is of every
// sheet of its size in the run: such a group is redone as a whole, and whenever it is not
// the group it was written with, until its files are those of one run.
TEST(Update, SheetsOfOneSizeAreRedoneTogetherForTheirData) {
  TempDir dir;
  WriteOldPng(dir / "a.png", PatternSheet(4, 16));
  WriteOldPng(dir / "b.png", testing_support::Blank(4, 16));  // its frames are a's too
  WriteOldPng(dir / "c.png", PatternSheet(5, 32));
  auto run = [&](const std::string& out, std::vector<std::string> sheets, bool update = true) {
    std::vector<std::string> args = {"-v", "--data", "-o", out, "WNES", "4x4"};
    if (update) args.insert(args.begin(), "-u");
    args.insert(args.end(), sheets.begin(), sheets.end());
    const RunResult result = RunTool(dir.path(), args);
    EXPECT_EQ(result.status, 0) << result.err;
    return Written(result);
  };
  auto sameAsOneRun = [&](const std::string& out, const std::vector<std::string>& sheets) {
    fs::remove_all(dir / "one");
    run("one", sheets, false);
    for (const std::string& sheet : sheets)
      for (const std::string& file : {sheet, sheet.substr(0, sheet.size() - 4) + ".json"})
        EXPECT_EQ(ReadBytes(dir / out / file), ReadBytes(dir / "one" / file)) << file;
  };

  // Shards of one size's group, then the whole list: the group is redone whole.
  Names written = run("out", {"a.png"});
  written.merge(run("out", {"b.png", "c.png"}));
  EXPECT_EQ(written, Names({"a.png", "b.png", "c.png"}));
  EXPECT_EQ(run("out", {"a.png", "b.png", "c.png"}), Names({"a.png", "b.png"}));
  sameAsOneRun("out", {"a.png", "b.png", "c.png"});
  EXPECT_EQ(run("out", {"a.png", "b.png", "c.png"}), Names());

  // One sheet of the group changes: the group is redone, the other size is not.
  WriteOldPng(dir / "b.png", PatternSheet(4, 16));
  EXPECT_EQ(run("out", {"a.png", "b.png", "c.png"}), Names({"a.png", "b.png"}));
  sameAsOneRun("out", {"a.png", "b.png", "c.png"});

  // A sheet leaves the list: what is left of its group is redone.
  EXPECT_EQ(run("out", {"a.png", "c.png"}), Names({"a.png"}));
  sameAsOneRun("out", {"a.png", "c.png"});
}

// Shards as a CI matrix or xargs -P runs them: disjoint lists, one output folder, all at
// once. They write the bytes of one run, and their records add up.
TEST(Update, ShardsRunSideBySideAddUpToOneRun) {
  TempDir dir;
  constexpr int kSheets = 24, kShards = 4;
  std::string all, shards[kShards];
  for (int i = 0; i < kSheets; ++i) {
    const std::string name = "sheet-" + std::to_string(i) + ".png";
    WriteOldPng(dir / name, PatternSheet(4 + i % 5, 16 * (1 + i % 3)));
    all += name + "\n";
    shards[i % kShards] += name + "\n";
  }
  WriteBytes(dir / "all", all);
  for (int k = 0; k < kShards; ++k) WriteBytes(dir / ("shard" + std::to_string(k)), shards[k]);
  ASSERT_EQ(RunTool(dir.path(), {"-o", "one", "--files-from", "all", "WNES", "4x4"}).status, 0);

  // The shards in the background, then the whole list once they are done.
  const std::string side_by_side =
      "for k in 0 1 2 3; do '" TESSAROW_BINARY "' -v -j 1 -u -o out --files-from shard$k WNES 4x4 & done; wait";
  const std::vector<std::string> whole = {"-v", "-u", "-o", "out", "--files-from", "all", "WNES", "4x4"};
  RunResult run = RunTool(dir.path(), whole, "", side_by_side);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Written(run).size(), size_t(kSheets)) << run.err;  // every sheet once, by its shard
  EXPECT_NE(run.err.find("tessarow: 24 of 24 sheets up to date in 'out', not read\n"), std::string::npos) << run.err;
  for (int i = 0; i < kSheets; ++i) {
    const std::string name = "sheet-" + std::to_string(i) + ".png";
    EXPECT_EQ(ReadBytes(dir / "out" / name), ReadBytes(dir / "one" / name)) << name;
  }

  // Five inputs change; the shards again redo those five, and only those.
  for (int i : {0, 5, 10, 15, 20}) MoveTime(dir / ("sheet-" + std::to_string(i) + ".png"), 5);
  run = RunTool(dir.path(), whole, "", side_by_side);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Written(run), Names({"sheet-0.png", "sheet-5.png", "sheet-10.png", "sheet-15.png", "sheet-20.png"}));
  EXPECT_NE(run.err.find("tessarow: 24 of 24 sheets up to date in 'out', not read\n"), std::string::npos) << run.err;
}

// An input written in the same tick of the file system's clock as the run read it may be
// written again unseen, its size and time the same: it is read again by the next run.
TEST(Update, AnInputNoOlderThanTheRunIsReadAgainByTheNext) {
  TempDir dir;
  WriteOldPng(dir / "a.png", PatternSheet(4, 16));
  WritePng(dir / "b.png", PatternSheet(5, 32));
  MoveTime(dir / "b.png", 30);
  const std::vector<std::string> args = {"-v", "-u", "-o", "out", "WNES", "4x4", "a.png", "b.png"};
  const RunResult first = RunTool(dir.path(), args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Written(first), Names({"a.png", "b.png"}));
  const RunResult second = RunTool(dir.path(), args);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Written(second), Names({"b.png"}));
}

}  // namespace
