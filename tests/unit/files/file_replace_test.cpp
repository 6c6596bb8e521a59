#include <grp.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "files/file_identity.h"
#include "files/file_replace.h"
#include "files/output_folder.h"
#include "files/output_name.h"
#include "files/rename_gate.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// ReplaceFile, with the failure's reason in *err.
bool Replace(const fs::path& path, const std::string& bytes, std::string* err, int folder = -1,
             FileIdentity* written = nullptr, const FileIdentity* unchanged = nullptr) {
  std::optional<Failure> failure =
      ReplaceFile(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), unchanged, folder, written);
  if (failure) *err = failure->reason;
  return !failure;
}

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
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(dir / "new.png"), 0666 & ~mask);
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"new.png"});
}

TEST(ReplaceFile, ExistingFileKeepsItsPermissions) {
  TempDir dir;
  WriteBytes(dir / "old.png", "old content");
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
  fs::create_symlink("art/real.png", dir / "link.png");            // relative to the link's folder
  fs::create_symlink(dir / "link.png", dir / "link-to-link.png");  // a chain
  std::string err;
  ASSERT_TRUE(Replace(dir / "link-to-link.png", "new", &err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "link-to-link.png"));
  EXPECT_EQ(ReadBytes(dir / "art" / "real.png"), "new");
  EXPECT_EQ(ListFolder(dir / "art"), std::vector<std::string>{"real.png"});
}

TEST(ReplaceFile, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  WriteBytes(dir / "folder" / "keep.png", "keep");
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
    EXPECT_EQ(err, c.reason) << c.path;
  }
  EXPECT_EQ(ReadBytes(dir / "folder" / "keep.png"), "keep");
  EXPECT_TRUE(fs::is_fifo(dir / "folder" / "pipe.png"));
  EXPECT_EQ(ListFolder(dir / "folder"), (std::vector<std::string>{"keep.png", "pipe.png"}));
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"folder"});
}

TEST(ReplaceFile, NameOfTheLongestLengthCanBeReplaced) {
  TempDir dir;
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
  ASSERT_EQ(chown((dir / "owned.png").c_str(), 1234, 5678), 0);
  std::string err;
  ASSERT_TRUE(Replace(dir / "owned.png", "new", &err)) << err;
  struct stat info;
  ASSERT_EQ(stat((dir / "owned.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
}

// Once renames are stopped, a rename under way is done and told to its watch before
// StopRenames() returns, and a later write puts nothing in place and leaves no temporary
// file. In a child process, whose stopped writer never returns.
TEST(ReplaceFile, StoppedRenamesWaitForTheOneUnderWayAndHoldOffTheRest) {
  TempDir dir;
  pid_t child = fork();
  if (child == 0) {
    std::atomic<bool> inWatch = false, told = false;
    std::thread first([&] {
      const RenameWatch watch([&] {
        inWatch = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        told = true;
      });
      std::string err;
      Replace(dir / "first.png", "first", &err);
    });
    while (!inWatch) std::this_thread::yield();
    StopRenames();
    if (!told) _exit(1);
    std::thread later([&] {
      std::string err;
      Replace(dir / "later.png", "later", &err);
      _exit(2);  // the write returned
    });
    later.detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    first.join();
    _exit(ListFolder(dir.path()) == std::vector<std::string>{"first.png"} ? 0 : 3);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);  // 1: not told first; 2: the later write returned; 3: files
  EXPECT_EQ(ReadBytes(dir / "first.png"), "first");
}

// A link in a sticky, world-writable folder is followed only when it belongs to us or to
// the folder's owner, whatever the system's protected_symlinks setting.
TEST(ReplaceFile, LinkInASharedFolderIsFollowedOnlyWhenItsOwnerIsTrusted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give links and folders to other users";
  const uid_t other = 1234;
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner, link_owner;
    bool followed;
  } cases[] = {
      {"another user's link in a shared folder", 01777, 0, other, false},
      {"our own link in a shared folder", 01777, 0, 0, true},
      {"the shared folder's owner's link", 01777, other, other, true},
      {"another user's link in a folder that is not sticky", 0777, 0, other, true},
      {"another user's link in a sticky folder not everyone may write", 01775, 0, other, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBytes(dir / "notes.txt", "notes");
    fs::create_directory(dir / "shared");
    ASSERT_EQ(chmod((dir / "shared").c_str(), c.folder_mode), 0);
    ASSERT_EQ(chown((dir / "shared").c_str(), c.folder_owner, 0), 0);
    fs::create_symlink(dir / "notes.txt", dir / "shared" / "hero.png");
    ASSERT_EQ(lchown((dir / "shared" / "hero.png").c_str(), c.link_owner, 0), 0);
    std::string err;
    EXPECT_EQ(Replace(dir / "shared" / "hero.png", "new", &err), c.followed) << c.what << ": " << err;
    EXPECT_EQ(ReadBytes(dir / "notes.txt"), c.followed ? "new" : "notes") << c.what;
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "hero.png")) << c.what;
    if (!c.followed) {
      EXPECT_EQ(err, "a link owned by another user in a shared folder") << c.what;
    }
    EXPECT_EQ(ListFolder(dir / "shared"), std::vector<std::string>{"hero.png"}) << c.what;
  }
}

std::string Command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The ACL (with its mask, the mode's group bits) and the user's extended attributes stay,
// as they do through `sed -i`.
TEST(ReplaceFile, ExistingFileKeepsItsAclAndExtendedAttributes) {
  TempDir dir;
  const fs::path file = dir / "hero.png";
  WriteBytes(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const std::string quoted = std::string("'").append(file.string()).append("'");
  if (std::system(("setfacl -m u:1234:rw,g::r " + quoted + " 2>/dev/null").c_str()) != 0 ||
      std::system(("setfattr -n user.origin -v lpc-hair " + quoted + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "this file system keeps no ACLs or user attributes";
  const std::string acl = Command("getfacl -c " + quoted);
  ASSERT_NE(acl.find("user:1234:rw-"), std::string::npos) << acl;
  const mode_t mode = ModeOf(file);

  std::string err;
  ASSERT_TRUE(Replace(file, "new", &err)) << err;
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(Command("getfacl -c " + quoted), acl);
  EXPECT_EQ(ModeOf(file), mode);
  EXPECT_EQ(Command("getfattr --only-values -n user.origin " + quoted), "lpc-hair");
}

// In a child that gives up root: we may give a file to a group of ours, not to another owner.
TEST(ReplaceFile, GroupIsKeptWhereTheOwnerCannotBe) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  TempDir dir;
  const uid_t owner = 1234, writer = 1235;
  const gid_t shared = 5678, own = 5679;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  WriteBytes(dir / "team.png", "old");
  ASSERT_EQ(chown((dir / "team.png").c_str(), owner, shared), 0);
  ASSERT_EQ(chmod((dir / "team.png").c_str(), 0664), 0);
  pid_t child = fork();
  if (child == 0) {
    std::string err;
    if (setgroups(1, &shared) != 0 || setgid(own) != 0 || setuid(writer) != 0) _exit(2);
    _exit(Replace(dir / "team.png", "new", &err) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat info;
  ASSERT_EQ(stat((dir / "team.png").c_str(), &info), 0);
  EXPECT_EQ(ReadBytes(dir / "team.png"), "new");
  EXPECT_EQ(info.st_uid, writer);
  EXPECT_EQ(info.st_gid, shared);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// A path the system can still open has room for the temporary file, which is made relative
// to the folder.
TEST(ReplaceFile, PathNearTheLengthLimitCanBeReplaced) {
  TempDir dir;
  fs::path deep = dir.path();
  while (deep.string().size() < PATH_MAX - 300) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  // With its name, the path is a few bytes short of the limit.
  const fs::path file = deep / (std::string(PATH_MAX - 10 - deep.string().size(), 'h') + ".png");
  ASSERT_LT(file.string().size(), size_t(PATH_MAX));
  for (const char* content : {"first", "second"}) {  // made, then replaced
    std::string err;
    ASSERT_TRUE(Replace(file, content, &err)) << err;
    EXPECT_EQ(ReadBytes(file), content);
  }
  EXPECT_EQ(ListFolder(deep), std::vector<std::string>{file.filename()});
}

// The identity handed back is the file as the write left it, so that a later write can
// check that the file is still that one.
TEST(ReplaceFile, HandsBackTheFileItWroteAndReplacesOnlyAnUnchangedFile) {
  TempDir dir;
  std::string err;
  FileIdentity first;
  ASSERT_TRUE(Replace(dir / "hero.png", "first", &err, -1, &first)) << err;
  EXPECT_EQ(first, IdentityOfPath(dir / "hero.png"));
  EXPECT_EQ(first.size, 5);

  FileIdentity second;
  ASSERT_TRUE(Replace(dir / "hero.png", "second!", &err, -1, &second, &first)) << err;
  EXPECT_EQ(second, IdentityOfPath(dir / "hero.png"));
  EXPECT_FALSE(SameFile(first, second));  // a new file, renamed into place

  std::optional<Failure> changed =
      ReplaceFile(dir / "hero.png", reinterpret_cast<const unsigned char*>("third"), 5, &first);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->kind, Failure::Kind::kChangedSinceRead);
  EXPECT_EQ(changed->reason, "changed since it was read");
  EXPECT_EQ(ReadBytes(dir / "hero.png"), "second!");
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"hero.png"});
}

// Under -o the file is replaced in the folder that was checked, whatever its path leads to
// by the time the sheet is encoded: here the folder is swapped for a link to the user's own
// art between the check and the write, and a link is planted at the output's name.
TEST(ReplaceFile, InsideAnOpenFolderNoLinkIsFollowed) {
  TempDir dir;
  fs::create_directories(dir / "art" / "pack");
  WriteBytes(dir / "art" / "pack" / "hero.png", "original");
  fs::create_directory(dir / "out");
  const std::string output = (dir / "out" / "pack" / "hero.png").string();
  FileDescriptor folder;
  std::optional<Failure> opened = OpenOutputFolder((dir / "out").string(), output, &folder);
  ASSERT_FALSE(opened) << opened->reason;
  fs::rename(dir / "out" / "pack", dir / "out" / "checked");
  fs::create_directory_symlink(dir / "art" / "pack", dir / "out" / "pack");

  std::string err;
  FileIdentity written;
  ASSERT_TRUE(Replace(output, "new", &err, folder.get(), &written)) << err;
  EXPECT_EQ(ReadBytes(dir / "art" / "pack" / "hero.png"), "original");
  EXPECT_EQ(ReadBytes(dir / "out" / "checked" / "hero.png"), "new");
  // The file written, not the one its path now leads to.
  EXPECT_EQ(written, IdentityOfPath(dir / "out" / "checked" / "hero.png"));

  fs::create_symlink(dir / "art" / "pack" / "hero.png", dir / "out" / "checked" / "link.png");
  EXPECT_FALSE(Replace(dir / "out" / "pack" / "link.png", "new", &err, folder.get()));
  EXPECT_EQ(err, "it is a symbolic link, which is not followed inside the output folder");
  EXPECT_EQ(ReadBytes(dir / "art" / "pack" / "hero.png"), "original");
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "checked" / "link.png"));
  EXPECT_EQ(ListFolder(dir / "out" / "checked"), (std::vector<std::string>{"hero.png", "link.png"}));
}

// Same-file detection follows links exactly as the replace does, and takes a name for the
// entry a write replaces: one folder under any of its names, but a hard link apart, since
// the rename replaces one name of the file and leaves the other.
// With the syncs held for a run, new files are synced later and replaced ones at once; in
// more folders than are held open, every file is whole and keeps what it must.
TEST(ReplaceFile, WhileSyncsAreHeldEveryFileIsWholeInAnyNumberOfFolders) {
  TempDir dir;
  std::string err;
  {
    FolderSyncs syncs;
    for (int i = 0; i < 20; ++i) {
      const fs::path folder = dir.path() / ("pack" + std::to_string(i));
      fs::create_directory(folder);
      WriteBytes(folder / "old.png", "old");
      ASSERT_EQ(chmod((folder / "old.png").c_str(), 0640), 0);
      ASSERT_TRUE(Replace(folder / "old.png", "replaced " + std::to_string(i), &err)) << err;
      ASSERT_TRUE(Replace(folder / "new.png", "new " + std::to_string(i), &err)) << err;
    }
    syncs.Sync();
    ASSERT_TRUE(Replace(dir.path() / "after-sync.png", "last", &err)) << err;
  }
  for (int i = 0; i < 20; ++i) {
    const fs::path folder = dir.path() / ("pack" + std::to_string(i));
    EXPECT_EQ(ReadBytes(folder / "old.png"), "replaced " + std::to_string(i));
    EXPECT_EQ(ModeOf(folder / "old.png"), 0640u);
    EXPECT_EQ(ReadBytes(folder / "new.png"), "new " + std::to_string(i));
    EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"new.png", "old.png"}));
  }
  EXPECT_EQ(ReadBytes(dir.path() / "after-sync.png"), "last");
}

TEST(SameFileKey, IsOneForEveryNameOfTheEntryAWriteReplaces) {
  TempDir dir;
  fs::create_directory(dir / "art");
  WriteBytes(dir / "art" / "real.png", "x");
  fs::create_symlink("art/real.png", dir / "link.png");
  fs::create_symlink("link.png", dir / "chain.png");
  fs::create_symlink("art", dir / "folder-link");
  fs::create_symlink("new.png", dir / "dangling.png");  // new.png does not exist yet
  fs::create_symlink("loop.png", dir / "loop.png");
  fs::create_hard_link(dir / "art" / "real.png", dir / "hard.png");
  const std::vector<std::vector<fs::path>> groups = {
      {dir / "art" / "real.png", dir / "art" / ".." / "link.png", dir / "chain.png", dir / "folder-link" / "real.png"},
      {dir / "dangling.png", dir / "new.png", dir / "art" / ".." / "new.png"},
      {dir / "loop.png"},
      {dir / "hard.png"},
      {dir / "missing" / "a.png"},
  };
  std::set<std::string> keys;
  for (const auto& group : groups) {
    for (const fs::path& path : group) EXPECT_EQ(SameFileKey(path), SameFileKey(group.front())) << path;
    EXPECT_TRUE(keys.insert(SameFileKey(group.front())).second) << group.front();
  }
}

}  // namespace
