/*
 * Reduces stat results to the fields that tell files and their states apart. SameFile(),
 * FileText() and FileOrder use device and inode alone, while operator== adds size and modification
 * time.
 */
#include "files/file_identity.h"

FileIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_size, info.st_mtim}; }

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

std::string FileText(const FileIdentity& file) {
  return std::to_string(file.device) + ":" + std::to_string(file.inode);
}

// The inode decides only within one device, as inode numbers repeat across file systems: device 1,
// inode 9 comes before device 2, inode 3.
bool FileOrder::operator()(const FileIdentity& a, const FileIdentity& b) const {
  return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return SameFile(a, b) && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec;
}
