// What one sheet of the pass carries from step to step, and from its first task to its
// second: the one owner of its file's bytes, its pixels and its canvas for their whole life.
#ifndef TESSAROW_SHEET_WORK_H
#define TESSAROW_SHEET_WORK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "codec/png_chunks.h"
#include "codec/sheet_read.h"
#include "files/file_identity.h"
#include "olc/index_sprite.h"
#include "olc/sprite.h"
#include "sheet/layout_plan.h"
#include "sheet/sheet_loss.h"

struct SheetWork {
  explicit SheetWork(size_t i) : index(i) {}
  const size_t index;
  SheetRead read;
  uint64_t wanted = 0;  // of the budget, once its header is read
  uint64_t cost = 0;    // of the budget, once admitted
  std::unique_ptr<olc::Sprite> sheet;
  PngChunks chunks;
  uint64_t inputBytes = 0;
  SheetLoss loss;
  std::unique_ptr<olc::Sprite> canvas;
  // With --compact, a palette or grey sheet kept as indices and drawn onto a canvas of
  // indices; `sheet` and `canvas` are then empty.
  std::unique_ptr<olc::IndexSprite> indexedSheet;
  std::unique_ptr<olc::IndexSprite> indexedCanvas;
  std::optional<FileIdentity> expected;  // what the output replaces must still be
  // With --only-blocks, --frames or --mirror: how the output is laid out.
  std::optional<LayoutPlan> layout;
};

// The decoded sheet's size, or the output's, however they are held.
inline olc::vi2d SheetSizeOf(const SheetWork& work) {
  return work.indexedSheet ? olc::vi2d{work.indexedSheet->width, work.indexedSheet->height}
                           : olc::vi2d{work.sheet->width, work.sheet->height};
}
inline olc::vi2d CanvasSizeOf(const SheetWork& work) {
  return work.indexedCanvas ? olc::vi2d{work.indexedCanvas->width, work.indexedCanvas->height}
                            : olc::vi2d{work.canvas->width, work.canvas->height};
}

#endif  // TESSAROW_SHEET_WORK_H
