/*
 * Reads the list in blocks of 64 KiB and cuts it into names at the separator byte. A failed read
 * leaves the names found before it in *names.
 */
#include "cli/name_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_descriptor.h"
#include "files/quoted_name.h"
#include "files/system_reason.h"

std::optional<std::string> ReadNameList(const std::string& list, bool null_separated, std::vector<std::string>* names) {
  const bool standardInput = list == "-";
  FileDescriptor opened;
  if (!standardInput) opened = FileDescriptor(open(list.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = standardInput ? STDIN_FILENO : opened.get();
  auto failure = [&](int error) {
    return "cannot read list " + (standardInput ? std::string("on standard input") : QuotedName(list)) + ": " +
           SystemReason(error);
  };
  if (fd < 0) return failure(errno);
  const char separator = null_separated ? '\0' : '\n';
  // Lives outside the read loop, so that a name split between two blocks is put together again.
  std::string name;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(errno);
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != separator) {
        name += buffer[i];
      } else if (!name.empty()) {
        names->push_back(std::move(name));
        // A moved-from string has no promised content, so it is emptied before the next name.
        name.clear();
      }
    }
  }
  // Takes the last name when no separator follows it.
  if (!name.empty()) names->push_back(std::move(name));
  return std::nullopt;
}
