#include "pass/streamed_pass.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_pool.h"
#include "files/open_file_limit.h"
#include "files/output_name.h"
#include "files/rename_gate.h"
#include "report/pass_messages.h"
#include "report/sheet_warnings.h"
#include "sheet/block_plan.h"
#include "sheet/frame_data.h"
#include "sheet/frame_grid.h"
#include "sheet/reorder_sheet.h"
#include "system/interrupt.h"
#include "system/memory_limits.h"

namespace {

// Where each output's --data file goes; none without --data.
std::vector<std::string> DataPaths(const RunOptions& options) {
  std::vector<std::string> paths;
  if (options.frameData && !options.checkGrid && !options.split)
    for (const SheetJob& job : options.sheetJobs) paths.push_back(FrameDataPath(job.output));
  return paths;
}

}  // namespace

StreamedPass::StreamedPass(olc::PixelGameEngine& engine, const RunOptions& options, unsigned jobs)
    : engine_(engine),
      options_(options),
      jobs_(jobs),
      count_(options.sheetJobs.size()),
      outputs_(OutputsOf(options.sheetJobs)),
      plan_(PlanWrites(InputsOf(options.sheetJobs), outputs_, DataPaths(options))),
      files_(plan_),
      budget_(options.memoryBudget ? options.memoryBudget : DefaultBudget(Threads())),
      available_(AvailableMemory(Threads())),
      notices_(NoticesWanted(options.quiet)),
      lookahead_(2 * size_t(std::max(jobs, 1u))),
      feedDraw_(std::max<size_t>(2, jobs / 2)),
      laterSameOutput_(count_),
      state_(count_) {
  if (options.split)
    for (const SheetJob& job : options.sheetJobs) inputKeys_.insert(SameFileKey(job.input));
  for (size_t i = 0; i < count_; ++i)
    if (plan_.earlierSameOutput[i]) laterSameOutput_[*plan_.earlierSameOutput[i]] = i;
}

PassResult StreamedPass::Run() {
  // What each worker may keep idle, as with its canvas; together a small part of the budget.
  KeepFreedMemoryForReuse(KeptPerWorker(), budget_.budget() / 8);
  InterruptWatch watch([this](int signal_number) { Stop(signal_number); },
                       [this](int signal_number) { return LastWords(signal_number); });
  TakeEarlyInputs();
  if (options_.dryRun) replacedTexts_ = DryRunReplacedTexts(options_.sheetJobs, plan_, options_.outputDir.empty());
  // --split writes strips beside the outputs, never the outputs themselves.
  else if (notices_ && !options_.checkGrid && !options_.split)
    PrintStartWarnings(options_.sheetJobs, plan_, options_.outputDir.empty());
  progress_.emplace(notices_, count_);
  view_.emplace(options_.outputOrder, options_.geometry, &*progress_, notices_);
  ProcessAll();
  PrintDue();
  FinishFrameData();
  // The renames last through a crash before the run says it is done or stopped.
  if (std::optional<Failure> unsynced = folderSyncs_.Sync()) {
    std::cerr << UnsyncedError(unsynced->reason) << std::endl;
    result_.anySheetFailed = true;
  }
  progress_->Clear();
  PrintEnd();
  result_.written = files_.Written();
  std::sort(result_.checked.begin(), result_.checked.end());
  return std::move(result_);
}

void StreamedPass::TakeEarlyInputs() {
  std::vector<std::optional<EarlyRead>> reads = ::TakeEarlyInputs(options_.sheetJobs, plan_.readFirst, jobs_);
  for (size_t i = 0; i < count_; ++i) {
    if (reads[i] && !reads[i]->failure) files_.Read(i, reads[i]->read.identity());
    state_[i].early = std::move(reads[i]);
  }
}

void StreamedPass::ProcessAll() {
  // Small canvases are kept by each worker.
  const uint64_t keep = KeptPerWorker();
  std::optional<std::thread> workers;
  try {
    workers.emplace([&] {
      std::vector<CanvasStore> stores;
      stores.reserve(jobs_);
      for (unsigned w = 0; w < jobs_; ++w) stores.emplace_back(keep);
      ForEachIndex(jobs_, jobs_, [&](size_t w) { Work(stores[w]); });
    });
  } catch (const std::system_error&) {
    // No thread to spare: every sheet is read, drawn and written here, one after another.
    drawInline_ = true;
  }
  if (workers) {
    DrawAll();
    workers->join();
  } else {
    CanvasStore store(keep);
    Work(store);
  }
}

void StreamedPass::Work(CanvasStore& store) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (finishedCount_ < count_) {
    std::unique_ptr<SheetWork> work;
    if (!due_.empty() && !printing_) {
      lock.unlock();
      PrintDue();
      lock.lock();
      continue;
    }
    // Writes first, which frees memory, unless the draw is about to run out of sheets.
    const bool writeFirst = drawInline_ || DrawIsFed();
    bool decode = false;
    if (writable_.empty() || !writeFirst) {
      decode = AdmitNext(lock, &work);
      if (decode && !work) continue;
    }
    // Whatever else there is to do goes to another worker.
    if (!writable_.empty() || (nextHeader_ < count_ && headerRead_.size() + readingHeaders_ < jobs_))
      changed_.notify_one();
    if (decode) {
      lock.unlock();
      Decode(std::move(work), store);
    } else if (!writable_.empty()) {
      const size_t i = *writable_.begin();
      writable_.erase(writable_.begin());
      work = std::move(state_[i].work);
      lock.unlock();
      WriteDrawn(*work, store);
    } else {
      changed_.wait(lock);
      continue;
    }
    work.reset();
    lock.lock();
  }
}

bool StreamedPass::AdmitNext(std::unique_lock<std::mutex>& lock, std::unique_ptr<SheetWork>* admitted) {
  // The first sheet whose header is read, admitted when the budget allows: a sheet still
  // being read holds back none after it, one that waits for room all of them.
  if (!headerRead_.empty()) {
    auto first = headerRead_.begin();
    const size_t i = first->first;
    if (stopSignal_) {
      headerRead_.erase(first);
      MarkReady(i);
      Finish(i, {});
      return true;
    }
    std::unique_ptr<SheetWork>& work = first->second;
    // Drawn inline, every sheet before it is finished.
    const uint64_t held = HeldBytes(*work);
    // A sheet whose output an earlier one writes too waits for that one to be let in: its
    // write waits for that one's, so its cost could keep that one out for good.
    const std::optional<size_t> earlier = plan_.earlierSameOutput[i];
    const bool earlierIn = !earlier || state_[*earlier].admitted || state_[*earlier].message;
    if (earlierIn && (drawInline_ || RoomInFlight(held)) && budget_.TryTake(work->wanted)) {
      // From here on the sheet holds its cost of the budget until it is finished.
      work->cost = work->wanted;
      state_[i].admitted = true;
      state_[i].held = held;
      ++undrawnAdmitted_;
      ++admittedInFlight_;
      heldInFlight_ += held;
      *admitted = std::move(work);
      headerRead_.erase(first);
      return true;
    }
  }
  if (nextHeader_ == count_) return false;
  const size_t i = nextHeader_;
  if (stopSignal_) {
    ++nextHeader_;
    MarkReady(i);
    Finish(i, {});
    return true;
  }
  // Read headers hold their files open: no more of them than there are workers.
  if (!drawInline_ && headerRead_.size() + readingHeaders_ >= jobs_) return false;
  ++nextHeader_;
  ++readingHeaders_;
  lock.unlock();
  auto work = std::make_unique<SheetWork>(i);
  const bool admissible = ReadHeader(*work) && Admit(*work);
  lock.lock();
  --readingHeaders_;
  if (admissible) headerRead_.emplace(i, std::move(work));
  changed_.notify_one();
  return true;
}

uint64_t StreamedPass::HeldBytes(const SheetWork& work) {
  return 2 * uint64_t(std::max(work.read.width(), 0)) * uint64_t(std::max(work.read.height(), 0)) * 4;
}

bool StreamedPass::RoomInFlight(uint64_t held) const {
  // Beyond one sheet a worker, the look-ahead that keeps the draw fed: 192 MiB of sheets
  // and canvases keeps workers busy on sheets of the usual sizes.
  constexpr uint64_t kLookaheadBytes = uint64_t(192) << 20;
  if (admittedInFlight_ < jobs_) return true;
  return admittedInFlight_ < lookahead_ && heldInFlight_ + held <= kLookaheadBytes;
}

void StreamedPass::Decode(std::unique_ptr<SheetWork> work, CanvasStore& store) {
  if (!ReadAndDecode(*work)) return;
  if (options_.checkGrid) return CheckGrid(*work);
  if (options_.dryRun) return Report(*work);
  // A data file that is another file of the run is refused on its own, after the sheet's write.
  if (options_.frameData && !options_.split && !DataClashText(work->index))
    if (std::optional<std::string> refused = DataRefusalText(*work)) return Fail(*work, std::move(*refused));
  if (options_.split)
    if (std::optional<std::string> refused = StripRefusalText(work->index, StripsOfWork(*work), -1))
      return Fail(*work, std::move(*refused));
  if (!MakeCanvas(*work, store)) return;
  HandToDraw(std::move(work));
}

void StreamedPass::WriteDrawn(SheetWork& work, CanvasStore& store) {
  const size_t i = work.index;
  std::unique_lock<std::mutex> lock(mutex_);
  // Freed here rather than on the engine's thread, which goes on to draw the next sheet.
  std::unique_ptr<olc::Sprite> sheet = std::move(work.sheet);
  std::unique_ptr<olc::IndexSprite> indexedSheet = std::move(work.indexedSheet);
  work.expected = files_.Expected(i);
  lock.unlock();
  sheet.reset();
  indexedSheet.reset();
  Message message =
      WidenForWriter(work, store) ? Write(work) : Message{SheetError("reorder", Input(i), "not enough memory"), true};
  // Its data is written once every sheet of its size is drawn; a clash is said with the
  // sheet's own lines (-v, a replaced stranger).
  std::optional<SheetFrames> frames;
  if (options_.frameData && !message.failed) {
    const std::vector<PlannedLine>* lines = work.layout ? &work.layout->lines : nullptr;
    frames = work.canvas ? FramesOfOutput(*work.canvas, options_, lines)
                         : FramesOfOutput(*work.indexedCanvas, options_, lines);
    if (std::optional<std::string> clash = DataClashText(i)) {
      message.text += (message.text.empty() ? "" : "\n") + *clash;
      message.failed = true;
    }
  }
  store.Return(std::move(work.canvas));
  store.Return(std::move(work.indexedCanvas));
  budget_.Give(work.cost);
  lock.lock();
  state_[i].frames = std::move(frames);
  if (work.layout) state_[i].lines = work.layout->lines;
  Finish(i, std::move(message));
}

bool StreamedPass::WidenForWriter(SheetWork& work, CanvasStore& store) {
  // Drawn as indices, so that the engine's thread moves a quarter of the bytes; the default
  // writer takes RGBA, widened here beside the other workers.
  if (!work.indexedCanvas || options_.compactOutput) return true;
  try {
    work.canvas = store.Take(work.indexedCanvas->width, work.indexedCanvas->height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  work.indexedCanvas->WidenInto(work.canvas.get());
  work.indexedCanvas.reset();
  return true;
}

void StreamedPass::HandToDraw(std::unique_ptr<SheetWork> work) {
  const size_t i = work->index;
  std::unique_lock<std::mutex> lock(mutex_);
  state_[i].work = std::move(work);
  MarkReady(i);
  // Stopped before its draw: not written.
  if (stoppedAt_ && *stoppedAt_ <= i) return Drop(i);
  if (drawInline_) {
    drawReady_.erase(i);
    DrawReady(i, lock);
  }
}

void StreamedPass::MarkReady(size_t i) {
  state_[i].ready = true;
  drawReady_.insert(i);
  drawable_.notify_one();
}

void StreamedPass::Finish(size_t i, Message message) {
  // A write that failed; a sheet that failed before its draw is counted when its turn comes.
  if (message.failed && state_[i].drawn) ++failedCount_;
  state_[i].message = std::move(message);
  ++finishedCount_;
  if (state_[i].admitted) {
    --admittedInFlight_;
    heldInFlight_ -= state_[i].held;
  }
  if (laterSameOutput_[i]) WriteWhenDue(*laterSameOutput_[i]);
  QueueDue();
  progress_->Step();
  // Its budget is free for the next sheet; at the end every worker leaves.
  if (finishedCount_ == count_) changed_.notify_all();
  else changed_.notify_one();
}

bool StreamedPass::DrawNext() {
  std::unique_lock<std::mutex> lock(mutex_);
  drawable_.wait(lock, [&] { return !drawReady_.empty() || stopSignal_; });
  size_t i = drawReady_.empty() ? firstUndrawn_ : *drawReady_.begin();
  // Once stopped, sheets decoded already are still drawn and written in order; the first
  // one that is not ends the draw.
  if (stopSignal_) {
    i = firstUndrawn_;
    if (!state_[i].work) {
      if (!stoppedAt_) stoppedAt_ = i;
      // Later sheets are not written, not even those drawn already unless their write has
      // started; sheets decoded later are dropped as they are handed over.
      for (size_t j = i; j < count_; ++j) {
        if (!state_[j].work) continue;
        writable_.erase(j);
        Drop(j);
      }
      changed_.notify_all();
      return false;
    }
  }
  drawReady_.erase(i);
  DrawReady(i, lock);
  return true;
}

void StreamedPass::DrawReady(size_t i, std::unique_lock<std::mutex>& lock) {
  SheetWork* const work = state_[i].work.get();
  const bool drawable = work && (work->canvas || work->indexedCanvas);
  const bool failed = state_[i].failed;
  if (failed) ++failedCount_;
  const size_t failedCount = failedCount_;
  lock.unlock();
  if (drawable) Draw(*work);
  if (drawable || failed) {
    const size_t done = drawnCount_ + 1;
    if (drawable && work->indexedCanvas)
      view_->Show(engine_, *work->indexedCanvas, Input(i), done, failedCount, count_);
    else view_->Show(engine_, drawable ? work->canvas.get() : nullptr, Input(i), done, failedCount, count_);
  }
  lock.lock();
  state_[i].drawn = true;
  ++drawnCount_;
  while (firstUndrawn_ < count_ && state_[firstUndrawn_].drawn) ++firstUndrawn_;
  if (state_[i].admitted) --undrawnAdmitted_;
  WriteWhenDue(i);
  // One more sheet may be admitted.
  changed_.notify_one();
}

void StreamedPass::Draw(SheetWork& work) {
  if (work.indexedCanvas) {
    if (work.layout) DrawLayout(engine_, *work.indexedSheet, work.indexedCanvas.get(), *work.layout);
    else ReorderSheet(engine_, *work.indexedSheet, work.indexedCanvas.get(), options_.geometry, options_.keepTail);
  } else if (work.layout) {
    DrawLayout(engine_, *work.sheet, work.canvas.get(), *work.layout);
  } else {
    ReorderSheet(engine_, *work.sheet, work.canvas.get(), options_.geometry, options_.keepTail);
  }
}

void StreamedPass::WriteWhenDue(size_t i) {
  const std::optional<size_t> earlier = plan_.earlierSameOutput[i];
  // An earlier sheet with the same output is written first, so that the later one wins.
  if (state_[i].work && state_[i].drawn && (!earlier || state_[*earlier].message)) {
    writable_.insert(i);
    changed_.notify_one();
  }
}

void StreamedPass::Drop(size_t i) {
  std::unique_ptr<SheetWork> work = std::move(state_[i].work);
  const uint64_t cost = work->cost;
  work.reset();
  budget_.Give(cost);
  Finish(i, {});
}

void StreamedPass::DrawAll() {
  for (size_t i = 0; i < count_; ++i) {
    const bool drawn = DrawNext();
    PrintDue();
    if (!drawn) return;
  }
}

void StreamedPass::Stop(int signal_number) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopSignal_ = signal_number;
  changed_.notify_all();
  drawable_.notify_all();
}
