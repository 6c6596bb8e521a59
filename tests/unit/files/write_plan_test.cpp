// Which sheets of a run share a file, worked out before anything is read or written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "files/write_plan.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using Optional = std::optional<size_t>;

TEST(WritePlan, FindsOneFileUnderEveryName) {
  TempDir dir;
  testing_support::WriteBytes(dir / "a.png", "a");
  testing_support::WriteBytes(dir / "b.png", "b");
  ASSERT_EQ(symlink("a.png", (dir / "soft.png").c_str()), 0);
  // new.png is never created, so this link dangles: its target has to be worked out from the
  // link's text, not from an existing file.
  ASSERT_EQ(symlink("new.png", (dir / "to-new.png").c_str()), 0);
  const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
  const std::string dotA = (dir / "." / "a.png").string();
  const std::string soft = (dir / "soft.png").string(), out = (dir / "out.png").string();
  const std::string toNew = (dir / "to-new.png").string(), made = (dir / "new.png").string();
  testing_support::WriteBytes(dir / "other.png", "someone else's");
  // A hard link has a name of its own but is the same file as a.png, so replacing it must not
  // count as replacing a stranger's file.
  ASSERT_EQ(link(a.c_str(), (dir / "hard.png").c_str()), 0);
  const std::string other = (dir / "other.png").string(), hard = (dir / "hard.png").string();

  // The vectors run in step, one element per sheet. An empty earlierSameOutput means no earlier
  // sheet writes that file, and 0 means the first sheet does. readFirst marks an input that an
  // earlier sheet's output replaces: with inputs a, b and outputs b, a, the first sheet replaces b
  // before the second reads it, giving false, true. The other way round needs nothing, as a has
  // been read by then. replacesStranger is set just for the first sheet to write such a file,
  // since a second one replaces the run's own output.
  struct Case {
    const char* what;
    std::vector<std::string> inputs, outputs;
    std::vector<Optional> earlierSameOutput;
    std::vector<bool> readFirst;
    std::vector<bool> replacesStranger;
  } cases[] = {
      {"in place, two files", {a, b}, {a, b}, {{}, {}}, {false, false}, {false, false}},
      // the second reads what the first replaces: as it was before
      {"the same name twice", {a, a}, {a, a}, {{}, 0}, {false, true}, {false, false}},
      {"./ names the same file", {a, dotA}, {dotA, a}, {{}, 0}, {false, true}, {false, false}},
      {"a link is the file it leads to", {b, soft}, {a, out}, {{}, {}}, {false, true}, {false, false}},
      {"an output replacing a later input", {b, a}, {a, out}, {{}, {}}, {false, true}, {false, false}},
      {"an output replacing an earlier input", {a, b}, {out, a}, {{}, {}}, {false, false}, {false, false}},
      {"each replacing the other's input", {a, b}, {b, a}, {{}, {}}, {false, true}, {false, false}},
      {"a link to a file not made yet", {a, b}, {toNew, made}, {{}, 0}, {false, false}, {false, false}},
      {"an empty output name is no output", {a, b}, {"", ""}, {{}, {}}, {false, false}, {false, false}},
      // files that were there before the run and that no input reads
      {"a file no input names", {a}, {other}, {{}}, {false}, {true}},
      {"someone else's file, written twice", {a, b}, {other, other}, {{}, 0}, {false, false}, {true, false}},
      {"a hard link to an input is the input", {a}, {hard}, {{}}, {false}, {false}},
      {"a link to a file no input names", {b}, {soft}, {{}}, {false}, {true}},
  };
  // The cases share one folder, which works because they only plan: out.png and new.png must still
  // be absent for each of them.
  for (const Case& c : cases) {
    const WritePlan plan = PlanWrites(c.inputs, c.outputs);
    EXPECT_EQ(plan.earlierSameOutput, c.earlierSameOutput) << c.what;
    EXPECT_EQ(plan.readFirst, c.readFirst) << c.what;
    EXPECT_EQ(plan.replacesStranger, c.replacesStranger) << c.what;
  }
}

TEST(WritePlan, NumbersTheFilesThatOutputsReplace) {
  TempDir dir;
  testing_support::WriteBytes(dir / "a.png", "a");
  testing_support::WriteBytes(dir / "b.png", "b");
  const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
  // Inputs 0 and 2 are a.png under two spellings. Output 0 replaces input 1, output 1 is a new
  // file, and output 2 replaces the file of inputs 0 and 2.
  const WritePlan plan = PlanWrites({a, b, (dir / "." / "a.png").string()}, {b, (dir / "c.png").string(), a});
  // Only equality between numbers is checked, not their values, so the numbering itself may
  // change.
  EXPECT_EQ(plan.inputFile[0], plan.inputFile[2]);
  EXPECT_NE(plan.inputFile[0], plan.inputFile[1]);
  EXPECT_EQ(plan.outputFile[0], Optional(plan.inputFile[1]));
  // c.png is no sheet's input, so it has no input number to refer to.
  EXPECT_EQ(plan.outputFile[1], Optional());
  EXPECT_EQ(plan.outputFile[2], Optional(plan.inputFile[0]));
  EXPECT_NE(plan.outputKey[0], plan.outputKey[2]);
}

}  // namespace
