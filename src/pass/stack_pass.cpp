/*
 * Draws the layers of a run over one another into a single image and, with --data, writes the
 * frame data of that image too. Run makes the checks first: CheckLayers picks the layers by their
 * headers and settles size_ and layout_, CheckOutput refuses a bad target and opens its folder,
 * and CheckMemory works from what CheckLayers found, so it has to come later. Then each layer is
 * read, decoded, drawn and blended in turn, and Write saves the result. Errors go through Fail,
 * whose flag in result_ keeps the stack from being written, while a signal is noted in stopSignal_
 * and looked at between steps.
 */
#include "pass/stack_pass.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "base/text_fit.h"
#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "files/data_file_check.h"
#include "files/file_descriptor.h"
#include "files/file_failures.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/output_folder.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "files/rename_gate.h"
#include "report/dry_run_report.h"
#include "report/pass_messages.h"
#include "sheet/block_plan.h"
#include "sheet/frame_data.h"
#include "sheet/reorder_sheet.h"
#include "system/interrupt.h"
#include "system/memory_budget.h"
#include "system/memory_limits.h"

namespace {

// The engine's thread and the signal watch's.
constexpr unsigned kThreads = 2;

}  // namespace

// The engine and the options are held by reference, so both must outlive the pass.
StackPass::StackPass(olc::PixelGameEngine& engine, const RunOptions& options)
    : engine_(engine), options_(options), output_(OutputPath(options.outputDir, options.stackFile)) {}

// A budget of 0 in the options stands for none given, and the default for the pass's threads takes
// its place.
uint64_t StackPass::Budget() const { return options_.memoryBudget ? options_.memoryBudget : DefaultBudget(kThreads); }

// Failing stops nothing by itself: the caller returns or goes on, and CheckLayers and Run look at
// the flag later.
void StackPass::Fail(const std::string& line) {
  std::cerr << line << std::endl;
  result_.anySheetFailed = true;
}

bool StackPass::CheckOutput(FileDescriptor* folder) {
  // Keys are compared instead of the paths' text, since two spellings can lead to one file.
  const std::string key = SameFileKey(output_);
  for (const SheetJob& job : options_.sheetJobs)
    if (SameFileKey(job.input) == key) {
      const std::string& file = job.input;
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
  // With the folder open, out/hero.png is looked up as hero.png inside it, so renaming the folder
  // meanwhile does not change which entry is meant. In a dry run the descriptor is still unset,
  // and the whole path is used.
  const int at = folder->get() >= 0 ? folder->get() : AT_FDCWD;
  const std::string name = folder->get() >= 0 ? LastNamePart(output_) : output_;
  struct stat entry;
  // Without AT_SYMLINK_NOFOLLOW the call would describe the link's target and S_ISLNK could not
  // hold. A name that does not exist yet makes the call fail, which counts as no link in the way.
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
  // One reader for each job, not for each layer, so that reads_, Input and the numbers kept in
  // layers_ share the job's index.
  reads_.resize(options_.sheetJobs.size());
  std::vector<size_t> otherSize;
  for (size_t i = 0; i < options_.sheetJobs.size(); ++i) {
    const bool found = options_.sheetJobs[i].found;
    if (std::optional<Failure> failure = reads_[i].Start(Input(i), found)) {
      // A wait for a pipe ended by a signal is no fault of the file.
      if (stopSignal_) return false;
      // The loop goes on, so that later unreadable sheets are named in the same run; the flag is
      // checked after it.
      Fail(SheetError("read", Input(i), failure->reason));
      continue;
    }
    const olc::vi2d size{reads_[i].width(), reads_[i].height()};
    // Taken before the size filter: a skipped image can raise the memory estimate, but no layer is
    // left out of it.
    largestFile_ = std::max<uint64_t>(largestFile_, reads_[i].fileSize());
    // A regular file is opened again when its turn comes.
    if (reads_[i].fileSize() > 0) reads_[i].Release();
    if (options_.sheetSize.x > 0 && size != options_.sheetSize) {
      if (found) {
        otherSize.push_back(i);
        if (options_.verbose && !options_.quiet)
          std::cerr << SkippedOtherSizeLine(Input(i), size, options_.sheetSize) << std::endl;
      } else {
        Fail(OtherSizeError(Input(i), size, options_.sheetSize));
      }
      continue;
    }
    // The first sheet kept sets size_. It is pushed before the comparison, so layers_[0] is there
    // for the message to name.
    if (layers_.empty()) size_ = size;
    layers_.push_back(i);
    if (size != size_) {
      Fail(FitColumns("tessarow: cannot stack " + QuotedName(Input(i)) + ", " + std::to_string(size.x) + " x " +
                      std::to_string(size.y) + ", on " + QuotedName(Input(layers_[0])) + ", " +
                      std::to_string(size_.x) + " x " + std::to_string(size_.y) +
                      ": --stack takes sheets of one size"));
      return false;
    }
  }
  if (!otherSize.empty() && !options_.quiet)
    std::cerr << SkippedOtherSizeSummary(otherSize.size(), Input(otherSize[0]), options_.sheetSize) << std::endl;
  if (result_.anySheetFailed) return false;
  // No sheet failed, yet none passed the size filter either. From here on layers_[0] exists, which
  // the later messages rely on.
  if (layers_.empty()) {
    Fail("tessarow: nothing to stack: no image found is of the --sheet-size " + std::to_string(options_.sheetSize.x) +
         "x" + std::to_string(options_.sheetSize.y));
    return false;
  }
  if (WholeBlocks(size_, options_.geometry) == 0) {
    Fail(NoBlockError(Input(layers_[0]), LinesOf(size_, options_.geometry.axis), options_.geometry));
    return false;
  }
  if (!options_.layout.Any()) return true;
  std::string reason;
  // layout_ stays empty when no layout is asked for, and the later steps take that as plain
  // reordering.
  layout_ = PlanLayout(size_, options_, &reason);
  if (!layout_) Fail(LayoutError(Input(layers_[0]), reason));
  return layout_.has_value();
}

uint64_t StackPass::MemoryNeed() const {
  // A layer decoded and drawn as a sheet is, and the stack it is drawn over.
  const olc::vi2d output = layout_ ? layout_->size : size_;
  // The larger side is taken on each axis: a 512 x 2048 sheet laid out as 1024 x 1024 is costed as
  // 1024 x 2048. The stack itself adds 1024 x 1024 x 4 bytes, or 4 MiB. The casts come before the
  // product, so it cannot overflow an int.
  return SheetCost(std::max(size_.x, output.x), std::max(size_.y, output.y), largestFile_, options_.compactOutput) +
         uint64_t(output.x) * uint64_t(output.y) * sizeof(olc::Pixel);
}

bool StackPass::CheckMemory() {
  const uint64_t need = MemoryNeed(), available = AvailableMemory(kThreads);
  // Only the available memory decides; the budget just enters the figure in the message.
  if (need <= available) return true;
  Fail(TooLargeError(Input(layers_[0]), size_.x, size_.y, need, std::min(Budget(), available)) + "; nothing written");
  return false;
}

bool StackPass::ReadLayer(size_t i, olc::Sprite* sheet) {
  SheetRead& read = reads_[i];
  std::optional<Failure> failure;
  // Empty bytes mean CheckLayers released the file, so it is started again from its header. A pipe
  // still holds the bytes read from it, which could not be read a second time.
  if (read.bytes().empty()) failure = read.Start(Input(i), options_.sheetJobs[i].found);
  if (!failure) failure = read.Finish();
  if (!failure) failure = DecodeSheet(read.bytes().data(), read.bytes().size(), sheet);
  // Decoding reads from these bytes, so they go only after it, and on a failure as well.
  read.Release();
  // Comes before the failure is reported, so a read cut short by a signal is not blamed on the
  // file.
  if (stopSignal_) return false;
  // The file may have been opened twice, and the layout, the memory check and the blending all
  // count on size_.
  if (!failure && (sheet->width != size_.x || sheet->height != size_.y))
    failure = Failure("it changed since its header was read");
  if (failure) Fail(SheetError("read", Input(i), failure->reason) + "; nothing written");
  return !failure;
}

void StackPass::SayStopped() {
  result_.stopSignal = stopSignal_;
  const size_t written = result_.written.size();
  std::cerr << StopLine(SignalName(stopSignal_), written, 1, written, output_, output_) << std::endl;
}

olc::Sprite StackPass::DrawLayer(const olc::Sprite& sheet) {
  olc::Sprite layer = layout_ ? olc::Sprite(layout_->size.x, layout_->size.y) : olc::Sprite(sheet.width, sheet.height);
  if (layout_) DrawLayout(engine_, sheet, &layer, *layout_);
  else ReorderSheet(engine_, sheet, &layer, options_.geometry, options_.keepTail);
  return layer;
}

PassResult StackPass::Run() {
  InterruptWatch watch([this](int signal_number) { stopSignal_ = signal_number; },
                       [this](int signal_number) {
                         // Uses renamed_ and not result_.written, because this can be asked for
                         // while Write is still at work, with the output in place but not yet
                         // listed.
                         const size_t written = renamed_ ? 1 : 0;
                         return StopLine(SignalName(signal_number), written, 1, written, output_, output_);
                       });
  FileDescriptor folder;
  if (!CheckLayers() || !CheckOutput(&folder) || !CheckMemory()) {
    if (stopSignal_) SayStopped();
    return std::move(result_);
  }
  std::optional<olc::Sprite> stack;
  for (size_t i : layers_) {
    olc::Sprite sheet;
    // Ends the loop on a signal as well as on a failure; the two checks after the loop tell them
    // apart.
    if (!ReadLayer(i, &sheet)) break;
    const SheetLoss loss = layout_ ? CountLayoutLoss(sheet, *layout_, options_)
                                   : CountLoss(sheet, options_.geometry, options_.copyAlpha, options_.keepTail);
    losses_.Add(loss);
    loss_.pixels += loss.pixels;
    loss_.tailStart = loss.tailStart;
    // Pixels add up over the layers, but lines do not, since layers of one size leave the same
    // tail: three layers with 16 tail lines each give 16, not 48.
    loss_.tailLines = std::max(loss_.tailLines, loss.tailLines);
    // A dry run still decodes each layer, because the loss is counted from its pixels, but draws
    // nothing.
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
    // Alpha blending lets the layers below show through clear pixels. The mode is put back
    // afterwards, and the draw target too, as stack is local to Run and the engine must not keep a
    // pointer to it.
    engine_.SetPixelMode(olc::Pixel::ALPHA);
    engine_.SetDrawTarget(&*stack);
    engine_.DrawPartialSprite({0, 0}, &layer, {0, 0}, {layer.width, layer.height});
    engine_.SetDrawTarget(nullptr);
    engine_.SetPixelMode(mode);
  }
  if (stopSignal_) {
    SayStopped();
    return std::move(result_);
  }
  if (result_.anySheetFailed) return std::move(result_);
  if (options_.dryRun) {
    const std::string size = std::to_string(size_.x) + " x " + std::to_string(size_.y);
    std::string line = "tessarow: dry run: " + Plural(layers_.size(), "sheet", "sheets") + " of " + size +
                       " stacked -> " + QuotedName(output_) +
                       (layout_ ? "; writes " + LayoutText(*layout_, options_.layout) : "") +
                       (options_.frameData ? "; --data " + QuotedName(FrameDataPath(output_)) : "");
    for (const std::string& lost : LossTexts(loss_, LinesOf(size_, options_.geometry.axis), options_.geometry.axis))
      line += "; " + lost;
    line += "; needs " + MiBText(MemoryNeed()) + " (budget " + MiBText(Budget()) + ")";
    std::cerr << FitColumns(line) << std::endl;
    return std::move(result_);
  }
  {
    // Watches only while Write runs, so that renamed_ turns true once the output is in place.
    const RenameWatch renames([this] { renamed_ = true; });
    Write(*stack, folder.get());
  }
  if (stopSignal_) SayStopped();
  else if (!options_.quiet && !result_.written.empty())
    for (const std::string& line : losses_.Lines(layers_.size(), options_.geometry.axis))
      std::cerr << line << std::endl;
  return std::move(result_);
}

void StackPass::Write(const olc::Sprite& stack, int folder) {
  FileIdentity identity;
  const std::optional<Failure> failure = options_.compactOutput
                                             ? SaveCompactPng(stack, {}, output_, 3, nullptr, folder, &identity)
                                             : SaveSheet(stack, output_, nullptr, folder, &identity);
  if (failure) return Fail(SheetError("write", output_, failure->reason));
  // Listed before the data is written: if the data then fails, the run counts as failed but the
  // stack still counts as written.
  result_.written.push_back({output_, identity, stack.width, stack.height, std::nullopt, std::nullopt});
  if (options_.verbose && !options_.quiet)
    std::cerr << Plural(layers_.size(), "sheet", "sheets") << " stacked -> " << QuotedName(output_) << std::endl;
  if (!options_.frameData) return;
  const std::string path = FrameDataPath(output_);
  const std::vector<PlannedLine>* lines = layout_ ? &layout_->lines : nullptr;
  const SheetFrames frames = FramesOfOutput(stack, options_, lines);
  const std::string json = FrameDataJson(AnimationsOf({stack.width, stack.height}, frames, options_, lines),
                                         LastNamePart(output_), stack.width, stack.height, options_.frameMs);
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  // Asked again although CheckOutput did, since another file may have appeared while the layers
  // were read and drawn.
  std::optional<Failure> data = DataFileRefusal(path, folder);
  if (data) data->reason = "it " + data->reason;
  else data = ReplaceFile(path, bytes, json.size(), nullptr, folder);
  if (data) Fail(SheetError("write", path, data->reason));
}
