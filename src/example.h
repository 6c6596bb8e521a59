// The engine application: its on-create hook reorders every sheet of the run configuration.
#ifndef TESSAROW_EXAMPLE_H
#define TESSAROW_EXAMPLE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "olc/pixel_game_engine.h"

// How many whole blocks of four frame rows a sheet this high holds.
int32_t WholeBlocks(int32_t sheet_height);

class Example : public olc::PixelGameEngine {
 public:
  Example();

  // Loads every sheet, redraws each block's rows in N, E, S, W order, writes each result
  // under the sheet's base name, prints "Done!" and returns false, so that no frame runs.
  // With dryRun, says what it would write instead of reordering and writing.
  bool OnUserCreate() override;
  bool OnUserUpdate(float fElapsedTime) override;

  // A canvas of the sheet's size holding its blocks with the rows in N, E, S, W order under
  // the current pixel mode, and with keepTail the rows below them where they were; every
  // other pixel blank. Uses the draw target, so call it on one
  // thread at a time. Throws std::bad_alloc when the canvas cannot be held.
  std::unique_ptr<olc::Sprite> ReorderSheet(const olc::Sprite& sheet);

 private:
  void LoadSheets();
  void ReorderAndWriteSheets(const std::vector<std::string>& outputs);
};

#endif  // TESSAROW_EXAMPLE_H
