#include "pass/streamed_pass.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_pool.h"
#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "files/file_failures.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/open_file_limit.h"
#include "files/output_folder.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "files/rename_gate.h"
#include "pass/block_plan.h"
#include "pass/data_file_check.h"
#include "pass/dry_run_report.h"
#include "pass/example.h"
#include "pass/frame_data.h"
#include "pass/frame_tables.h"
#include "pass/grid_check.h"
#include "pass/frame_grid.h"
#include "pass/interrupt.h"
#include "pass/memory_limits.h"
#include "pass/pass_messages.h"
#include "pass/sheet_warnings.h"
#include "pass/strip_split.h"
#include "pass/text_fit.h"

namespace {

// Runs set up without ListSheets have no found sheets.
bool FoundInFolder(const RunOptions& options, size_t sheet) {
  return sheet < options.sheetFound.size() && options.sheetFound[sheet];
}

// The write step: the default PNG, or with --compact the smallest one, with the input's
// colour chunks.
std::optional<Failure> WriteSheet(const olc::Sprite& canvas, const PngChunks& chunks, const std::string& output,
                                  const FileIdentity* unchanged, int folder, const RunOptions& options, unsigned jobs,
                                  FileIdentity* written) {
  return options.compactOutput
             ? SaveCompactPng(canvas, chunks, output, std::min(jobs, 3u), unchanged, folder, written)
             : SaveSheet(canvas, output, unchanged, folder, written);
}

// Under -o a file beside `output` is written in its folder, opened and checked here,
// whatever the path leads to later; the error names `written`, the file it was for.
std::optional<std::string> OpenFolderOf(const RunOptions& options, const std::string& output,
                                        const std::string& written, FileDescriptor* folder) {
  if (options.outputDir.empty()) return std::nullopt;
  if (std::optional<Failure> failure = OpenOutputFolder(options.outputDir, output, folder))
    return SheetError("write", written, failure->reason);
  return std::nullopt;
}

// The folder the file `written`, beside `output`, is written in: under -o as OpenFolderOf
// opens it; in place too, so that the file is its name in that folder, never where a link
// there leads.
std::optional<std::string> OpenWriteFolder(const RunOptions& options, const std::string& output,
                                           const std::string& written, FileDescriptor* folder) {
  if (!options.outputDir.empty()) return OpenFolderOf(options, output, written, folder);
  *folder = FileDescriptor(open(FolderOf(written).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder->get() < 0) return SheetError("write", written, SystemFailure(errno).reason);
  return std::nullopt;
}

// Where each output's --data file goes; none without --data.
std::vector<std::string> DataPaths(const RunOptions& options) {
  std::vector<std::string> paths;
  if (options.frameData && !options.checkGrid && !options.split)
    for (const std::string& output : options.outputFiles) paths.push_back(FrameDataPath(output));
  return paths;
}

}  // namespace

StreamedPass::StreamedPass(Example& app, const RunOptions& options, unsigned jobs)
    : app_(app),
      options_(options),
      jobs_(jobs),
      count_(sheetFiles.size()),
      outputs_(options.outputFiles),
      plan_(PlanWrites(sheetFiles, outputs_, DataPaths(options))),
      budget_(options.memoryBudget ? options.memoryBudget : DefaultBudget(Threads())),
      available_(AvailableMemory(Threads())),
      notices_(NoticesWanted(options.quiet)),
      lookahead_(2 * size_t(std::max(jobs, 1u))),
      feedDraw_(std::max<size_t>(2, jobs / 2)),
      laterSameOutput_(count_),
      state_(count_) {
  for (size_t i = 0; i < count_; ++i)
    if (plan_.earlierSameOutput[i]) laterSameOutput_[*plan_.earlierSameOutput[i]] = i;
  if (options.split)
    for (const std::string& file : sheetFiles) inputKeys_.insert(SameFileKey(file));
}

PassResult StreamedPass::Run() {
  // What each worker may keep idle, as with its canvas; together a small part of the budget.
  KeepFreedMemoryForReuse(KeptPerWorker(), budget_.budget() / 8);
  InterruptWatch watch([this](int signal_number) { Stop(signal_number); },
                       [this](int signal_number) { return LastWords(signal_number); });
  sheets.clear();
  sheets.resize(count_);
  TakeEarlyInputs();
  if (options_.dryRun) replacedTexts_ = DryRunReplacedTexts(outputs_, plan_, options_.outputDir.empty());
  // --split writes strips beside the outputs, never the outputs themselves.
  else if (notices_ && !options_.checkGrid && !options_.split)
    PrintStartWarnings(outputs_, plan_, options_.outputDir.empty());
  progress_.emplace(notices_, count_);
  view_.emplace(options_.outputOrder, options_.blockAxis, &*progress_, notices_);
  ProcessAll();
  FinishFrameData();
  // The renames last through a crash before the run says it is done or stopped.
  if (std::optional<Failure> unsynced = folderSyncs_.Sync()) {
    std::cerr << UnsyncedError(unsynced->reason) << std::endl;
    result_.anySheetFailed = true;
  }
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
  early.failure = early.read.Open(sheetFiles[i], FoundInFolder(options_, i));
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
      MarkReady(i, nullptr);
      Finish(i, {});
      return true;
    }
    std::unique_ptr<SheetWork>& work = first->second;
    // Drawn inline, every sheet before it is finished.
    const uint64_t held = HeldBytes(*work);
    if ((drawInline_ || RoomInFlight(held)) && budget_.TryTake(work->wanted)) {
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
    MarkReady(i, nullptr);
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
  work.canvas = std::move(state_[i].canvas);
  // Freed here rather than on the engine's thread, which goes on to draw the next sheet.
  std::unique_ptr<olc::Sprite> sheet = std::move(sheets[i]);
  work.expected = ExpectedIdentity(i);
  lock.unlock();
  sheet.reset();
  Message message = Write(work);
  // Its data is written once every sheet of its size is drawn; a clash is said with the
  // sheet's own lines (-v, a replaced stranger).
  std::optional<SheetFrames> frames;
  if (options_.frameData && !message.failed) {
    frames = FramesOfOutput(*work.canvas, options_, work.layout ? &work.layout->lines : nullptr);
    if (std::optional<std::string> clash = DataClashText(i)) {
      message.text += (message.text.empty() ? "" : "\n") + *clash;
      message.failed = true;
    }
  }
  store.Return(std::move(work.canvas));
  budget_.Give(work.cost);
  lock.lock();
  if (work.layout) state_[i].lines = work.layout->lines;
  state_[i].frames = std::move(frames);
  Finish(i, std::move(message));
}

bool StreamedPass::ReadHeader(SheetWork& work) {
  const size_t i = work.index;
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<EarlyRead> early = std::move(state_[i].early);
  lock.unlock();
  // A check writes nothing, so nothing it would write is refused.
  if (!options_.checkGrid && !options_.outputDir.empty() && plan_.outputFile[i]) {
    Refuse(i, OutputIsInputError(outputs_[i], sheetFiles[ReaderOfOutput(plan_, i)]));
    return false;
  }
  std::optional<Failure> failure;
  if (early) {
    work.read = std::move(early->read);
    failure = std::move(early->failure);
    if (!failure && !early->whole) failure = work.read.ReadHeader();
  } else if (!(failure = work.read.Start(sheetFiles[i], FoundInFolder(options_, i)))) {
    lock.lock();
    readIdentity_.try_emplace(plan_.inputFile[i], work.read.identity());
    lock.unlock();
  }
  if (failure) {
    Refuse(i, SheetError("read", sheetFiles[i], failure->reason));
    return false;
  }
  const olc::vi2d size{work.read.width(), work.read.height()};
  if (WholeBlocks(size, options_.blockAxis) == 0 && FoundInFolder(options_, i)) {
    work.read.Release();
    Skip(i, skipped_, SkippedLine(sheetFiles[i], LinesOf(size, options_.blockAxis), options_.blockAxis));
    return false;
  }
  if (options_.sheetSize.x > 0 && size != options_.sheetSize) {
    work.read.Release();
    if (options_.checkGrid) OtherSizeMisfit(i, size);
    else if (FoundInFolder(options_, i))
      Skip(i, skippedOtherSize_, SkippedOtherSizeLine(sheetFiles[i], size, options_.sheetSize));
    else Refuse(i, OtherSizeError(sheetFiles[i], size, options_.sheetSize));
    return false;
  }
  if (!options_.checkGrid && WholeBlocks(size, options_.blockAxis) == 0) {
    Refuse(i, NoBlockError(sheetFiles[i], LinesOf(size, options_.blockAxis), options_.blockAxis));
    return false;
  }
  return PlanOutput(work, size);
}

bool StreamedPass::PlanOutput(SheetWork& work, olc::vi2d size) {
  if (options_.checkGrid || !options_.layout.Any()) return true;
  std::string reason;
  work.layout = PlanLayout(size, options_, &reason);
  if (work.layout) return true;
  work.read.Release();
  Refuse(work.index, LayoutError(sheetFiles[work.index], reason));
  return false;
}

bool StreamedPass::Admit(SheetWork& work) {
  const int32_t width = work.read.width(), height = work.read.height();
  const uint64_t fileBytes = std::max<uint64_t>(work.read.fileSize(), work.read.bytes().size());
  // The canvas takes the output's size, which a layout choice may make larger.
  const olc::vi2d output = work.layout ? work.layout->size : olc::vi2d{width, height};
  work.wanted = SheetCost(std::max(width, output.x), std::max(height, output.y), fileBytes, options_.compactOutput);
  if (work.wanted > available_) {
    Refuse(work.index, TooLargeError(sheetFiles[work.index], width, height, work.wanted,
                                     std::min(budget_.budget(), available_)));
    return false;
  }
  return true;
}

bool StreamedPass::ReadAndDecode(SheetWork& work) {
  const std::string& file = sheetFiles[work.index];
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
  // The header said the size the plan was made for; the decoded sheet has the last word.
  if (work.layout) {
    std::string reason;
    work.layout = PlanLayout({work.sheet->width, work.sheet->height}, options_, &reason);
    if (!work.layout) {
      Fail(work, LayoutError(file, reason));
      return false;
    }
  }
  work.loss = work.layout ? CountLayoutLoss(*work.sheet, *work.layout, options_)
                          : CountLoss(*work.sheet, options_.blockAxis, options_.copyAlpha, options_.keepTail);
  return true;
}

void StreamedPass::Report(SheetWork& work) {
  const size_t i = work.index;
  const LayoutPlan* layout = work.layout ? &*work.layout : nullptr;
  DryRunText text =
      DryRunParts(i, *work.sheet, outputs_[i], work.loss, replacedTexts_[i], work.chunks, options_, layout);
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
    clash = StripRefusalText(i, strips, -1);
    const std::vector<std::string> replaced = ReplacedStrips(strips, -1);
    if (!clash && !replaced.empty() && options_.outputDir.empty()) text.tail += "; " + StrangerStripsText(replaced, "replaces ");
  }
  // With --data the line waits for the data, which every sheet of its size shares.
  std::string line = frames ? "" : DryRunLine(text, "");
  if (clash) line += "\n" + *clash;
  work.sheet.reset();
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  if (work.cost > largestCost_) {
    largestCost_ = work.cost;
    largest_ = i;
  }
  MarkReady(i, nullptr);
  result_.checked.push_back(i);
  if (frames) {
    if (work.layout) state_[i].lines = work.layout->lines;
  state_[i].frames = std::move(frames);
    state_[i].dryRunText = std::move(text);
  }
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
  const std::string& other = clash.kind == DataClash::Kind::kOutput ? outputs_[clash.sheet] : sheetFiles[clash.sheet];
  return DataClashError(FrameDataPath(outputs_[i]), other, clash.kind == DataClash::Kind::kData);
}

void StreamedPass::CheckGrid(SheetWork& work) {
  const size_t i = work.index;
  std::string line = GridMisfitLine(sheetFiles[i], work.sheet->width, work.sheet->height, options_.blockAxis);
  work.sheet.reset();
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  ++(line.empty() ? fitting_ : misfits_);
  MarkReady(i, nullptr);
  const bool misfit = !line.empty();
  Finish(i, {std::move(line), misfit});
}

bool StreamedPass::MakeCanvas(SheetWork& work, CanvasStore& store) {
  try {
    const olc::vi2d size = work.layout ? work.layout->size : olc::vi2d{work.sheet->width, work.sheet->height};
    work.canvas = store.Take(size.x, size.y);
  } catch (const std::bad_alloc&) {
    Fail(work, SheetError("reorder", sheetFiles[work.index], "not enough memory"));
    return false;
  }
  return true;
}

void StreamedPass::HandToDraw(std::unique_ptr<SheetWork> work) {
  const size_t i = work->index;
  std::unique_lock<std::mutex> lock(mutex_);
  sheets[i] = std::move(work->sheet);
  state_[i].work = std::move(work);
  MarkReady(i, std::move(state_[i].work->canvas));
  // Stopped before its draw: not written.
  if (stoppedAt_ && *stoppedAt_ <= i) return Drop(i);
  if (drawInline_) {
    drawReady_.erase(i);
    DrawReady(i, lock);
  }
}

StreamedPass::Message StreamedPass::Write(SheetWork& work) {
  if (options_.split) return WriteStrips(work);
  const size_t i = work.index;
  const std::string& output = outputs_[i];
  FileDescriptor folder;
  if (std::optional<std::string> failed = OpenFolderOf(options_, output, output, &folder)) return {*failed, true};
  const FileIdentity* unchanged = work.expected ? &*work.expected : nullptr;
  FileIdentity identity;
  // Told before a second signal's line can be written, so that the line counts this sheet.
  const RenameWatch watch([this, i] {
    std::lock_guard<std::mutex> lock(mutex_);
    state_[i].renamed = true;
  });
  if (std::optional<Failure> failure =
          WriteSheet(*work.canvas, work.chunks, output, unchanged, folder.get(), options_, jobs_, &identity)) {
    if (failure->kind == Failure::Kind::kChangedSinceRead) return {ChangedError(output, failure->reason), true};
    return {WriteError(sheetFiles[i], output, failure->reason), true};
  }
  std::lock_guard<std::mutex> lock(mutex_);
  writtenIdentity_[plan_.outputKey[i]] = identity;
  auto read = readIdentity_.find(plan_.inputFile[i]);
  state_[i].written = WrittenSheet{output, identity, work.canvas->width, work.canvas->height,
                                   read != readIdentity_.end() ? std::optional(read->second) : std::nullopt, {}};
  inputBytes_ += work.inputBytes;
  outputBytes_ += uint64_t(identity.size);
  ++written_;
  losses_.Add(work.loss);
  if (GridMisfitText(work.canvas->width, work.canvas->height)) ++misfitsWritten_;
  std::string said = options_.verbose && !options_.quiet ? WrittenLine(sheetFiles[i], output) : "";
  if (plan_.replacesStranger[i] && options_.outputDir.empty() && !options_.quiet) {
    if (!said.empty()) said += '\n';
    said += StrangerReplacedLine(output);
  }
  return {said, false};
}

std::vector<Strip> StreamedPass::StripsOfWork(const SheetWork& work) const {
  const olc::vi2d size = work.canvas  ? olc::vi2d{work.canvas->width, work.canvas->height}
                         : work.layout ? work.layout->size
                                       : olc::vi2d{work.sheet->width, work.sheet->height};
  return StripsOf(outputs_[work.index], size, options_, work.layout ? work.layout->lines : std::vector<PlannedLine>{});
}

std::optional<std::string> StreamedPass::StripRefusalText(size_t i, const std::vector<Strip>& strips, int folder) {
  std::vector<std::string> keys;
  for (const Strip& strip : strips) {
    keys.push_back(SameFileKey(strip.path));
    if (inputKeys_.count(keys.back())) return StripRefusedError(sheetFiles[i], strip.path, "it is a sheet of this run");
  }
  if (std::optional<StripRefusal> refused = RefusedStrip(strips, folder, options_.frameData))
    return StripRefusedError(sheetFiles[i], refused->strip, refused->reason);
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t k = 0; k < strips.size(); ++k) {
    auto owner = stripOwners_.find(keys[k]);
    if (owner != stripOwners_.end() && owner->second != i)
      return StripRefusedError(sheetFiles[i], strips[k].path,
                               "it is a strip of " + QuotedName(sheetFiles[owner->second]) + " too");
  }
  for (const std::string& key : keys) stripOwners_.emplace(key, i);
  return std::nullopt;
}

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
    std::lock_guard<std::mutex> lock(mutex_);
    state_[i].renamed = true;
  });
  // A strip that cannot be written is named, and the others are still written.
  for (const Strip& strip : strips) {
    const olc::Sprite pixels = CutStrip(*work.canvas, strip.rect);
    FileIdentity identity;
    if (std::optional<Failure> failure =
            WriteSheet(pixels, work.chunks, strip.path, nullptr, folder.get(), options_, jobs_, &identity)) {
      said.push_back(WriteError(sheetFiles[i], strip.path, failure->reason));
      failed = true;
      continue;
    }
    bytes += uint64_t(identity.size);
    if (options_.verbose && !options_.quiet) said.push_back(WrittenLine(sheetFiles[i], strip.path));
  }
  std::string text;
  for (const std::string& line : said) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  inputBytes_ += work.inputBytes;
  outputBytes_ += bytes;
  losses_.Add(work.loss);
  if (failed) return {text, true};
  ++written_;
  // For --preview: the strips together are this sheet drawn.
  result_.checked.push_back(i);
  if (options_.frameData) {
    state_[i].strips = strips;
    state_[i].splitSize = {work.canvas->width, work.canvas->height};
  }
  return {text, false};
}

StreamedPass::Message StreamedPass::WriteData(size_t i, const std::vector<Animation>& animations) {
  const std::string& output = outputs_[i];
  const std::string path = FrameDataPath(output);
  const WrittenSheet& sheet = *state_[i].written;
  const std::string json = FrameDataJson(animations, LastNamePart(output), sheet.width, sheet.height, options_.frameMs);
  // Beside the sheet, in the folder it was written in.
  FileDescriptor folder;
  if (std::optional<std::string> failed = OpenWriteFolder(options_, output, path, &folder)) return {*failed, true};
  // Decided before the sheet was written; looked at again in the very folder written in.
  if (std::optional<Failure> refused = DataFileRefusal(path, folder.get()))
    return {SheetError("write", path, "it " + refused->reason), true};
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  FileIdentity identity;
  if (std::optional<Failure> failure = ReplaceFile(path, bytes, json.size(), nullptr, folder.get(), &identity))
    return {SheetError("write", path, failure->reason), true};
  std::lock_guard<std::mutex> lock(mutex_);
  state_[i].written->data = identity;
  return {};
}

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
        frame.x -= strip.rect.pos.x;
        frame.y -= strip.rect.pos.y;
      }
    const std::string path = FrameDataPath(strip.path);
    const std::string json = FrameDataJson(own, LastNamePart(strip.path), strip.rect.size.x, strip.rect.size.y,
                                           options_.frameMs);
    const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
    // Decided before the strips were written; looked at again in the very folder written in.
    std::optional<Failure> failure = DataFileRefusal(path, folder.get());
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

void StreamedPass::FinishFrameData() {
  if (!options_.frameData || options_.checkGrid) return;
  // Of the sheets that share an output, the last one written is the one its data is of.
  FrameTables tables(options_);
  std::set<std::string> outputsTaken;
  for (size_t i = count_; i-- > 0;) {
    const SheetState& sheet = state_[i];
    if (!sheet.frames) continue;
    if (options_.dryRun) {
      tables.Add(i, {sheet.dryRunText->width, sheet.dryRunText->height}, *sheet.frames, sheet.lines);
    } else if (!sheet.strips.empty()) {
      tables.Add(i, sheet.splitSize, *sheet.frames, sheet.lines);
    } else if (sheet.written && outputsTaken.insert(plan_.outputKey[i]).second) {
      tables.Add(i, {sheet.written->width, sheet.written->height}, *sheet.frames, sheet.lines);
    }
  }
  const std::vector<size_t> sheets = tables.Sheets();
  std::vector<Message> messages(sheets.size());
  if (options_.dryRun) {
    for (size_t k = 0; k < sheets.size(); ++k) {
      SheetState& sheet = state_[sheets[k]];
      sheet.message->text = DryRunLine(*sheet.dryRunText, DryRunDataText(outputs_[sheets[k]], tables.AnimationsOf(sheets[k]),
                                                                        sheet.frames->partialCell, options_.blockAxis)) +
                            sheet.message->text;
    }
    for (SheetState& sheet : state_) sheet.dryRunText.reset();
    PrintDue();
  } else {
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
  if (!options_.quiet) frameWarnings_ = tables.Warnings(sheetFiles, !options_.dryRun);
}

void StreamedPass::Refuse(size_t i, std::string text) {
  std::lock_guard<std::mutex> guard(mutex_);
  MarkReady(i, nullptr);
  // Once the run is stopped, the sheet is only one of those not written.
  state_[i].failed = !stopSignal_;
  Finish(i, stopSignal_ ? Message{} : Message{std::move(text), true});
}

void StreamedPass::Skip(size_t i, std::vector<size_t>& skipped, const std::string& line) {
  std::lock_guard<std::mutex> guard(mutex_);
  MarkReady(i, nullptr);
  skipped.push_back(i);
  Finish(i, stopSignal_ || !options_.verbose || options_.quiet ? Message{} : Message{line, false});
}

void StreamedPass::OtherSizeMisfit(size_t i, olc::vi2d size) {
  std::lock_guard<std::mutex> guard(mutex_);
  ++misfits_;
  MarkReady(i, nullptr);
  Finish(i, {OtherSizeCheckLine(sheetFiles[i], size, options_.sheetSize), true});
}

void StreamedPass::Fail(SheetWork& work, std::string text) {
  budget_.Give(work.cost);
  std::lock_guard<std::mutex> guard(mutex_);
  sheets[work.index].reset();
  MarkReady(work.index, nullptr);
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

void StreamedPass::MarkReady(size_t i, std::unique_ptr<olc::Sprite> canvas) {
  state_[i].canvas = std::move(canvas);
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
  PrintDue();
  progress_->Step();
  // Its budget is free for the next sheet; at the end every worker leaves.
  if (finishedCount_ == count_) changed_.notify_all();
  else changed_.notify_one();
}

void StreamedPass::PrintDue() {
  for (; nextMessage_ < count_ && state_[nextMessage_].message && !state_[nextMessage_].dryRunText; ++nextMessage_) {
    const Message& next = *state_[nextMessage_].message;
    if (next.text.empty()) continue;
    progress_->Clear();
    std::cerr << next.text << std::endl;
    if (next.failed) result_.anySheetFailed = true;
  }
}

bool StreamedPass::DrawNext() {
  std::unique_lock<std::mutex> lock(mutex_);
  drawable_.wait(lock, [&] { return !drawReady_.empty() || stopSignal_; });
  size_t i = drawReady_.empty() ? firstUndrawn_ : *drawReady_.begin();
  // Once stopped, sheets decoded already are still drawn and written in order; the first
  // one that is not ends the draw.
  if (stopSignal_) {
    i = firstUndrawn_;
    if (!state_[i].canvas) {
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
  olc::Sprite* canvas = state_[i].canvas.get();
  const LayoutPlan* layout = state_[i].work && state_[i].work->layout ? &*state_[i].work->layout : nullptr;
  const bool failed = state_[i].failed;
  if (failed) ++failedCount_;
  const size_t failedCount = failedCount_;
  lock.unlock();
  if (canvas && layout) app_.DrawLayout(*sheets[i], canvas, *layout);
  else if (canvas) app_.ReorderSheet(*sheets[i], canvas, options_.blockAxis, options_.keepTail);
  if (canvas || failed) view_->Show(app_, canvas, sheetFiles[i], drawnCount_ + 1, failedCount, count_);
  lock.lock();
  state_[i].drawn = true;
  ++drawnCount_;
  while (firstUndrawn_ < count_ && state_[firstUndrawn_].drawn) ++firstUndrawn_;
  if (state_[i].admitted) --undrawnAdmitted_;
  WriteWhenDue(i);
  // One more sheet may be admitted.
  changed_.notify_one();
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
  sheets[i].reset();
  state_[i].canvas.reset();
  budget_.Give(work->cost);
  Finish(i, {});
}

void StreamedPass::DrawAll() {
  for (size_t drawn = 0; drawn < count_; ++drawn)
    if (!DrawNext()) return;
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
  if (options_.checkGrid) {
    // The images a walk skipped are no sheets of this frame size: their own line counts them.
    if (!stopSignal_) std::cerr << GridCheckSummary(fitting_, misfits_, count_ - skipped_.size()) << std::endl;
  } else if (options_.dryRun) {
    for (const std::string& line : frameWarnings_) std::cerr << line << std::endl;
    if (largestCost_ > 0) std::cerr << DryRunLargestLine(largest_, largestCost_, budget_.budget()) << std::endl;
    // -o refuses outputs that replace inputs instead.
    std::string reminder =
        notices_ && options_.outputDir.empty() && !options_.split ? ReplacedInputWarning(outputs_, true) : "";
    if (!reminder.empty()) std::cerr << FitColumns(reminder) << std::endl;
  } else if (!options_.quiet) {
    for (const std::string& line : losses_.Lines(written_, options_.blockAxis)) std::cerr << line << std::endl;
    for (const std::string& line : frameWarnings_) std::cerr << line << std::endl;
    if (misfitsWritten_ > 0) std::cerr << GridMisfitSummary(misfitsWritten_) << std::endl;
    std::string growth = notices_ && !options_.compactOutput ? GrowthNotice(inputBytes_, outputBytes_) : "";
    if (!growth.empty()) std::cerr << FitColumns(growth) << std::endl;
  }
  if (!skipped_.empty() && !options_.quiet) {
    std::sort(skipped_.begin(), skipped_.end());
    std::cerr << SkippedSummary(skipped_.size(), options_.blockAxis, sheetFiles[skipped_.front()]) << std::endl;
  }
  if (!skippedOtherSize_.empty() && !options_.quiet) {
    std::sort(skippedOtherSize_.begin(), skippedOtherSize_.end());
    std::cerr << SkippedOtherSizeSummary(skippedOtherSize_.size(), sheetFiles[skippedOtherSize_.front()],
                                         options_.sheetSize)
              << std::endl;
  }
  if (!stopSignal_) return;
  result_.stopSignal = stopSignal_;
  std::cerr << StopText(stopSignal_, stoppedAt_.value_or(count_)) << std::endl;
}

std::string StreamedPass::StopText(int signal_number, size_t from) const {
  // A later sheet drawn out of order may have been written before the stop: it is not named.
  std::vector<size_t> notWritten;
  for (size_t i = from; i < count_; ++i)
    if (!state_[i].written) notWritten.push_back(i);
  return HardStopLine(SignalName(signal_number), written_, count_, notWritten, sheetFiles);
}

std::string StreamedPass::LastWords(int signal_number) {
  // No output is put in place from here on, and those put in place so far are all counted.
  StopRenames();
  folderSyncs_.Sync();
  std::lock_guard<std::mutex> lock(mutex_);
  // Every sheet from the first one not finished on is named, but those whose outputs are in
  // place: the writes run out of order on several threads.
  size_t from = stoppedAt_.value_or(count_);
  for (size_t i = 0; i < from; ++i)
    if (!state_[i].message) from = i;
  std::vector<size_t> notWritten;
  size_t written = 0;
  for (size_t i = 0; i < count_; ++i) {
    if (state_[i].renamed) ++written;
    else if (i >= from) notWritten.push_back(i);
  }
  return HardStopLine(SignalName(signal_number), written, count_, notWritten, sheetFiles);
}
