// Which files of a run are one and the same, worked out before anything is read or written,
// so that the sheets can stream through the pass and still give what reading every sheet
// before writing the first would give.
#ifndef TESSAROW_WRITE_PLAN_H
#define TESSAROW_WRITE_PLAN_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A sheet's --data file that another file of the run already is: the file sheet `sheet`
// reads, the one it writes, or sheet `sheet`'s own --data file.
struct DataClash {
  enum class Kind { kInput, kOutput, kData } kind;
  size_t sheet;
};

struct WritePlan {
  // For each sheet, the last earlier sheet whose output is the same file, if any: that one
  // is written first, so that the later sheet's output wins.
  std::vector<std::optional<size_t>> earlierSameOutput;
  // The inputs that an earlier sheet's output replaces: read before anything is written,
  // so that they are read as they were when the run started.
  std::vector<bool> readFirst;
  // For each sheet, a number for the file it reads, the same for every input that reads
  // that file; and for the file its output replaces, when some input reads it.
  std::vector<size_t> inputFile;
  std::vector<std::optional<size_t>> outputFile;
  // For each sheet, whether its output replaces a file that was there before the run, that
  // no input reads and that no earlier sheet writes: a file of someone else's.
  std::vector<bool> replacesStranger;
  // For each sheet, one name for its output, the same for every output written to it.
  std::vector<std::string> outputKey;
  // With --data files, for each sheet whose file would replace a sheet of the run or an
  // earlier sheet's --data file: that file, so that the data is not written there.
  std::vector<std::optional<DataClash>> dataClash;
};

// `outputs[i]` is where sheet `inputs[i]` is written. Files read and replaced compare by
// device and inode (names, "./", links, hard links, bind mounts); outputs by the entry
// their write replaces (SameFileKey), so that writes to one file keep command-line order.
// `data_paths[i]`, when given, is where sheet i's --data file goes; they compare as outputs.
WritePlan PlanWrites(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                     const std::vector<std::string>& data_paths = {});

// The first sheet that reads the file sheet i's output replaces. REQUIRES: outputFile[i].
size_t ReaderOfOutput(const WritePlan& plan, size_t i);

#endif  // TESSAROW_WRITE_PLAN_H
