#include "pass/stack_pass.h"

#include <iostream>

#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "files/file_descriptor.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/output_folder.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "sheet/block_plan.h"
#include "report/dry_run_report.h"
#include "sheet/reorder_sheet.h"
#include "sheet/frame_data.h"
#include "report/pass_messages.h"
#include "base/text_fit.h"

StackPass::StackPass(olc::PixelGameEngine& engine, const RunOptions& options)
    : engine_(engine), options_(options), output_(OutputPath(options.outputDir, options.stackFile)) {}

void StackPass::Fail(const std::string& line) {
  std::cerr << line << std::endl;
  result_.anySheetFailed = true;
}

bool StackPass::CheckLayers() {
  reads_.resize(options_.sheetJobs.size());
  for (size_t i = 0; i < options_.sheetJobs.size(); ++i) {
    if (std::optional<Failure> failure = reads_[i].Start(Input(i), options_.sheetJobs[i].found))
      Fail(SheetError("read", Input(i), failure->reason));
  }
  if (result_.anySheetFailed) return false;
  const olc::vi2d size{reads_[0].width(), reads_[0].height()};
  for (size_t i = 1; i < options_.sheetJobs.size(); ++i)
    if (reads_[i].width() != size.x || reads_[i].height() != size.y) {
      Fail(FitColumns("tessarow: cannot stack " + QuotedName(Input(i)) + ", " + std::to_string(reads_[i].width()) +
                      " x " + std::to_string(reads_[i].height()) + ", on " + QuotedName(Input(0)) + ", " +
                      std::to_string(size.x) + " x " + std::to_string(size.y) + ": --stack takes sheets of one size"));
      return false;
    }
  if (WholeBlocks(size, options_.geometry) == 0) {
    Fail(NoBlockError(Input(0), LinesOf(size, options_.geometry.axis), options_.geometry));
    return false;
  }
  if (!options_.layout.Any()) return true;
  std::string reason;
  layout_ = PlanLayout(size, options_, &reason);
  if (!layout_) Fail(LayoutError(Input(0), reason));
  return layout_.has_value();
}

olc::Sprite StackPass::DrawLayer(const olc::Sprite& sheet) {
  olc::Sprite layer = layout_ ? olc::Sprite(layout_->size.x, layout_->size.y) : olc::Sprite(sheet.width, sheet.height);
  if (layout_) DrawLayout(engine_, sheet, &layer, *layout_);
  else ReorderSheet(engine_, sheet, &layer, options_.geometry, options_.keepTail);
  return layer;
}

PassResult StackPass::Run() {
  if (!CheckLayers()) return std::move(result_);
  std::optional<olc::Sprite> stack;
  for (size_t i = 0; i < options_.sheetJobs.size(); ++i) {
    olc::Sprite sheet;
    std::optional<Failure> failure = reads_[i].Finish();
    if (!failure) failure = DecodeSheet(reads_[i].bytes().data(), reads_[i].bytes().size(), &sheet);
    reads_[i].Release();
    if (failure) {
      Fail(SheetError("read", Input(i), failure->reason) + "; nothing written");
      return std::move(result_);
    }
    if (options_.dryRun) {
      result_.checked.push_back(i);
      continue;
    }
    olc::Sprite layer = DrawLayer(sheet);
    if (!stack) {
      // The bottom layer as it is, so that nothing drawn over it can be told from a sheet of its own.
      stack = std::move(layer);
      continue;
    }
    const olc::Pixel::Mode mode = engine_.GetPixelMode();
    engine_.SetPixelMode(olc::Pixel::ALPHA);
    engine_.SetDrawTarget(&*stack);
    engine_.DrawPartialSprite({0, 0}, &layer, {0, 0}, {layer.width, layer.height});
    engine_.SetDrawTarget(nullptr);
    engine_.SetPixelMode(mode);
  }
  if (options_.dryRun) {
    const std::string size = std::to_string(reads_[0].width()) + " x " + std::to_string(reads_[0].height());
    std::cerr << FitColumns("tessarow: dry run: " + Plural(options_.sheetJobs.size(), "sheet", "sheets") + " of " + size +
                            " stacked -> " + QuotedName(output_) +
                            (layout_ ? "; writes " + LayoutText(*layout_, options_.layout) : "") +
                            (options_.frameData ? "; --data " + QuotedName(FrameDataPath(output_)) : ""))
              << std::endl;
    return std::move(result_);
  }
  Write(*stack);
  return std::move(result_);
}

void StackPass::Write(const olc::Sprite& stack) {
  FileDescriptor folder;
  if (!options_.outputDir.empty())
    if (std::optional<Failure> failure = OpenOutputFolder(options_.outputDir, output_, &folder))
      return Fail(SheetError("write", output_, failure->reason));
  FileIdentity identity;
  const std::optional<Failure> failure =
      options_.compactOutput ? SaveCompactPng(stack, {}, output_, 3, nullptr, folder.get(), &identity)
                             : SaveSheet(stack, output_, nullptr, folder.get(), &identity);
  if (failure) return Fail(SheetError("write", output_, failure->reason));
  result_.written.push_back({output_, identity, stack.width, stack.height, std::nullopt, std::nullopt});
  if (options_.verbose && !options_.quiet)
    std::cerr << Plural(options_.sheetJobs.size(), "sheet", "sheets") << " stacked -> " << QuotedName(output_) << std::endl;
  if (!options_.frameData) return;
  const std::string path = FrameDataPath(output_);
  const std::vector<PlannedLine>* lines = layout_ ? &layout_->lines : nullptr;
  const SheetFrames frames = FramesOfOutput(stack, options_, lines);
  const std::string json = FrameDataJson(AnimationsOf({stack.width, stack.height}, frames, options_, lines),
                                         LastNamePart(output_), stack.width, stack.height, options_.frameMs);
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  if (std::optional<Failure> data = ReplaceFile(path, bytes, json.size(), nullptr, folder.get()))
    Fail(SheetError("write", path, data->reason));
}
