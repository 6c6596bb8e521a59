// Names in messages: printable ones as they are, anything that could act on a terminal
// written out.
#include "files/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using namespace testing_support;

TEST(QuotedName, EscapesControlCharactersAndInvalidUtf8Only) {
  struct Case {
    std::string name, quoted;
  };
  const Case cases[] = {
      {"hero.png", "'hero.png'"},
      {"", "''"},
      {"it's a \\ name.png", "'it's a \\ name.png'"},  // quotes and backslashes as they are
      {"h\xc3\xa9ros/\xe5\x8b\x87\xe8\x80\x85.png", "'h\xc3\xa9ros/\xe5\x8b\x87\xe8\x80\x85.png'"},
      {"\xf0\x9f\x90\x89 \xef\xbf\xbd", "'\xf0\x9f\x90\x89 \xef\xbf\xbd'"},  // U+1F409, U+FFFD
      {"a\nb\tc\rd", "'a\\nb\\tc\\rd'"},
      {"\a\b\v\f", "'\\a\\b\\v\\f'"},
      {std::string("x\0y", 3), "'x\\x00y'"},
      {"\x1b[2K\rz.png", "'\\x1b[2K\\rz.png'"},  // erases its own line
      {"del\x7f", "'del\\x7f'"},
      {"c1\xc2\x9b"
       "31m",
       "'c1\\xc2\\x9b31m'"},               // C1 CSI, valid UTF-8
      {"nbsp\xc2\xa0", "'nbsp\xc2\xa0'"},  // U+00A0 is printable
      {"latin1 \xe9t\xe9.png", "'latin1 \\xe9t\\xe9.png'"},
      {"\xff\xfe", "'\\xff\\xfe'"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "'overlong \\xc0\\xaf \\xe0\\x80\\xaf'"},
      {"surrogate \xed\xa0\x80", "'surrogate \\xed\\xa0\\x80'"},
      {"past max \xf4\x90\x80\x80", "'past max \\xf4\\x90\\x80\\x80'"},
      {"cut \xe5\x8b", "'cut \\xe5\\x8b'"},
      {"cut \xe5\x8b.png", "'cut \\xe5\\x8b.png'"},
      {"lone \x80", "'lone \\x80'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedName(c.name), c.quoted) << c.quoted;
}

// What reaches standard error is the same on a terminal and in a pipe.
TEST(QuotedName, MessagesEscapeNamesOnTerminalsAndInPipes) {
  TempDir dir;
  const std::string name = "\x1b[2K\rz\n\xff.png";
  WriteBytes(dir / name, "not an image");
  WritePng(dir / "ok.png", PatternSheet(4, 16));
  const std::string expected = "tessarow: cannot read '\\x1b[2K\\rz\\n\\xff.png': not a readable image\n";
  RunResult piped = RunTool(dir.path(), {"-q", kOrder, "4x4", name, "ok.png"});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, expected);
  EXPECT_EQ(ReadImage(dir / "ok.png"), Reordered(PatternSheet(4, 16)));
  RunResult terminal = RunToolInTerminal(dir.path(), {"-q", kOrder, "4x4", name, "ok.png"});
  EXPECT_EQ(terminal.status, 1);
  EXPECT_EQ(terminal.err, expected);
  // Arguments are quoted the same way.
  RunResult option = RunTool(dir.path(), {"--\x1b]0;x\a", kOrder, "4x4", "ok.png"});
  EXPECT_EQ(option.status, 255);
  EXPECT_EQ(option.err.substr(0, option.err.find('\n')), "tessarow: unknown option '--\\x1b]0;x\\a'");
}

}  // namespace
