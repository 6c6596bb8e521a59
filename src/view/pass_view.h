// What the window shows while the pass runs: the sheet just drawn (its first block, scaled
// to fit, its rows labelled N, E, S, W), the sheet's name, and a bar of the sheets done.
#ifndef TESSAROW_PASS_VIEW_H
#define TESSAROW_PASS_VIEW_H

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

#include "olc/index_sprite.h"
#include "olc/pixel_game_engine.h"
#include "olc/sprite.h"
#include "report/progress_line.h"
#include "sheet/block_plan.h"

// The window's picture of the pass, drawn on the engine's thread after each sheet.
class PassView {
 public:
  // `output_order` labels the lines of the blocks of `geometry`; `progress` is erased before a
  // notice is printed, and notices are printed only when `notices`.
  PassView(std::string output_order, const SheetGeometry& geometry, ProgressLine* progress, bool notices)
      : outputOrder_(std::move(output_order)), geometry_(geometry), progress_(progress), notices_(notices) {}

  // Shows `canvas`, just drawn from `sheet_file`, in the window, or for a sheet that failed
  // (no canvas) its name alone; `done` of `total` sheets are finished, this one included,
  // `failed` of them failed. Without a window it does nothing at all. It draws at
  // most 30 times a second, and always for the last sheet; calls in between are passed
  // over. When the window has gone (closed, or its display lost), the first call after
  // says so, once.
  void Show(olc::PixelGameEngine& engine, const olc::Sprite* canvas, const std::string& sheet_file, size_t done,
            size_t failed, size_t total);
  // The same for a canvas of palette indices.
  void Show(olc::PixelGameEngine& engine, const olc::IndexSprite& canvas, const std::string& sheet_file, size_t done,
            size_t failed, size_t total);

 private:
  const std::string outputOrder_;
  const SheetGeometry geometry_;
  ProgressLine* const progress_;
  const bool notices_;
  // Whether a sheet is to be drawn now; says once that the window has gone.
  bool Due(olc::PixelGameEngine& engine, size_t done, size_t total);

  bool lossSaid_ = false;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// The drawing itself, into the engine's screen, a block being four frame lines of
// `geometry` labelled with the letters of
// `output_order`; no block without a canvas. The count names the failed sheets, and the bar
// shows them in a colour of their own after the others. The pixel mode and the draw target
// are left as they were.
void DrawPassView(olc::PixelGameEngine& engine, const olc::Sprite* canvas, const std::string& output_order,
                  const SheetGeometry& geometry, const std::string& sheet_file, size_t done, size_t failed,
                  size_t total);

#endif  // TESSAROW_PASS_VIEW_H
