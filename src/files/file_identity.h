// Telling files apart: which file a name leads to, and whether it changed.
#ifndef TESSAROW_FILE_IDENTITY_H
#define TESSAROW_FILE_IDENTITY_H

#include <sys/stat.h>

#include <optional>
#include <string>

// One state of a file: the file itself (device and inode), its size and its last change.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
};

FileIdentity IdentityOf(const struct stat& info);

// The file `path` leads to, its links followed; nullopt when there is none (or no name).
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// Whether the two are one file, in whatever state: names, links, hard links, bind mounts.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The file itself, not its state, as text ("2049:131074"): two texts are equal exactly
// when SameFile. For keys that mix files with names.
std::string FileText(const FileIdentity& file);

// An order of files, not of their states, for maps keyed by file: two are equivalent
// exactly when SameFile.
struct FileOrder {
  bool operator()(const FileIdentity& a, const FileIdentity& b) const;
};

// The same file in the same state: not replaced, not written to since.
bool operator==(const FileIdentity& a, const FileIdentity& b);

#endif  // TESSAROW_FILE_IDENTITY_H
