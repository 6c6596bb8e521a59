#include "pass/stack_pass.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <iostream>

#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "files/file_descriptor.h"
#include "files/file_failures.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/output_folder.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "pass/block_plan.h"
#include "pass/data_file_check.h"
#include "pass/dry_run_report.h"
#include "pass/example.h"
#include "pass/frame_data.h"
#include "pass/pass_messages.h"
#include "pass/text_fit.h"

StackPass::StackPass(Example& app, const RunOptions& options)
    : app_(app), options_(options), output_(OutputPath(options.outputDir, options.stackFile)) {}

void StackPass::Fail(const std::string& line) {
  std::cerr << line << std::endl;
  result_.anySheetFailed = true;
}

bool StackPass::CheckOutput(FileDescriptor* folder) {
  const std::string key = SameFileKey(output_);
  for (const std::string& file : sheetFiles)
    if (SameFileKey(file) == key) {
      Fail(FitColumns("tessarow: cannot write " + QuotedName(output_) + " over the input " + QuotedName(file) +
                      (options_.outputDir.empty() ? "; give --stack another name" : "; give -o another folder")));
      return false;
    }
  // Like a strip's, the names are the run's: each is its name in the folder written in,
  // never where a link there leads. A dry run makes no folder and looks the paths up.
  if (!options_.dryRun) {
    std::optional<Failure> failure;
    if (!options_.outputDir.empty()) {
      failure = OpenOutputFolder(options_.outputDir, output_, folder);
    } else {
      *folder = FileDescriptor(open(FolderOf(output_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (folder->get() < 0) failure = SystemFailure(errno);
    }
    if (failure) {
      Fail(SheetError("write", output_, failure->reason));
      return false;
    }
  }
  const int at = folder->get() >= 0 ? folder->get() : AT_FDCWD;
  const std::string name = folder->get() >= 0 ? LastNamePart(output_) : output_;
  struct stat entry;
  if (fstatat(at, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
    Fail(SheetError("write", output_, "it is a symbolic link, which is never followed for --stack"));
    return false;
  }
  if (!options_.frameData) return true;
  const std::string data = FrameDataPath(output_);
  if (std::optional<Failure> refused = DataFileRefusal(data, folder->get())) {
    Fail(DataFileError(output_, data, refused->reason));
    return false;
  }
  return true;
}

bool StackPass::CheckLayers() {
  reads_.resize(sheetFiles.size());
  for (size_t i = 0; i < sheetFiles.size(); ++i) {
    const bool found = i < options_.sheetFound.size() && options_.sheetFound[i];
    if (std::optional<Failure> failure = reads_[i].Start(sheetFiles[i], found))
      Fail(SheetError("read", sheetFiles[i], failure->reason));
  }
  if (result_.anySheetFailed) return false;
  const olc::vi2d size{reads_[0].width(), reads_[0].height()};
  for (size_t i = 1; i < sheetFiles.size(); ++i)
    if (reads_[i].width() != size.x || reads_[i].height() != size.y) {
      Fail(FitColumns("tessarow: cannot stack " + QuotedName(sheetFiles[i]) + ", " + std::to_string(reads_[i].width()) +
                      " x " + std::to_string(reads_[i].height()) + ", on " + QuotedName(sheetFiles[0]) + ", " +
                      std::to_string(size.x) + " x " + std::to_string(size.y) + ": --stack takes sheets of one size"));
      return false;
    }
  if (WholeBlocks(size, options_.blockAxis) == 0) {
    Fail(NoBlockError(sheetFiles[0], LinesOf(size, options_.blockAxis), options_.blockAxis));
    return false;
  }
  if (!options_.layout.Any()) return true;
  std::string reason;
  layout_ = PlanLayout(size, options_, &reason);
  if (!layout_) Fail(LayoutError(sheetFiles[0], reason));
  return layout_.has_value();
}

olc::Sprite StackPass::DrawLayer(const olc::Sprite& sheet) {
  olc::Sprite layer = layout_ ? olc::Sprite(layout_->size.x, layout_->size.y) : olc::Sprite(sheet.width, sheet.height);
  if (layout_) app_.DrawLayout(sheet, &layer, *layout_);
  else app_.ReorderSheet(sheet, &layer, options_.blockAxis, options_.keepTail);
  return layer;
}

PassResult StackPass::Run() {
  FileDescriptor folder;
  if (!CheckLayers() || !CheckOutput(&folder)) return std::move(result_);
  std::optional<olc::Sprite> stack;
  for (size_t i = 0; i < sheetFiles.size(); ++i) {
    olc::Sprite sheet;
    std::optional<Failure> failure = reads_[i].Finish();
    if (!failure) failure = DecodeSheet(reads_[i].bytes().data(), reads_[i].bytes().size(), &sheet);
    reads_[i].Release();
    if (failure) {
      Fail(SheetError("read", sheetFiles[i], failure->reason) + "; nothing written");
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
    const olc::Pixel::Mode mode = app_.GetPixelMode();
    app_.SetPixelMode(olc::Pixel::ALPHA);
    app_.SetDrawTarget(&*stack);
    app_.DrawPartialSprite({0, 0}, &layer, {0, 0}, {layer.width, layer.height});
    app_.SetDrawTarget(nullptr);
    app_.SetPixelMode(mode);
  }
  if (options_.dryRun) {
    const std::string size = std::to_string(reads_[0].width()) + " x " + std::to_string(reads_[0].height());
    std::cerr << FitColumns("tessarow: dry run: " + Plural(sheetFiles.size(), "sheet", "sheets") + " of " + size +
                            " stacked -> " + QuotedName(output_) +
                            (layout_ ? "; writes " + LayoutText(*layout_, options_.layout) : "") +
                            (options_.frameData ? "; --data " + QuotedName(FrameDataPath(output_)) : ""))
              << std::endl;
    return std::move(result_);
  }
  Write(*stack, folder.get());
  return std::move(result_);
}

void StackPass::Write(const olc::Sprite& stack, int folder) {
  FileIdentity identity;
  const std::optional<Failure> failure =
      options_.compactOutput ? SaveCompactPng(stack, {}, output_, 3, nullptr, folder, &identity)
                             : SaveSheet(stack, output_, nullptr, folder, &identity);
  if (failure) return Fail(SheetError("write", output_, failure->reason));
  result_.written.push_back({output_, identity, stack.width, stack.height, std::nullopt, std::nullopt});
  if (options_.verbose && !options_.quiet)
    std::cerr << Plural(sheetFiles.size(), "sheet", "sheets") << " stacked -> " << QuotedName(output_) << std::endl;
  if (!options_.frameData) return;
  const std::string path = FrameDataPath(output_);
  const std::vector<PlannedLine>* lines = layout_ ? &layout_->lines : nullptr;
  const SheetFrames frames = FramesOfOutput(stack, options_, lines);
  const std::string json = FrameDataJson(AnimationsOf({stack.width, stack.height}, frames, options_, lines),
                                         LastNamePart(output_), stack.width, stack.height, options_.frameMs);
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  std::optional<Failure> data = DataFileRefusal(path, folder);
  if (data) data->reason = "it " + data->reason;
  else data = ReplaceFile(path, bytes, json.size(), nullptr, folder);
  if (data) Fail(SheetError("write", path, data->reason));
}
