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
  std::optional<FileIdentity> expected;  // what the output replaces must still be
  // With --only-blocks, --frames or --mirror: how the output is laid out.
  std::optional<LayoutPlan> layout;
};

#endif  // TESSAROW_SHEET_WORK_H
