// The frame data of a whole run: the sheets of one pixel size are layers of one character
// (body, hair, eyes), so they share one table of animations, and each data file can only
// be made once every sheet of its size is drawn.
#ifndef TESSAROW_FRAME_TABLES_H
#define TESSAROW_FRAME_TABLES_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "olc/sprite.h"
#include "sheet/frame_data.h"
#include "sheet/run_config.h"

class FrameTables {
 public:
  explicit FrameTables(const RunOptions& options) : options_(options) {}

  // Sheet `sheet`, whose output is `size` pixels, holds `frames` on the `lines` of its layout
  // plan (none: on those of its size). Sheets are added in any order, each at most once.
  void Add(size_t sheet, olc::vi2d size, const SheetFrames& frames, std::vector<PlannedLine> lines = {});

  // The sheets added, in command-line order.
  std::vector<size_t> Sheets() const;

  // The animations of the data file of `sheet`, one of those added.
  std::vector<Animation> AnimationsOf(size_t sheet) const;

  // What to say once for the run, about the sheets added, each line worded for standard
  // error: partial frames left out (if `partial`), --blocks names beyond a sheet's blocks,
  // frame counts beyond its cells.
  std::vector<std::string> Warnings(const std::vector<std::string>& sheet_files, bool partial) const;

 private:
  using Size = std::pair<int32_t, int32_t>;
  const RunOptions& options_;
  std::map<size_t, Size> sizeOf_;
  std::map<size_t, std::vector<PlannedLine>> linesOf_;
  std::map<Size, SheetFrames> tables_;
};

#endif  // TESSAROW_FRAME_TABLES_H
