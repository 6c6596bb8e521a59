// The files of a run as the run knows them: each input as it was read, each output as the
// run last left it, so that a file changed by someone else meanwhile is not replaced; and
// what was written. Not locked: the pass touches it under its own lock.
#ifndef TESSAROW_RUN_FILES_H
#define TESSAROW_RUN_FILES_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/file_identity.h"
#include "files/write_plan.h"
#include "sheet/run_config.h"

class RunFiles {
 public:
  explicit RunFiles(const WritePlan& plan) : plan_(plan), written_(plan.outputKey.size()) {}

  // Sheet i's input was read as `identity`; the first reading of a file is the one kept.
  void Read(size_t i, const FileIdentity& identity);
  // Sheet i's output was written; it is kept with the input as the run read it.
  void Wrote(size_t i, WrittenSheet written);
  // Sheet i's --data file was written, beside its written output.
  void WroteData(size_t i, const FileIdentity& identity) { written_[i]->data = identity; }
  // What the file sheet i's output replaces must still be: as the run last wrote it, or
  // else as it was read. None for a file no input reads and no earlier sheet wrote.
  std::optional<FileIdentity> Expected(size_t i) const;
  // What sheet i's write left, if it was written.
  const std::optional<WrittenSheet>& WrittenBy(size_t i) const { return written_[i]; }
  // Whether any sheet from `from` on was written.
  bool AnyWrittenFrom(size_t from) const;
  // The outputs written, each file once in the order of its first sheet, as its last sheet
  // left it.
  std::vector<WrittenSheet> Written() const;

 private:
  const WritePlan& plan_;
  std::map<size_t, FileIdentity> readIdentity_;
  std::map<std::string, FileIdentity> writtenIdentity_;
  std::vector<std::optional<WrittenSheet>> written_;
};

#endif  // TESSAROW_RUN_FILES_H
