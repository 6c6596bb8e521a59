// The steps of one sheet in the streamed pass, with the books they keep: its header read and
// its admission to the budget, its decoding, its canvas and its write, and how it ends when
// it goes no further. The work itself is in sheet_steps.
#include <algorithm>
#include <new>
#include <utility>

#include "files/rename_gate.h"
#include "pass/sheet_steps.h"
#include "pass/streamed_pass.h"
#include "report/pass_messages.h"
#include "report/sheet_warnings.h"
#include "sheet/block_plan.h"
#include "sheet/frame_grid.h"
#include "system/memory_budget.h"

// Runs before the sheet has taken any of the budget, so each way out goes through Refuse, Skip or
// OtherSizeMisfit, which give nothing back; Fail is for sheets already admitted.
bool StreamedPass::ReadHeader(SheetWork& work) {
  const size_t i = work.index;
  std::unique_lock<std::mutex> lock(mutex_);
  // `state_` is shared, so the early read is moved out under `mutex_`, which is then let go: the
  // file work below would otherwise hold up the other workers.
  std::optional<EarlyRead> early = std::move(state_[i].early);
  lock.unlock();
  // A check writes nothing, so nothing it would write is refused.
  if (!options_.checkGrid && !options_.outputDir.empty() && plan_.outputFile[i]) {
    Refuse(i, OutputIsInputError(outputs_[i], Input(ReaderOfOutput(plan_, i))));
    return false;
  }
  std::optional<Failure> failure;
  if (early) {
    work.read = std::move(early->read);
    failure = std::move(early->failure);
    if (!failure && !early->whole) failure = work.read.ReadHeader();
  } else if (!(failure = work.read.Start(Input(i), Found(i)))) {
    // Reached only when Start succeeded, so `files_` learns the identity of inputs that were
    // really opened here. It is shared by the workers, hence the lock.
    lock.lock();
    files_.Read(i, work.read.identity());
    lock.unlock();
  }
  if (failure) {
    Refuse(i, SheetError("read", Input(i), failure->reason));
    return false;
  }
  const olc::vi2d size{work.read.width(), work.read.height()};
  // Tested before the size, so a found sheet that is both too low and of another size counts as
  // too low, in a check as well.
  if (WholeBlocks(size, options_.geometry) == 0 && Found(i)) {
    work.read.Release();
    Skip(i, false, SkippedLine(Input(i), LinesOf(size, options_.geometry.axis), options_.geometry));
    return false;
  }
  // A width of 0 means no size was asked for. The same mismatch is a misfit in a check, a skip for
  // a found sheet and an error for a named one.
  if (options_.sheetSize.x > 0 && size != options_.sheetSize) {
    work.read.Release();
    if (options_.checkGrid) OtherSizeMisfit(i, size);
    else if (Found(i)) Skip(i, true, SkippedOtherSizeLine(Input(i), size, options_.sheetSize));
    else Refuse(i, OtherSizeError(Input(i), size, options_.sheetSize));
    return false;
  }
  // Only a named sheet can still have no whole block here, since found ones left above. A check
  // lets it go on.
  if (!options_.checkGrid && WholeBlocks(size, options_.geometry) == 0) {
    Refuse(i, NoBlockError(Input(i), LinesOf(size, options_.geometry.axis), options_.geometry));
    return false;
  }
  return PlanOutput(work, size);
}

bool StreamedPass::PlanOutput(SheetWork& work, olc::vi2d size) {
  // `work.layout` then stays empty, and Admit and MakeCanvas fall back on the sheet's own size.
  if (options_.checkGrid || !options_.layout.Any()) return true;
  std::string reason;
  work.layout = PlanLayout(size, options_, &reason);
  if (work.layout) return true;
  work.read.Release();
  Refuse(work.index, LayoutError(Input(work.index), reason));
  return false;
}

bool StreamedPass::Admit(SheetWork& work) {
  const int32_t width = work.read.width(), height = work.read.height();
  // The larger of the two is charged, so bytes already held count even where the file size is
  // smaller.
  const uint64_t fileBytes = std::max<uint64_t>(work.read.fileSize(), work.read.bytes().size());
  // The canvas takes the output's size, which a layout choice may make larger.
  const olc::vi2d output = work.layout ? work.layout->size : olc::vi2d{width, height};
  // Each side takes its own maximum, which covers both the decoded sheet and the canvas: a 100x400
  // sheet laid out as 200x200 is charged as 200x400.
  work.wanted = SheetCost(std::max(width, output.x), std::max(height, output.y), fileBytes, options_.compactOutput);
  // Nothing is taken yet, only `wanted` is set, so the sheet ends by Refuse. A cost equal to
  // `available_` still passes.
  if (work.wanted > available_) {
    Refuse(work.index,
           TooLargeError(Input(work.index), width, height, work.wanted, std::min(budget_.budget(), available_)));
    return false;
  }
  return true;
}

bool StreamedPass::ReadAndDecode(SheetWork& work) {
  // The order matters: the layout planned next may depend on the decoded pixels, and the
  // preparation follows that layout. The cost is already taken, so every failure goes through
  // Fail.
  if (std::optional<Failure> failure = DecodeSheetWork(work, options_)) {
    Fail(work, SheetError("read", Input(work.index), failure->reason));
    return false;
  }
  if (std::optional<std::string> reason = PlanDecodedLayout(work, options_)) {
    Fail(work, LayoutError(Input(work.index), *reason));
    return false;
  }
  if (std::optional<Failure> failure = PrepareDecodedSheet(work, options_)) {
    Fail(work, SheetError("read", Input(work.index), failure->reason));
    return false;
  }
  return true;
}

bool StreamedPass::MakeCanvas(SheetWork& work, CanvasStore& store) {
  try {
    const olc::vi2d size = work.layout ? work.layout->size : SheetSizeOf(work);
    // The work gets one kind of canvas, matching how it was decoded. Indices mean nothing without
    // their palette, so it is copied along with `blank`.
    if (work.indexedSheet) {
      work.indexedCanvas = store.TakeIndexed(size.x, size.y);
      work.indexedCanvas->palette = work.indexedSheet->palette;
      work.indexedCanvas->blank = work.indexedSheet->blank;
    } else {
      work.canvas = store.Take(size.x, size.y);
    }
  } catch (const std::bad_alloc&) {
    // Caught here so that one sheet too many for the memory ends as a failed sheet; an exception
    // leaving a worker thread would end the whole program.
    Fail(work, SheetError("reorder", Input(work.index), "not enough memory"));
    return false;
  }
  return true;
}

StreamedPass::Message StreamedPass::Write(SheetWork& work) {
  if (options_.split) return WriteStrips(work);
  const size_t i = work.index;
  const std::string& output = outputs_[i];
  FileIdentity identity;
  // Told before a second signal's line can be written, so that the line counts this sheet.
  const RenameWatch watch([this, i] {
    // This runs during the write and takes `mutex_`, which is not recursive, so Write must not
    // hold it while calling WriteSheetWork.
    std::lock_guard<std::mutex> lock(mutex_);
    state_[i].renamed = true;
  });
  // On an error nothing is entered in `files_` or `report_`; on success `identity` has been filled
  // in for both.
  if (std::optional<std::string> error = WriteSheetWork(work, options_.sheetJobs[i], options_, jobs_, &identity))
    return {std::move(*error), true};
  std::lock_guard<std::mutex> lock(mutex_);
  const olc::vi2d size = CanvasSizeOf(work);
  files_.Wrote(i, {output, identity, size.x, size.y, std::nullopt, std::nullopt});
  report_.AddWritten(work.inputBytes, uint64_t(identity.size), work.loss,
                     GridMisfitText(options_.geometry, size.x, size.y).has_value());
  std::string said = options_.verbose && !options_.quiet ? WrittenLine(Input(i), output) : "";
  // Said even without -v. When both lines are due they are joined into one message, so no other
  // sheet's message comes between them.
  if (plan_.replacesStranger[i] && options_.outputDir.empty() && !options_.quiet) {
    if (!said.empty()) said += '\n';
    said += StrangerReplacedLine(output);
  }
  return {said, false};
}

void StreamedPass::Refuse(size_t i, std::string text) {
  // One lock spans both calls, so no other thread sees the sheet ready but not yet finished.
  std::lock_guard<std::mutex> guard(mutex_);
  MarkReady(i);
  // Once the run is stopped, the sheet is only one of those not written.
  state_[i].failed = !stopSignal_;
  Finish(i, stopSignal_ ? Message{} : Message{std::move(text), true});
}

void StreamedPass::Skip(size_t i, bool other_size, const std::string& line) {
  std::lock_guard<std::mutex> guard(mutex_);
  MarkReady(i);
  report_.AddSkipped(i, other_size);
  // Finish is called even with nothing to say, since later sheets' messages wait for this one to
  // be finished.
  Finish(i, stopSignal_ || !options_.verbose || options_.quiet ? Message{} : Message{line, false});
}

void StreamedPass::OtherSizeMisfit(size_t i, olc::vi2d size) {
  std::lock_guard<std::mutex> guard(mutex_);
  report_.AddChecked(false);
  MarkReady(i);
  Finish(i, {OtherSizeCheckLine(Input(i), size, options_.sheetSize), true});
}

void StreamedPass::Fail(SheetWork& work, std::string text) {
  // Must happen once per admitted sheet; a sheet without a cost taken belongs in Refuse.
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  work.sheet.reset();
  work.indexedSheet.reset();
  MarkReady(work.index);
  // Its read may have been stopped by the signal.
  state_[work.index].failed = !stopSignal_;
  Finish(work.index, stopSignal_ ? Message{} : Message{std::move(text), true});
}
