#include "files/update_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "base/fnv_hash.h"
#include "files/file_descriptor.h"
#include "files/file_replace.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "files/system_reason.h"

const char kRecordName[] = ".tessarow-record";

namespace {

// The first line; a record of any other form is not read.
constexpr std::string_view kHeader = "tessarow update record 1";

// Names may hold any byte: they are written as hex, so that a line is only digits,
// letters and spaces.
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    text += kDigits[uint8_t(c) >> 4];
    text += kDigits[uint8_t(c) & 15];
  }
  return text;
}

std::optional<std::string> FromHex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes += char(value);
  }
  return bytes;
}

void AppendIdentity(const FileIdentity& file, std::string* line) {
  *line += ' ' + std::to_string(file.device) + ' ' + std::to_string(file.inode) + ' ' + std::to_string(file.size) +
           ' ' + std::to_string(file.modified.tv_sec) + ' ' + std::to_string(file.modified.tv_nsec);
}

template <typename Number>
bool ReadNumber(std::string_view text, Number* number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
  return error == std::errc() && end == text.data() + text.size();
}

bool ReadIdentity(const std::vector<std::string_view>& fields, size_t at, FileIdentity* file) {
  return ReadNumber(fields[at], &file->device) && ReadNumber(fields[at + 1], &file->inode) &&
         ReadNumber(fields[at + 2], &file->size) && ReadNumber(fields[at + 3], &file->modified.tv_sec) &&
         ReadNumber(fields[at + 4], &file->modified.tv_nsec);
}

// One entry a line, its fields apart by spaces: the key and the input's name; the input, the
// output and the data file, each as device, inode, size, seconds and nanoseconds, the data
// file after 1 (0: none, zeros); the recipe; the output's width and height; its group; the
// checksum of all before it, so that a line changed in any way is not read.
constexpr size_t kFields = 23;

std::string EntryLine(const std::string& key, const RecordEntry& entry) {
  std::string line = Hex(key) + ' ' + Hex(entry.input);
  AppendIdentity(entry.inputFile, &line);
  AppendIdentity(entry.outputFile, &line);
  line += entry.dataFile ? " 1" : " 0";
  AppendIdentity(entry.dataFile.value_or(FileIdentity()), &line);
  line += ' ' + Hex(entry.recipe) + ' ' + std::to_string(entry.width) + ' ' + std::to_string(entry.height) + ' ' +
          Hex(entry.group);
  line += ' ' + FnvHashText(line);
  return line;
}

// The entry of a line exactly as EntryLine wrote it, or none.
bool ReadEntry(std::string_view line, std::string* key, RecordEntry* entry) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t end = line.find(' ', start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (fields.size() != kFields) return false;
  const size_t checked = line.size() - fields.back().size() - 1;
  if (fields.back() != FnvHashText(line.substr(0, checked))) return false;
  std::optional<std::string> name = FromHex(fields[0]), input = FromHex(fields[1]), recipe = FromHex(fields[18]),
                             group = FromHex(fields[21]);
  if (!name || !input || !recipe || !group) return false;
  if (!ReadNumber(fields[19], &entry->width) || !ReadNumber(fields[20], &entry->height)) return false;
  if (!ReadIdentity(fields, 2, &entry->inputFile) || !ReadIdentity(fields, 7, &entry->outputFile)) return false;
  FileIdentity data;
  if ((fields[12] != "0" && fields[12] != "1") || !ReadIdentity(fields, 13, &data)) return false;
  entry->dataFile.reset();
  if (fields[12] == "1") entry->dataFile = data;
  *key = std::move(*name);
  entry->input = std::move(*input);
  entry->recipe = std::move(*recipe);
  entry->group = std::move(*group);
  return true;
}

// The record read from the open file `fd`; empty when it cannot be read whole.
UpdateRecord ParseRecord(int fd) {
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};
    if (got == 0) break;
    text.append(buffer, size_t(got));
  }
  UpdateRecord record;
  size_t start = text.find('\n');
  if (start == std::string::npos || std::string_view(text).substr(0, start) != kHeader) return {};
  // A last line without its newline was cut short.
  for (++start; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    std::string key;
    RecordEntry entry;
    if (ReadEntry(std::string_view(text).substr(start, end - start), &key, &entry))
      record.insert_or_assign(std::move(key), std::move(entry));
    start = end + 1;
  }
  return record;
}

}  // namespace

std::string RecordKey(const std::string& output_dir, const std::string& output) {
  // As JoinPath puts the folder before the name.
  const std::string prefix = output_dir.empty() || output_dir.back() == '/' ? output_dir : output_dir + '/';
  return output.compare(0, prefix.size(), prefix) == 0 ? output.substr(prefix.size()) : output;
}

UpdateRecord ReadRecord(const std::string& output_dir) {
  FileDescriptor file(open(JoinPath(output_dir, kRecordName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  return file.get() < 0 ? UpdateRecord() : ParseRecord(file.get());
}

std::optional<Failure> ChangeRecord(const std::string& output_dir, const std::function<void(UpdateRecord&)>& change) {
  FileDescriptor folder(open(output_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return Failure(SystemReason(errno));
  // Released when the folder is closed, after the record's rename.
  while (flock(folder.get(), LOCK_EX) != 0)
    if (errno != EINTR) return Failure("cannot lock " + QuotedName(output_dir) + ": " + SystemReason(errno));
  UpdateRecord record;
  FileDescriptor file(openat(folder.get(), kRecordName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.get() >= 0) record = ParseRecord(file.get());
  file.Close();
  change(record);
  std::string text(kHeader);
  text += '\n';
  for (const auto& [key, entry] : record) text += EntryLine(key, entry) + '\n';
  return ReplaceFile(JoinPath(output_dir, kRecordName), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, folder.get());
}
