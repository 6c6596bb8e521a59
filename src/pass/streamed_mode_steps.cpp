// The steps the modes of a run give a sheet in the streamed pass: the dry run's report and
// --check's verdict in place of the canvas and the write, and with --data the frame data
// after the write.
#include <fcntl.h>

#include <cerrno>
#include <iostream>
#include <set>
#include <utility>

#include "report/dry_run_report.h"
#include "sheet/frame_data.h"
#include "report/grid_check.h"
#include "base/thread_pool.h"
#include "pass/frame_tables.h"
#include "files/data_file_check.h"
#include "files/file_failures.h"
#include "files/file_replace.h"
#include "files/rename_gate.h"
#include "files/link_walk.h"
#include "files/output_name.h"
#include "pass/mode_steps.h"
#include "pass/sheet_steps.h"
#include "sheet/strip_split.h"
#include "report/pass_messages.h"
#include "pass/streamed_pass.h"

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
  // With --data the line waits for the data, which every sheet of its size shares.
  std::string line = frames ? "" : DryRunLine(text, "");
  if (clash) line += "\n" + *clash;
  work.sheet.reset();
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  report_.AddRead(i, work.cost);
  MarkReady(i);
  result_.checked.push_back(i);
  if (frames) {
    state_[i].dryRunText = std::move(text);
    if (work.layout) state_[i].lines = work.layout->lines;
  }
  state_[i].frames = std::move(frames);
  Finish(i, {std::move(line), clash.has_value()});
}

std::optional<std::string> StreamedPass::DataRefusalText(const SheetWork& work) const {
  const size_t i = work.index;
  const std::string path = FrameDataPath(outputs_[i]);
  const olc::vi2d size = work.layout ? work.layout->size : olc::vi2d{work.sheet->width, work.sheet->height};
  if (std::optional<std::string> name = SharedAnimationName(size, options_, work.layout ? &work.layout->lines : nullptr))
    return SharedNameError(outputs_[i], *name);
  if (std::optional<Failure> refused = DataFileRefusal(path, -1))
    return DataFileError(outputs_[i], path, refused->reason);
  return std::nullopt;
}

std::optional<std::string> StreamedPass::DataClashText(size_t i) const {
  if (plan_.dataClash.empty() || !plan_.dataClash[i]) return std::nullopt;
  const DataClash& clash = *plan_.dataClash[i];
  const std::string& other = clash.kind == DataClash::Kind::kOutput ? outputs_[clash.sheet] : Input(clash.sheet);
  return DataClashError(FrameDataPath(outputs_[i]), other, clash.kind == DataClash::Kind::kData);
}

void StreamedPass::CheckGrid(SheetWork& work) {
  const size_t i = work.index;
  std::string line = GridMisfitLine(options_.geometry, Input(i), work.sheet->width, work.sheet->height);
  work.sheet.reset();
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  report_.AddChecked(line.empty());
  MarkReady(i);
  const bool misfit = !line.empty();
  Finish(i, {std::move(line), misfit});
}

StreamedPass::Message StreamedPass::WriteData(size_t i, const std::vector<Animation>& animations) {
  FileIdentity identity;
  if (std::optional<std::string> error = WriteFrameData(animations, *files_.WrittenBy(i), options_, &identity))
    return {std::move(*error), true};
  std::lock_guard<std::mutex> lock(mutex_);
  files_.WroteData(i, identity);
  return {};
}

void StreamedPass::FinishFrameData() {
  if (!options_.frameData || options_.checkGrid) return;
  // Of the sheets that share an output, the last one written is the one its data is of.
  FrameTables tables(options_);
  std::set<std::string> outputsTaken;
  for (size_t i = count_; i-- > 0;) {
    const SheetState& sheet = state_[i];
    if (!sheet.frames) continue;
    const std::optional<WrittenSheet>& written = files_.WrittenBy(i);
    if (options_.dryRun) {
      tables.Add(i, {sheet.dryRunText->width, sheet.dryRunText->height}, *sheet.frames, sheet.lines);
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
        sheet.message->text = DryRunLine(*sheet.dryRunText, DryRunDataText(outputs_[k], tables.AnimationsOf(k),
                                                                          sheet.frames->partialCell,
                                                                          options_.geometry.axis)) +
                              sheet.message->text;
      }
      for (SheetState& sheet : state_) sheet.dryRunText.reset();
      QueueDue();
    }
    PrintDue();
  } else {
    std::vector<Message> messages(sheets.size());
    ForEachIndex(sheets.size(), jobs_, [&](size_t k) {
      if (!DataClashText(sheets[k])) messages[k] = WriteData(sheets[k], tables.AnimationsOf(sheets[k]));
    });
    progress_->Clear();
    for (const Message& message : messages) {
      if (!message.text.empty()) std::cerr << message.text << std::endl;
      if (message.failed) result_.anySheetFailed = true;
    }
  }
  if (!options_.quiet) report_.SetFrameWarnings(tables.Warnings(InputsOf(options_.sheetJobs), !options_.dryRun));
}


StreamedPass::Message StreamedPass::WriteStrips(SheetWork& work) {
  const size_t i = work.index;
  const std::string& output = outputs_[i];
  FileDescriptor folder;
  if (std::optional<std::string> failed = OpenFolderOf(options_, output, output, &folder)) return {*failed, true};
  const olc::vi2d size{work.canvas->width, work.canvas->height};
  std::string said;
  uint64_t bytes = 0;
  // A sheet with a strip in place counts as written after a second signal.
  const RenameWatch watch([this, i] {
    std::lock_guard<std::mutex> lock(mutex_);
    state_[i].renamed = true;
  });
  const std::vector<Strip> strips =
      StripsOf(output, size, options_, work.layout ? work.layout->lines : std::vector<PlannedLine>{});
  // A strip takes a name of its own, which may be another sheet's of the run: then none is written.
  for (const Strip& strip : strips)
    if (inputKeys_.count(SameFileKey(strip.path))) return {StripIsInputError(Input(i), strip.path), true};
  for (const Strip& strip : strips) {
    const olc::Sprite pixels = CutStrip(*work.canvas, strip.rect);
    FileIdentity identity;
    if (std::optional<Failure> failure =
            WriteSheetFile(pixels, work.chunks, strip.path, nullptr, folder.get(), options_, jobs_, &identity))
      return {WriteError(Input(i), strip.path, failure->reason), true};
    bytes += uint64_t(identity.size);
    if (options_.verbose && !options_.quiet) {
      if (!said.empty()) said += '\n';
      said += WrittenLine(Input(i), strip.path);
    }
    if (!options_.frameData) continue;
    const std::vector<PlannedLine> line = {{strip.animation, 0, strip.place}};
    const std::string path = FrameDataPath(strip.path);
    const SheetFrames frames = FramesOfOutput(pixels, options_, &line);
    const std::string json = FrameDataJson(AnimationsOf({pixels.width, pixels.height}, frames, options_, &line),
                                           LastNamePart(strip.path), pixels.width, pixels.height, options_.frameMs);
    // As for a sheet's data file: its name in the folder, never through a link, never over
    // another tool's file.
    FileDescriptor inPlace;
    if (folder.get() < 0) {
      inPlace = FileDescriptor(open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (inPlace.get() < 0) return {SheetError("write", path, SystemFailure(errno).reason), true};
    }
    const int dataFolder = folder.get() >= 0 ? folder.get() : inPlace.get();
    if (std::optional<Failure> refused = DataFileRefusal(path, dataFolder))
      return {SheetError("write", path, "it " + refused->reason), true};
    const auto* data = reinterpret_cast<const unsigned char*>(json.data());
    if (std::optional<Failure> failure = ReplaceFile(path, data, json.size(), nullptr, dataFolder))
      return {SheetError("write", path, failure->reason), true};
  }
  std::lock_guard<std::mutex> lock(mutex_);
  report_.AddWritten(work.inputBytes, bytes, work.loss, false);
  return {said, false};
}
