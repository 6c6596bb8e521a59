// The pass of --stack: every sheet of the run, reordered and laid out as the others would
// be, drawn over the ones before it into one output, the first at the bottom. Layers of a
// character are a handful of sheets, so they are read one after another on the engine's
// thread; their headers come first, so that a layer missing or of another size stops the
// run before anything is decoded or written.
#ifndef TESSAROW_STACK_PASS_H
#define TESSAROW_STACK_PASS_H

#include <optional>
#include <string>
#include <vector>

#include "codec/sheet_read.h"
#include "olc/pixel_game_engine.h"
#include "olc/sprite.h"
#include "sheet/layout_plan.h"
#include "sheet/run_config.h"


class StackPass {
 public:
  StackPass(olc::PixelGameEngine& engine, const RunOptions& options);

  // Stacks the sheets of `options` into the --stack file; what it did is in the result.
  PassResult Run();

 private:
  // Reads every sheet's header and checks that all have the first one's size and hold
  // what the options choose; false after saying why when one does not.
  bool CheckLayers();
  // A layer drawn as the run draws a sheet.
  olc::Sprite DrawLayer(const olc::Sprite& sheet);
  void Write(const olc::Sprite& stack);
  void Fail(const std::string& line);

  const std::string& Input(size_t i) const { return options_.sheetJobs[i].input; }

  olc::PixelGameEngine& engine_;
  const RunOptions& options_;
  const std::string output_;
  std::vector<SheetRead> reads_;
  std::optional<LayoutPlan> layout_;
  PassResult result_;
};

#endif  // TESSAROW_STACK_PASS_H
