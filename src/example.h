// The engine application: its on-create hook reorders every sheet of the run configuration.
#ifndef TESSAROW_EXAMPLE_H
#define TESSAROW_EXAMPLE_H

#include "olc/pixel_game_engine.h"

class Example : public olc::PixelGameEngine {
 public:
  Example();

  // Loads every sheet, redraws each block's rows in N, E, S, W order, writes each result
  // under the sheet's base name, prints "Done!" and returns false, so that no frame runs.
  bool OnUserCreate() override;
  bool OnUserUpdate(float fElapsedTime) override;
};

#endif  // TESSAROW_EXAMPLE_H
