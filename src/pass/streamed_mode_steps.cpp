// The steps the modes of a run give a sheet in the streamed pass: the dry run's report and
// --check's verdict in place of the canvas and the write, and with --data the frame data
// after the write.
#include <iostream>
#include <set>
#include <utility>

#include "report/dry_run_report.h"
#include "sheet/frame_data.h"
#include "report/grid_check.h"
#include "base/thread_pool.h"
#include "pass/frame_tables.h"
#include "pass/mode_steps.h"
#include "report/pass_messages.h"
#include "pass/streamed_pass.h"

void StreamedPass::Report(SheetWork& work) {
  const size_t i = work.index;
  DryRunText text = DryRunParts(Input(i), *work.sheet, outputs_[i], work.loss, replacedTexts_[i], work.chunks, options_);
  std::optional<SheetFrames> frames;
  if (options_.frameData) frames = FramesOfSheet(*work.sheet, options_);
  std::optional<std::string> clash = DataClashText(i);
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
    state_[i].frames = std::move(frames);
    state_[i].dryRunText = std::move(text);
  }
  Finish(i, {std::move(line), clash.has_value()});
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
  if (std::optional<std::string> error = WriteFrameData(animations, *files_.WrittenBy(i), options_))
    return {std::move(*error), true};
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
      tables.Add(i, {sheet.dryRunText->width, sheet.dryRunText->height}, *sheet.frames);
    } else if (written && outputsTaken.insert(plan_.outputKey[i]).second) {
      tables.Add(i, {written->width, written->height}, *sheet.frames);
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

