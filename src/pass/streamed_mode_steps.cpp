// The steps the modes of a run give a sheet in the streamed pass: the dry run's report and
// --check's verdict in place of the canvas and the write, and with --data the frame data
// after the write.
#include <fcntl.h>

#include <cerrno>
#include <iostream>
#include <set>
#include <utility>

#include "base/text_fit.h"
#include "base/thread_pool.h"
#include "files/data_file_check.h"
#include "files/file_failures.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "files/rename_gate.h"
#include "pass/frame_tables.h"
#include "pass/mode_steps.h"
#include "pass/sheet_steps.h"
#include "pass/streamed_pass.h"
#include "pass/strip_check.h"
#include "report/dry_run_report.h"
#include "report/grid_check.h"
#include "report/pass_messages.h"
#include "report/sheet_warnings.h"
#include "sheet/frame_data.h"
#include "sheet/strip_split.h"

// Works out a sheet's dry-run line and refusal, frees the sheet and finishes it. When the line
// needs frame data, only its parts are kept in dryRunText, and QueueDue holds back this sheet and
// those after it until FinishFrameData completes the line.
void StreamedPass::Report(SheetWork& work) {
  const size_t i = work.index;
  const LayoutPlan* layout = work.layout ? &*work.layout : nullptr;
  DryRunText text =
      DryRunParts(Input(i), *work.sheet, outputs_[i], work.loss, replacedTexts_[i], work.chunks, options_, layout);
  std::optional<SheetFrames> frames;
  // --split says its strips' data in the line itself.
  if (options_.frameData && !options_.split) frames = FramesOfSheet(*work.sheet, options_, layout);
  std::optional<std::string> clash = DataClashText(i);
  if (!clash && options_.frameData && !options_.split) {
    clash = DataRefusalText(work);
    // Not written, the sheet takes no part in the data of its size.
    if (clash) frames.reset();
  }
  if (options_.split) {
    const std::vector<Strip> strips = StripsOfWork(work);
    // This also records the sheet as the owner of its strips, so a dry run finds two sheets that
    // would write the same strip. No folder is open, hence the -1.
    clash = StripRefusalText(i, strips, -1);
    const std::vector<std::string> replaced = ReplacedStrips(strips, -1);
    if (!clash && !replaced.empty() && options_.outputDir.empty())
      text.tail += "; " + StrangerStripsText(replaced, "replaces ");
  }
  // With --data the line waits for the data, which every sheet of its size shares.
  std::string line = frames ? "" : DryRunLine(text, "");
  // When the line waits for its data, the text is just the line break and the refusal, and
  // FinishFrameData puts the line in front.
  if (clash) line += "\n" + *clash;
  // The last use of the pixels is behind us. The sprite is freed before its cost is given back, so
  // that the budget does not offer memory still in use.
  work.sheet.reset();
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  report_.AddRead(i, work.cost);
  // There is no canvas to draw, but DrawNext waits for each sheet's turn, so this one has to be
  // marked ready too.
  MarkReady(i);
  result_.checked.push_back(i);
  if (frames) {
    state_[i].dryRunText = std::move(text);
    if (work.layout) state_[i].lines = work.layout->lines;
  }
  state_[i].frames = std::move(frames);
  Finish(i, {std::move(line), clash.has_value()});
}

// Tells why a sheet's data could not be written, before anything is drawn: first two animations
// that would share a name, then a file in the way.
std::optional<std::string> StreamedPass::DataRefusalText(const SheetWork& work) const {
  const size_t i = work.index;
  const std::string path = FrameDataPath(outputs_[i]);
  // The layout's size counts when there is one, because the animations are those of the output and
  // not of the sheet read.
  const olc::vi2d size = work.layout ? work.layout->size : SheetSizeOf(work);
  if (std::optional<std::string> name =
          SharedAnimationName(size, options_, work.layout ? &work.layout->lines : nullptr))
    return SharedNameError(outputs_[i], *name);
  if (std::optional<Failure> refused = DataFileRefusal(path, -1))
    return DataFileError(outputs_[i], path, refused->reason);
  return std::nullopt;
}

// Gives the clash that the write plan found for this sheet, if there is one. The other file is
// named by its output when the clash is with an output, and by its input otherwise.
std::optional<std::string> StreamedPass::DataClashText(size_t i) const {
  if (plan_.dataClash.empty() || !plan_.dataClash[i]) return std::nullopt;
  const DataClash& clash = *plan_.dataClash[i];
  const std::string& other = clash.kind == DataClash::Kind::kOutput ? outputs_[clash.sheet] : Input(clash.sheet);
  return DataClashError(FrameDataPath(outputs_[i]), other, clash.kind == DataClash::Kind::kData);
}

// An empty line from GridMisfitLine means that the sheet fits. A misfit is finished as a failed
// message, which makes the run fail once QueueDue reaches it.
void StreamedPass::CheckGrid(SheetWork& work) {
  const size_t i = work.index;
  std::string line = GridMisfitLine(options_.geometry, Input(i), work.sheet->width, work.sheet->height);
  work.sheet.reset();
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  report_.AddChecked(line.empty());
  MarkReady(i);
  // Taken before the line is moved into the message, after which its content can no longer be
  // relied on.
  const bool misfit = !line.empty();
  Finish(i, {std::move(line), misfit});
}

// The sheet must have been written, as its WrittenBy entry is used unchecked; FinishFrameData
// picks only such sheets.
StreamedPass::Message StreamedPass::WriteData(size_t i, const std::vector<Animation>& animations) {
  FileIdentity identity;
  if (std::optional<std::string> error = WriteFrameData(animations, *files_.WrittenBy(i), options_, &identity))
    return {std::move(*error), true};
  // Several threads write data at once, so files_ is changed under the lock, taken only after the
  // slow write.
  std::lock_guard<std::mutex> lock(mutex_);
  files_.WroteData(i, identity);
  return {};
}

// Runs once ProcessAll is over, since the data of one size depends on all its sheets. It gathers
// their frames into tables, then completes the waiting lines in a dry run or writes the data files
// otherwise.
void StreamedPass::FinishFrameData() {
  if (!options_.frameData || options_.checkGrid) return;
  // Of the sheets that share an output, the last one written is the one its data is of.
  FrameTables tables(options_);
  std::set<std::string> outputsTaken;
  // Goes backwards: with three sheets, 2, 1, 0. The test comes before the decrement, so the
  // unsigned index does not wrap inside the loop.
  for (size_t i = count_; i-- > 0;) {
    const SheetState& sheet = state_[i];
    if (!sheet.frames) continue;
    const std::optional<WrittenSheet>& written = files_.WrittenBy(i);
    if (options_.dryRun) {
      tables.Add(i, {sheet.dryRunText->width, sheet.dryRunText->height}, *sheet.frames, sheet.lines);
    } else if (!sheet.strips.empty()) {
      tables.Add(i, sheet.splitSize, *sheet.frames, sheet.lines);
    } else if (written && outputsTaken.insert(plan_.outputKey[i]).second) {
      tables.Add(i, {written->width, written->height}, *sheet.frames, sheet.lines);
    }
  }
  const std::vector<size_t> sheets = tables.Sheets();
  if (options_.dryRun) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t k : sheets) {
        SheetState& sheet = state_[k];
        sheet.message->text =
            DryRunLine(*sheet.dryRunText, DryRunDataText(outputs_[k], tables.AnimationsOf(k), sheet.frames->partialCell,
                                                         options_.geometry.axis)) +
            sheet.message->text;
      }
      // Clearing dryRunText is what lets QueueDue pass these sheets. PrintDue takes the lock
      // itself, so this block has to end first.
      for (SheetState& sheet : state_) sheet.dryRunText.reset();
      QueueDue();
    }
    PrintDue();
  } else {
    // Each thread fills only its own slot, so no lock is needed here and the messages come out in
    // the order of sheets.
    std::vector<Message> messages(sheets.size());
    ForEachIndex(sheets.size(), jobs_, [&](size_t k) {
      if (options_.split) messages[k] = WriteStripData(sheets[k], tables.AnimationsOf(sheets[k]));
      else if (!DataClashText(sheets[k])) messages[k] = WriteData(sheets[k], tables.AnimationsOf(sheets[k]));
    });
    progress_->Clear();
    for (const Message& message : messages) {
      if (!message.text.empty()) std::cerr << message.text << std::endl;
      if (message.failed) result_.anySheetFailed = true;
    }
  }
  if (!options_.quiet) report_.SetFrameWarnings(tables.Warnings(InputsOf(options_.sheetJobs), !options_.dryRun));
}

// Cuts the output into strips by the best size known so far: the canvas, else the layout, else the
// sheet. With neither of the first two the sheet must still be held, so Report calls this before
// freeing it.
std::vector<Strip> StreamedPass::StripsOfWork(const SheetWork& work) const {
  const olc::vi2d size = work.canvas   ? olc::vi2d{work.canvas->width, work.canvas->height}
                         : work.layout ? work.layout->size
                                       : olc::vi2d{work.sheet->width, work.sheet->height};
  return StripsOf(outputs_[work.index], size, options_, work.layout ? work.layout->lines : std::vector<PlannedLine>{});
}

// Called before the draw with no folder and again just before the write with the open one. The
// second call finds the sheet's own entries in stripOwners_ and lets them pass.
std::optional<std::string> StreamedPass::StripRefusalText(size_t i, const std::vector<Strip>& strips, int folder) {
  std::vector<std::string> keys;
  for (const Strip& strip : strips) {
    keys.push_back(SameFileKey(strip.path));
    if (inputKeys_.count(keys.back())) return StripRefusedError(Input(i), strip.path, "it is a sheet of this run");
  }
  if (std::optional<StripRefusal> refused = RefusedStrip(strips, folder, options_.frameData))
    return StripRefusedError(Input(i), refused->strip, refused->reason);
  std::lock_guard<std::mutex> lock(mutex_);
  // All strips are tested before one is recorded, under a single lock, so a sheet refused here
  // claims nothing new and two workers cannot both take a strip. If sheet 3 owns a strip that
  // sheet 5 wants, 5 is refused and 3 is named.
  for (size_t k = 0; k < strips.size(); ++k) {
    auto owner = stripOwners_.find(keys[k]);
    if (owner != stripOwners_.end() && owner->second != i)
      return StripRefusedError(Input(i), strips[k].path,
                               "it is a strip of " + QuotedName(Input(owner->second)) + " too");
  }
  for (const std::string& key : keys) stripOwners_.emplace(key, i);
  return std::nullopt;
}

// Writes a drawn sheet as separate strip files in one opened folder, and gathers what there is to
// say into one message, so that its lines stay together.
StreamedPass::Message StreamedPass::WriteStrips(SheetWork& work) {
  const size_t i = work.index;
  const std::string& output = outputs_[i];
  FileDescriptor folder;
  if (std::optional<std::string> failed = OpenWriteFolder(options_, output, output, &folder)) return {*failed, true};
  const std::vector<Strip> strips = StripsOfWork(work);
  if (std::optional<std::string> refused = StripRefusalText(i, strips, folder.get())) return {*refused, true};
  std::vector<std::string> said;
  if (options_.outputDir.empty() && !options_.quiet)
    if (const std::vector<std::string> replaced = ReplacedStrips(strips, folder.get()); !replaced.empty())
      said.push_back(FitColumns("tessarow: warning: " + StrangerStripsText(replaced, "replaced ")));
  bool failed = false;
  uint64_t bytes = 0;
  // A sheet with a strip in place counts as written after a second signal.
  const RenameWatch watch([this, i] {
    // The watch takes mutex_ when a strip is put in place, so the lock must not be held during the
    // writes below.
    std::lock_guard<std::mutex> lock(mutex_);
    state_[i].renamed = true;
  });
  // A strip that cannot be written is named, and the others are still written.
  for (const Strip& strip : strips) {
    const olc::Sprite pixels = CutStrip(*work.canvas, strip.rect);
    FileIdentity identity;
    if (std::optional<Failure> failure =
            WriteSheetFile(pixels, work.chunks, strip.path, nullptr, folder.get(), options_, jobs_, &identity)) {
      said.push_back(WriteError(Input(i), strip.path, failure->reason));
      failed = true;
      continue;
    }
    bytes += uint64_t(identity.size);
    if (options_.verbose && !options_.quiet) said.push_back(WrittenLine(Input(i), strip.path));
  }
  std::string text;
  for (const std::string& line : said) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // One failed strip keeps the sheet out of the report's count and out of the frame data, though
  // the strips already written stay.
  if (failed) return {text, true};
  report_.AddWritten(work.inputBytes, bytes, work.loss, false);
  // For --preview: the strips together are this sheet drawn.
  result_.checked.push_back(i);
  if (options_.frameData) {
    // FinishFrameData tells a split sheet by its strips not being empty, and takes splitSize as
    // the size its frames were measured on.
    state_[i].strips = strips;
    state_[i].splitSize = {work.canvas->width, work.canvas->height};
  }
  return {text, false};
}

// Writes a data file for each strip of a sheet, going on after a failure so that the other strips
// still get theirs.
StreamedPass::Message StreamedPass::WriteStripData(size_t i, const std::vector<Animation>& animations) {
  const std::string& output = outputs_[i];
  FileDescriptor folder;
  if (std::optional<std::string> failed = OpenWriteFolder(options_, output, output, &folder)) return {*failed, true};
  Message message;
  for (const Strip& strip : state_[i].strips) {
    std::vector<Animation> own;
    for (const Animation& animation : animations)
      if (animation.name == strip.animation) own.push_back(animation);
    for (Animation& animation : own)
      for (FrameRect& frame : animation.frames) {
        // Frames are placed on the whole canvas but must count from the strip's corner: with a
        // strip at 0, 128, a frame at 64, 128 becomes 64, 0.
        frame.x -= strip.rect.pos.x;
        frame.y -= strip.rect.pos.y;
      }
    const std::string path = FrameDataPath(strip.path);
    const std::string json =
        FrameDataJson(own, LastNamePart(strip.path), strip.rect.size.x, strip.rect.size.y, options_.frameMs);
    const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
    // Decided before the strips were written; looked at again in the very folder written in.
    std::optional<Failure> failure = DataFileRefusal(path, folder.get());
    // The refusal is a bare phrase, and SheetError is given it as a clause with a subject.
    if (failure) failure->reason = "it " + failure->reason;
    else failure = ReplaceFile(path, bytes, json.size(), nullptr, folder.get());
    if (failure) {
      if (!message.text.empty()) message.text += '\n';
      message.text += SheetError("write", path, failure->reason);
      message.failed = true;
    }
  }
  return message;
}
