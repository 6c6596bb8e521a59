// The steps the modes of a run give a sheet in the streamed pass: the dry run's report and
// --check's verdict in place of the canvas and the write, and with --data the frame data
// after the write.
#include <utility>

#include "report/dry_run_report.h"
#include "sheet/frame_data.h"
#include "report/grid_check.h"
#include "pass/mode_steps.h"
#include "report/pass_messages.h"
#include "pass/streamed_pass.h"

void StreamedPass::Report(SheetWork& work) {
  const size_t i = work.index;
  std::string line = DryRunLine(Input(i), *work.sheet, outputs_[i], work.loss, replacedTexts_[i], work.chunks, options_);
  std::optional<std::string> clash = DataClashText(i);
  if (clash) line += "\n" + *clash;
  work.sheet.reset();
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  report_.AddRead(i, work.cost);
  MarkReady(i);
  result_.checked.push_back(i);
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

StreamedPass::Message StreamedPass::WriteData(SheetWork& work) {
  const size_t i = work.index;
  if (std::optional<std::string> clash = DataClashText(i)) return {std::move(*clash), true};
  bool partial = false;
  if (std::optional<std::string> error = WriteFrameData(*work.canvas, outputs_[i], options_, &partial))
    return {std::move(*error), true};
  std::lock_guard<std::mutex> lock(mutex_);
  if (partial) report_.AddPartialData(i);
  return {};
}

