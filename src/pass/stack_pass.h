// The pass of --stack: every sheet of the run, reordered and laid out as the others would
// be, drawn over the ones before it into one output, the first at the bottom. Layers of a
// character are a handful of sheets, so they are read one after another on the engine's
// thread; their headers come first, so that a layer missing or of another size stops the
// run before anything is decoded or written. A layer is held open only while it is read,
// so that any number of them can be stacked.
#ifndef TESSAROW_STACK_PASS_H
#define TESSAROW_STACK_PASS_H

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "codec/sheet_read.h"
#include "files/file_descriptor.h"
#include "olc/pixel_game_engine.h"
#include "olc/sprite.h"
#include "sheet/layout_plan.h"
#include "sheet/run_config.h"
#include "sheet/sheet_loss.h"

class StackPass {
 public:
  StackPass(olc::PixelGameEngine& engine, const RunOptions& options);

  // Stacks the sheets of `options` into the --stack file; what it did is in the result.
  PassResult Run();

 private:
  // Reads every sheet's header and checks that all have the first one's size (a walk's
  // images of another size than --sheet-size left out) and hold what the options choose;
  // false after saying why when one does not.
  bool CheckLayers();
  // What making the stack takes at most, and the run's budget.
  uint64_t MemoryNeed() const;
  uint64_t Budget() const;
  // Whether the stack can be made in the memory there is: false after saying so.
  bool CheckMemory();
  // Layer i of the run, decoded; false after saying why when it cannot be.
  bool ReadLayer(size_t i, olc::Sprite* sheet);
  // After a signal: the stop line said, as the pass says it.
  void SayStopped();
  // Checks, before anything is read or written, that the output is no input and that
  // neither it nor its --data file is a link or (the data) another tool's file; false after
  // saying why. Outside a dry run *folder is then the folder to write in.
  bool CheckOutput(FileDescriptor* folder);
  // A layer drawn as the run draws a sheet.
  olc::Sprite DrawLayer(const olc::Sprite& sheet);
  void Write(const olc::Sprite& stack, int folder);
  void Fail(const std::string& line);

  const std::string& Input(size_t i) const { return options_.sheetJobs[i].input; }

  olc::PixelGameEngine& engine_;
  const RunOptions& options_;
  const std::string output_;
  // The sheets stacked, by their place in the run, and the size they share.
  std::vector<size_t> layers_;
  olc::vi2d size_{0, 0};
  uint64_t largestFile_ = 0;
  // Each layer's header read, kept open only when it cannot be opened again (a pipe).
  std::vector<SheetRead> reads_;
  std::optional<LayoutPlan> layout_;
  LossSummary losses_;
  SheetLoss loss_;  // all layers' together, for the dry run's line
  std::atomic<int> stopSignal_{0};
  std::atomic<bool> renamed_{false};
  PassResult result_;
};

#endif  // TESSAROW_STACK_PASS_H
