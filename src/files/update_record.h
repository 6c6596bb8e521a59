// The record that --update keeps in an output folder, as a build tool keeps its log in its
// build folder: for each output it wrote, the file it left there and what that file was
// made from. A later run trusts an output only when the record says so and the files are
// still those the record names; whatever the record lacks, or holds damaged, is redone.
#ifndef TESSAROW_UPDATE_RECORD_H
#define TESSAROW_UPDATE_RECORD_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/failure.h"
#include "files/file_identity.h"

// The record's file name inside the output folder.
extern const char kRecordName[];

// What one output was made from, and the files it left.
struct RecordEntry {
  std::string input;  // the sheet's name as the run was given it
  FileIdentity inputFile;
  FileIdentity outputFile;
  std::optional<FileIdentity> dataFile;  // the --data file beside it
  // Everything besides the input that shapes the output's bytes: options and version.
  std::string recipe;
  // The output's size in pixels, and with --data a fingerprint of the outputs of that size
  // written with it, whose frames its data file shares.
  int32_t width = 0;
  int32_t height = 0;
  std::string group;
};

// By the output's name inside the output folder.
using UpdateRecord = std::map<std::string, RecordEntry>;

// The name the record keeps `output`, a path below `output_dir` (OutputPath), under.
std::string RecordKey(const std::string& output_dir, const std::string& output);

// The record of `output_dir`. A missing or unreadable record is empty; a line that is not
// exactly as written (cut short, edited by hand) is left out.
UpdateRecord ReadRecord(const std::string& output_dir);

// Holds an exclusive lock of `output_dir` while it reads the record as it is now, lets
// `change` change it, and writes it back whole, by a temporary file renamed over it, so
// that runs side by side on one folder each see the others' entries and lose none.
std::optional<Failure> ChangeRecord(const std::string& output_dir, const std::function<void(UpdateRecord&)>& change);

#endif  // TESSAROW_UPDATE_RECORD_H
