#include "pass/streamed_pass.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_pool.h"
#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/open_file_limit.h"
#include "files/output_folder.h"
#include "pass/block_plan.h"
#include "pass/dry_run_report.h"
#include "pass/reorder_sheet.h"
#include "pass/frame_data.h"
#include "pass/grid_check.h"
#include "pass/frame_grid.h"
#include "pass/interrupt.h"
#include "pass/memory_limits.h"
#include "pass/pass_messages.h"
#include "pass/sheet_warnings.h"
#include "pass/text_fit.h"

namespace {

// The write step: the default PNG, or with --compact the smallest one, with the input's
// colour chunks.
std::optional<Failure> WriteSheet(const olc::Sprite& canvas, const PngChunks& chunks, const std::string& output,
                                  const FileIdentity* unchanged, int folder, const RunOptions& options, unsigned jobs,
                                  FileIdentity* written) {
  return options.compactOutput
             ? SaveCompactPng(canvas, chunks, output, std::min(jobs, 3u), unchanged, folder, written)
             : SaveSheet(canvas, output, unchanged, folder, written);
}

// Where each output's --data file goes; none without --data.
std::vector<std::string> DataPaths(const RunOptions& options) {
  std::vector<std::string> paths;
  if (options.frameData && !options.checkGrid)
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
      budget_(options.memoryBudget ? options.memoryBudget : DefaultBudget(Threads())),
      available_(AvailableMemory(Threads())),
      notices_(NoticesWanted(options.quiet)),
      lookahead_(size_t(std::max(jobs, 1u))),
      laterSameOutput_(count_),
      state_(count_) {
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
  else if (notices_ && !options_.checkGrid) PrintStartWarnings(options_.sheetJobs, plan_, options_.outputDir.empty());
  progress_.emplace(notices_, count_);
  view_.emplace(options_.outputOrder, options_.geometry, &*progress_, notices_);
  ProcessAll();
  PrintDue();
  // The renames last through a crash before the run says it is done or stopped.
  folderSyncs_.Sync();
  progress_->Clear();
  PrintEnd();
  result_.written = Written();
  std::sort(result_.checked.begin(), result_.checked.end());
  return std::move(result_);
}

void StreamedPass::TakeEarlyInputs() {
  std::vector<size_t> early;
  for (size_t i = 0; i < count_; ++i)
    if (plan_.readFirst[i]) early.push_back(i);
  // Beside the descriptors the workers, their output folders and the window need.
  const size_t holdOpen = FilesThatMayStayOpen(early.size(), 64 + 8 * size_t(jobs_));
  ForEachIndex(early.size(), jobs_, [&](size_t k) { ReadEarly(early[k], k < holdOpen); });
}

void StreamedPass::ReadEarly(size_t i, bool hold_open) {
  EarlyRead early;
  early.whole = !hold_open;
  early.failure = early.read.Open(Input(i), Found(i));
  if (!early.failure && early.whole) early.failure = early.read.ReadHeader();
  if (!early.failure && early.whole) early.failure = early.read.Finish();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!early.failure) readIdentity_.try_emplace(plan_.inputFile[i], early.read.identity());
  state_[i].early = std::move(early);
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
    if (!writable_.empty()) {
      const size_t i = *writable_.begin();
      writable_.erase(writable_.begin());
      work = std::move(state_[i].work);
      lock.unlock();
      WriteDrawn(*work, store);
    } else if (AdmitNext(lock, &work)) {
      if (!work) continue;
      lock.unlock();
      Decode(std::move(work), store);
    } else {
      changed_.wait(lock);
      continue;
    }
    work.reset();
    lock.lock();
  }
}

bool StreamedPass::AdmitNext(std::unique_lock<std::mutex>& lock, std::unique_ptr<SheetWork>* admitted) {
  if (waiting_) {
    if (stopSignal_) {
      const size_t i = waiting_->index;
      waiting_.reset();
      MarkReady(i);
      Finish(i, {});
      return true;
    }
    if (!budget_.TryTake(waiting_->wanted)) return false;
    // From here on the sheet holds its cost of the budget until it is finished.
    waiting_->cost = waiting_->wanted;
    *admitted = std::move(waiting_);
    return true;
  }
  if (admitting_ || nextAdmit_ == count_) return false;
  const size_t i = nextAdmit_;
  if (stopSignal_) {
    ++nextAdmit_;
    MarkReady(i);
    Finish(i, {});
    return true;
  }
  // Drawn inline, every sheet before it is finished.
  if (!drawInline_ && i >= drawnCount_ + lookahead_) return false;
  ++nextAdmit_;
  admitting_ = true;
  lock.unlock();
  auto work = std::make_unique<SheetWork>(i);
  const bool admissible = ReadHeader(*work) && Admit(*work);
  lock.lock();
  admitting_ = false;
  if (admissible) waiting_ = std::move(work);
  changed_.notify_one();
  return true;
}

void StreamedPass::Decode(std::unique_ptr<SheetWork> work, CanvasStore& store) {
  if (!ReadAndDecode(*work)) return;
  if (options_.checkGrid) return CheckGrid(*work);
  if (options_.dryRun) return Report(*work);
  if (!MakeCanvas(*work, store)) return;
  HandToDraw(std::move(work));
}

void StreamedPass::WriteDrawn(SheetWork& work, CanvasStore& store) {
  const size_t i = work.index;
  std::unique_lock<std::mutex> lock(mutex_);
  // Freed here rather than on the engine's thread, which goes on to draw the next sheet.
  std::unique_ptr<olc::Sprite> sheet = std::move(work.sheet);
  work.expected = ExpectedIdentity(i);
  lock.unlock();
  sheet.reset();
  Message message = Write(work);
  // The sheet's own lines (-v, a replaced stranger) come first; its data is written all the same.
  if (options_.frameData && !message.failed) {
    Message data = WriteData(work);
    if (!data.text.empty()) message.text += (message.text.empty() ? "" : "\n") + data.text;
    message.failed = data.failed;
  }
  store.Return(std::move(work.canvas));
  budget_.Give(work.cost);
  lock.lock();
  Finish(i, std::move(message));
}

bool StreamedPass::ReadHeader(SheetWork& work) {
  const size_t i = work.index;
  std::unique_lock<std::mutex> lock(mutex_);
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
    lock.lock();
    readIdentity_.try_emplace(plan_.inputFile[i], work.read.identity());
    lock.unlock();
  }
  if (failure) {
    Refuse(i, SheetError("read", Input(i), failure->reason));
    return false;
  }
  const olc::vi2d size{work.read.width(), work.read.height()};
  if (WholeBlocks(size, options_.geometry) == 0 && Found(i)) {
    work.read.Release();
    Skip(i, LinesOf(size, options_.geometry.axis));
    return false;
  }
  if (!options_.checkGrid && WholeBlocks(size, options_.geometry) == 0) {
    Refuse(i, NoBlockError(Input(i), LinesOf(size, options_.geometry.axis), options_.geometry));
    return false;
  }
  return true;
}

bool StreamedPass::Admit(SheetWork& work) {
  const int32_t width = work.read.width(), height = work.read.height();
  const uint64_t fileBytes = std::max<uint64_t>(work.read.fileSize(), work.read.bytes().size());
  work.wanted = SheetCost(width, height, fileBytes, options_.compactOutput);
  if (work.wanted > available_) {
    Refuse(work.index, TooLargeError(Input(work.index), width, height, work.wanted,
                                     std::min(budget_.budget(), available_)));
    return false;
  }
  return true;
}

bool StreamedPass::ReadAndDecode(SheetWork& work) {
  const std::string& file = Input(work.index);
  if (std::optional<Failure> failure = work.read.Finish()) {
    Fail(work, SheetError("read", file, failure->reason));
    return false;
  }
  work.sheet = std::make_unique<olc::Sprite>();
  const std::vector<unsigned char>& bytes = work.read.bytes();
  const std::optional<Failure> failure = DecodeSheet(bytes.data(), bytes.size(), work.sheet.get());
  // --compact writes the colour chunks of a PNG input again.
  if (options_.compactOutput) work.chunks = ReadColourChunks(bytes.data(), bytes.size());
  work.inputBytes = work.read.fileSize();
  work.read.Release();
  if (failure) {
    Fail(work, SheetError("read", file, failure->reason));
    return false;
  }
  work.loss = CountLoss(*work.sheet, options_.geometry, options_.copyAlpha, options_.keepTail);
  return true;
}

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

bool StreamedPass::MakeCanvas(SheetWork& work, CanvasStore& store) {
  try {
    work.canvas = store.Take(work.sheet->width, work.sheet->height);
  } catch (const std::bad_alloc&) {
    Fail(work, SheetError("reorder", Input(work.index), "not enough memory"));
    return false;
  }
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
    lock.unlock();
    DrawNext(i);
  }
}

StreamedPass::Message StreamedPass::Write(SheetWork& work) {
  const size_t i = work.index;
  const std::string& output = outputs_[i];
  // Under -o the file is written in the folder just checked, whatever its path leads to later.
  FileDescriptor folder;
  if (!options_.outputDir.empty())
    if (std::optional<Failure> failure = OpenOutputFolder(options_.outputDir, output, &folder))
      return {SheetError("write", output, failure->reason), true};
  const FileIdentity* unchanged = work.expected ? &*work.expected : nullptr;
  FileIdentity identity;
  if (std::optional<Failure> failure =
          WriteSheet(*work.canvas, work.chunks, output, unchanged, folder.get(), options_, jobs_, &identity)) {
    if (failure->kind == Failure::Kind::kChangedSinceRead) return {ChangedError(output, failure->reason), true};
    return {WriteError(Input(i), output, failure->reason), true};
  }
  std::lock_guard<std::mutex> lock(mutex_);
  writtenIdentity_[plan_.outputKey[i]] = identity;
  state_[i].written = WrittenSheet{output, identity, work.canvas->width, work.canvas->height};
  report_.AddWritten(work.inputBytes, uint64_t(identity.size), work.loss,
                     GridMisfitText(options_.geometry, work.canvas->width, work.canvas->height).has_value());
  std::string said = options_.verbose && !options_.quiet ? WrittenLine(Input(i), output) : "";
  if (plan_.replacesStranger[i] && options_.outputDir.empty() && !options_.quiet) {
    if (!said.empty()) said += '\n';
    said += StrangerReplacedLine(output);
  }
  return {said, false};
}

StreamedPass::Message StreamedPass::WriteData(SheetWork& work) {
  const size_t i = work.index;
  const std::string& output = outputs_[i];
  const std::string path = FrameDataPath(output);
  if (std::optional<std::string> clash = DataClashText(i)) return {std::move(*clash), true};
  const SheetFrames frames = FramesOfOutput(*work.canvas, options_);
  const std::string json = FrameDataJson(frames, LastNamePart(output), work.canvas->width, work.canvas->height);
  // Beside the sheet, in the folder it was just written in.
  FileDescriptor folder;
  if (!options_.outputDir.empty())
    if (std::optional<Failure> failure = OpenOutputFolder(options_.outputDir, output, &folder))
      return {SheetError("write", path, failure->reason), true};
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  if (std::optional<Failure> failure = ReplaceFile(path, bytes, json.size(), nullptr, folder.get()))
    return {SheetError("write", path, failure->reason), true};
  std::lock_guard<std::mutex> lock(mutex_);
  if (frames.partialCell) report_.AddPartialData(i);
  return {};
}

void StreamedPass::Refuse(size_t i, std::string text) {
  std::lock_guard<std::mutex> guard(mutex_);
  MarkReady(i);
  // Once the run is stopped, the sheet is only one of those not written.
  state_[i].failed = !stopSignal_;
  Finish(i, stopSignal_ ? Message{} : Message{std::move(text), true});
}

void StreamedPass::Skip(size_t i, int32_t lines) {
  std::lock_guard<std::mutex> guard(mutex_);
  MarkReady(i);
  report_.AddSkipped(i);
  Finish(i, stopSignal_ || !options_.verbose || options_.quiet
                ? Message{}
                : Message{SkippedLine(Input(i), lines, options_.geometry), false});
}

void StreamedPass::Fail(SheetWork& work, std::string text) {
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  work.sheet.reset();
  MarkReady(work.index);
  // Its read may have been stopped by the signal.
  state_[work.index].failed = !stopSignal_;
  Finish(work.index, stopSignal_ ? Message{} : Message{std::move(text), true});
}

// The file the output replaces must still be the one this run knows: as it last wrote it,
// or else as it was read. A file no input reads and no earlier sheet wrote is not checked.
std::optional<FileIdentity> StreamedPass::ExpectedIdentity(size_t i) {
  auto written = writtenIdentity_.find(plan_.outputKey[i]);
  if (written != writtenIdentity_.end()) return written->second;
  if (!plan_.outputFile[i]) return std::nullopt;
  auto read = readIdentity_.find(*plan_.outputFile[i]);
  if (read == readIdentity_.end()) return std::nullopt;
  return read->second;
}

void StreamedPass::MarkReady(size_t i) {
  state_[i].ready = true;
  drawable_.notify_one();
}

void StreamedPass::Finish(size_t i, Message message) {
  // A write that failed; a sheet that failed before its draw is counted when its turn comes.
  if (message.failed && state_[i].drawn) ++failedCount_;
  state_[i].message = std::move(message);
  ++finishedCount_;
  if (laterSameOutput_[i]) WriteWhenDue(*laterSameOutput_[i]);
  for (; nextMessage_ < count_ && state_[nextMessage_].message; ++nextMessage_) {
    const Message& next = *state_[nextMessage_].message;
    if (next.text.empty()) continue;
    due_.push_back(next.text);
    if (next.failed) result_.anySheetFailed = true;
  }
  progress_->Step();
  // Its budget is free for the next sheet; at the end every worker leaves.
  if (finishedCount_ == count_) changed_.notify_all();
  else changed_.notify_one();
}

void StreamedPass::PrintDue() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The thread printing takes the lines that come due meanwhile too.
  if (printing_) return;
  printing_ = true;
  while (!due_.empty()) {
    std::vector<std::string> lines;
    lines.swap(due_);
    lock.unlock();
    for (const std::string& line : lines) {
      progress_->Clear();
      std::cerr << line << std::endl;
    }
    lock.lock();
  }
  printing_ = false;
  printed_.notify_all();
}

bool StreamedPass::DrawNext(size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  drawable_.wait(lock, [&] { return state_[i].ready || stopSignal_; });
  // Once stopped, sheets decoded already are still drawn and written; the first one that
  // is not ends the draw.
  SheetWork* const work = state_[i].work.get();
  if (stopSignal_ && !work) {
    if (!stoppedAt_) stoppedAt_ = i;
    // Sheets decoded later are dropped as they are handed over.
    for (size_t j = i; j < count_; ++j)
      if (state_[j].work) Drop(j);
    changed_.notify_all();
    return false;
  }
  olc::Sprite* const canvas = work ? work->canvas.get() : nullptr;
  const bool failed = state_[i].failed;
  if (failed) ++failedCount_;
  const size_t failedCount = failedCount_;
  lock.unlock();
  if (canvas) ReorderSheet(engine_, *work->sheet, canvas, options_.geometry, options_.keepTail);
  if (canvas || failed) view_->Show(engine_, canvas, Input(i), drawnCount_ + 1, failedCount, count_);
  lock.lock();
  state_[i].drawn = true;
  ++drawnCount_;
  WriteWhenDue(i);
  // One more sheet may be admitted.
  changed_.notify_one();
  return true;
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
    const bool drawn = DrawNext(i);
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

std::vector<WrittenSheet> StreamedPass::Written() const {
  std::vector<WrittenSheet> written;
  std::map<std::string, size_t> at;  // output -> its place in `written`
  for (size_t i = 0; i < count_; ++i) {
    if (!state_[i].written) continue;
    auto [place, added] = at.try_emplace(plan_.outputKey[i], written.size());
    if (added) written.push_back(*state_[i].written);
    else written[place->second] = *state_[i].written;
  }
  return written;
}

void StreamedPass::PrintEnd() {
  for (const std::string& line : report_.EndLines(options_, notices_, stopSignal_ != 0, budget_.budget()))
    std::cerr << line << std::endl;
  if (!stopSignal_) return;
  result_.stopSignal = stopSignal_;
  std::cerr << StopText(stopSignal_, stoppedAt_.value_or(count_)) << std::endl;
}

std::string StreamedPass::StopText(int signal_number, size_t from) const {
  return StopLine(SignalName(signal_number), report_.written(), count_, from, from < count_ ? Input(from) : "",
                  count_ ? Input(count_ - 1) : "");
}

std::string StreamedPass::LastWords(int signal_number) {
  folderSyncs_.Sync();
  // The lines of the sheets finished so far come first.
  std::unique_lock<std::mutex> lock(mutex_);
  printed_.wait(lock, [this] { return !printing_; });
  std::string due;
  for (const std::string& line : due_) due += line + "\n";
  // The first sheet not finished is not written now either; the range is named only when
  // no sheet after it was written.
  size_t from = stoppedAt_.value_or(count_);
  for (size_t i = 0; i < from; ++i)
    if (!state_[i].message) from = i;
  const bool laterWritten = std::any_of(state_.begin() + std::ptrdiff_t(from), state_.end(),
                                        [](const SheetState& s) { return s.written.has_value(); });
  return due + StopText(signal_number, laterWritten ? count_ : from);
}
