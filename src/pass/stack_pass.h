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
#include "files/file_descriptor.h"
#include "olc/sprite.h"
#include "pass/layout_plan.h"
#include "pass/run_config.h"

class Example;

class StackPass {
 public:
  StackPass(Example& app, const RunOptions& options);

  // Stacks sheetFiles into the --stack file; what it did is in the result.
  PassResult Run();

 private:
  // Reads every sheet's header and checks that all have the first one's size and hold
  // what the options choose; false after saying why when one does not.
  bool CheckLayers();
  // Checks, before anything is read or written, that the output is no input and that
  // neither it nor its --data file is a link or (the data) another tool's file; false after
  // saying why. Outside a dry run *folder is then the folder to write in.
  bool CheckOutput(FileDescriptor* folder);
  // A layer drawn as the run draws a sheet.
  olc::Sprite DrawLayer(const olc::Sprite& sheet);
  void Write(const olc::Sprite& stack, int folder);
  void Fail(const std::string& line);

  Example& app_;
  const RunOptions& options_;
  const std::string output_;
  std::vector<SheetRead> reads_;
  std::optional<LayoutPlan> layout_;
  PassResult result_;
};

#endif  // TESSAROW_STACK_PASS_H
