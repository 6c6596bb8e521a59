/*
 * Runs ReplaceFile on real files in a temporary folder and then inspects what is on disk: content,
 * mode, owner, links and the folder's listing. The listing is compared whole, because a leftover
 * temporary file would show up there as an extra name. Each test makes its own TempDir, so no
 * names carry over from one test to the next.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/file_replace.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// The length goes along with the pointer, so the content needs no terminator and may hold zero
// bytes.
bool Replace(const fs::path& path, const std::string& bytes, std::string* err) {
  return ReplaceFile(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), err);
}

// stat follows symbolic links, so this is the mode of the file a link leads to. The mask drops the
// file type and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ReplaceFile, NewFileGetsTheUsualPermissionsAndNothingElseIsLeft) {
  TempDir dir;
  std::string err;
  ASSERT_TRUE(Replace(dir / "new.png", "fresh", &err)) << err;
  EXPECT_EQ(ReadBytes(dir / "new.png"), "fresh");
  // The process mask can be read only by setting it, so it is set to 0 and put back at once. With
  // a mask of 022 the expected mode is 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(dir / "new.png"), 0666 & ~mask);
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"new.png"});
}

TEST(ReplaceFile, ExistingFileKeepsItsPermissions) {
  TempDir dir;
  WriteBytes(dir / "old.png", "old content");
  // A mode that a usual mask would not give a new file, so finding it afterwards shows that it was
  // carried over. chmod, unlike file creation, is not cut down by the mask.
  ASSERT_EQ(chmod((dir / "old.png").c_str(), 0604), 0);
  std::string err;
  ASSERT_TRUE(Replace(dir / "old.png", "new", &err)) << err;
  EXPECT_EQ(ReadBytes(dir / "old.png"), "new");
  EXPECT_EQ(ModeOf(dir / "old.png"), 0604u);
}

TEST(ReplaceFile, SymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
  TempDir dir;
  fs::create_directory(dir / "art");
  WriteBytes(dir / "art" / "real.png", "old");
  fs::create_symlink("art/real.png", dir / "link.png");          // relative to the link's folder
  fs::create_symlink(dir / "link.png", dir / "link-to-link.png");  // a chain
  std::string err;
  // Two links are followed here: link-to-link.png to link.png, then on to art/real.png.
  ASSERT_TRUE(Replace(dir / "link-to-link.png", "new", &err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "link-to-link.png"));
  EXPECT_EQ(ReadBytes(dir / "art" / "real.png"), "new");
  // The real file's folder is the one listed, since a temporary file made beside the target would
  // be left there.
  EXPECT_EQ(ListFolder(dir / "art"), std::vector<std::string>{"real.png"});
}

TEST(ReplaceFile, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  WriteBytes(dir / "folder" / "keep.png", "keep");
  // Opening a pipe for writing can block while it has no reader, so the refusal has to come from
  // its type and not from an attempt to write.
  ASSERT_EQ(mkfifo((dir / "folder" / "pipe.png").c_str(), 0644), 0);
  struct Case {
    fs::path path;
    std::string reason;
  } cases[] = {
      {dir / "missing" / "a.png", "no such file or directory"},
      {dir / "folder", "is a directory"},
      {dir / "folder" / "keep.png" / "x.png", "not a directory"},
      {dir / "folder" / "pipe.png", "not a regular file"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(Replace(c.path, "new", &err)) << c.path;
    // The reason is compared exactly, so changing its wording or case breaks this test.
    EXPECT_EQ(err, c.reason) << c.path;
  }
  EXPECT_EQ(ReadBytes(dir / "folder" / "keep.png"), "keep");
  EXPECT_TRUE(fs::is_fifo(dir / "folder" / "pipe.png"));
  EXPECT_EQ(ListFolder(dir / "folder"), (std::vector<std::string>{"keep.png", "pipe.png"}));
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"folder"});
}

TEST(ReplaceFile, NameOfTheLongestLengthCanBeReplaced) {
  TempDir dir;
  // 251 letters and the 4 of ".png" make 255 bytes, the usual limit for one name. A temporary name
  // made by lengthening the target's would be too long.
  const std::string name(251, 'h');
  WriteBytes(dir / (name + ".png"), "old");
  std::string err;
  ASSERT_TRUE(Replace(dir / (name + ".png"), "new", &err)) << err;
  EXPECT_EQ(ReadBytes(dir / (name + ".png")), "new");
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{name + ".png"});
}

TEST(ReplaceFile, ExistingFileKeepsItsOwnerWhereThatIsAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  TempDir dir;
  WriteBytes(dir / "owned.png", "old");
  // Numeric ids need no matching account on the machine, so any two that differ from root's will
  // do.
  ASSERT_EQ(chown((dir / "owned.png").c_str(), 1234, 5678), 0);
  std::string err;
  ASSERT_TRUE(Replace(dir / "owned.png", "new", &err)) << err;
  struct stat info;
  ASSERT_EQ(stat((dir / "owned.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
}

}  // namespace
