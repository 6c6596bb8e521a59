#include "pass/example.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread_pool.h"
#include "codec/png_chunks.h"
#include "codec/sheet_codec.h"
#include "files/output_folder.h"
#include "files/quoted_name.h"
#include "pass/dry_run_report.h"
#include "pass/interrupt.h"
#include "pass/memory_budget.h"
#include "pass/pass_preview.h"
#include "pass/pass_view.h"
#include "pass/progress_line.h"
#include "pass/row_plan.h"
#include "pass/run_config.h"
#include "pass/sheet_loss.h"
#include "pass/sheet_warnings.h"
#include "pass/text_fit.h"
#include "pass/write_plan.h"

namespace {

std::string SheetError(const std::string& what, const std::string& name, const std::string& reason) {
  return "tessarow: cannot " + what + " " + QuotedName(name) + ": " + reason;
}

// An empty output name says nothing, so the sheet it came from is named instead.
std::string WriteError(size_t sheet, const std::string& output) {
  if (output.empty())
    return "tessarow: cannot write the output of " + QuotedName(sheetFiles[sheet]) +
           ": its name after the last backslash is empty";
  if (LastSheetFileError() == kChangedSinceRead)
    return "tessarow: " + QuotedName(output) + " changed since it was read; left as it is";
  return SheetError("write", output, LastSheetFileError());
}

// A frame size too tall for the sheet would leave nothing of it but blank rows.
std::string NoBlockError(size_t sheet, int32_t height) {
  return "tessarow: " + QuotedName(sheetFiles[sheet]) + " is " + std::to_string(height) +
         " pixels high, less than one block of four " + std::to_string(frameHeight) +
         "-pixel rows; not written";
}

// Runs set up without ListSheets have no found sheets.
bool FoundInFolder(const RunOptions& options, size_t sheet) {
  return sheet < options.sheetFound.size() && options.sheetFound[sheet];
}

// The write step: the default PNG, or with --compact the smallest one, with the input's
// colour chunks.
bool WriteSheet(const olc::Sprite& canvas, const PngChunks& chunks, const std::string& output,
                const FileIdentity* unchanged, int folder, const RunOptions& options, unsigned jobs) {
  const olc::rcode written =
      options.compactOutput ? SaveCompactPng(canvas, chunks, output, std::min(jobs, 3u), unchanged, folder)
                            : SaveSheet(canvas, output, unchanged, folder);
  return written == olc::OK;
}

// What there is to say about a finished sheet, often nothing.
struct Message {
  std::string text;
  bool failed = false;
};

// A sheet's file taken before anything is written, with how that went. It is held open,
// which costs no memory and keeps what it reads as it was however its name is replaced,
// or read whole (`whole`) where the process has no descriptor to spare for it.
struct EarlyRead {
  SheetRead read;
  bool whole = false;
  olc::rcode code = olc::OK;
  std::string reason;
};

// How many of `wanted` files may be held open until they are read, beside the descriptors
// the `jobs` workers, their output folders and the window need; the soft limit is raised towards
// the hard one when it is lower.
size_t HeldOpenLimit(size_t wanted, unsigned jobs) {
  const rlim_t reserve = 64 + 8 * rlim_t(jobs);
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t needed = rlim_t(wanted) + reserve;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed && limit.rlim_cur < limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, needed);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return wanted;
  return limit.rlim_cur > reserve ? size_t(std::min(limit.rlim_cur - reserve, rlim_t(wanted))) : 0;
}

// One worker's canvas, kept from sheet to sheet while it is small: touching fresh memory
// costs more than filling it again.
class CanvasStore {
 public:
  explicit CanvasStore(uint64_t keep_bytes) : keepBytes_(keep_bytes) {}
  // A canvas of that size; its pixels are whatever they were, as the drawing clears them.
  std::unique_ptr<olc::Sprite> Take(int32_t width, int32_t height) {
    const size_t pixels = size_t(width) * size_t(height);
    if (!kept_ || kept_->pColData.capacity() < pixels) {
      kept_.reset();
      return std::make_unique<olc::Sprite>(width, height);
    }
    std::unique_ptr<olc::Sprite> canvas = std::move(kept_);
    canvas->width = width;
    canvas->height = height;
    canvas->pColData.resize(pixels);
    return canvas;
  }
  void Return(std::unique_ptr<olc::Sprite> canvas) {
    if (canvas && canvas->pColData.capacity() * sizeof(olc::Pixel) <= keepBytes_) kept_ = std::move(canvas);
  }

 private:
  uint64_t keepBytes_;
  std::unique_ptr<olc::Sprite> kept_;
};

// The streamed pass: each sheet is read, decoded, drawn, encoded and written while at most
// `jobs` sheets, and never more memory than the budget allows, are in flight. Drawing
// uses the engine's draw target, so it happens on the engine's thread, one sheet after
// another in command-line order; everything else happens on worker threads, one sheet each.
class StreamedPass {
 public:
  StreamedPass(Example& app, const RunOptions& options, unsigned jobs)
      : app_(app),
        options_(options),
        jobs_(jobs),
        count_(sheetFiles.size()),
        outputs_(options.outputFiles),
        plan_(PlanWrites(sheetFiles, outputs_)),
        budget_(options.memoryBudget ? options.memoryBudget : DefaultBudget(Threads())),
        available_(AvailableMemory(Threads())),
        notices_(NoticesWanted(options.quiet)),
        state_(count_) {}

  // Runs the pass; what it did is in the result.
  PassResult Run();
  // The outputs written, each file once in the order of its first sheet, as its last
  // sheet left it.
  std::vector<WrittenSheet> Written() const;

 private:
  // The workers, the thread they are started from and the watch for signals.
  unsigned Threads() const { return jobs_ + 2; }

  struct SheetState {
    std::optional<EarlyRead> early;
    std::unique_ptr<olc::Sprite> canvas;
    bool ready = false;  // decoded (canvas set) or given up (no canvas)
    bool drawn = false;
    std::optional<Message> message;  // set when the sheet is finished
    std::optional<WrittenSheet> written;
  };

  void ReadEarly(size_t i, bool hold_open);
  void Process(size_t i, CanvasStore& store);
  // The sheet is decoded and its canvas made, or it failed (no canvas). With `mutex_` held.
  void MarkReady(size_t i, std::unique_ptr<olc::Sprite> canvas);
  // Waits for sheet i to be ready and draws it; false when the run was stopped first.
  bool DrawNext(size_t i);
  void DrawAll();
  void Finish(size_t i, Message message);
  void Stop(int signal_number);
  // The line that ends a stopped run; sheets `from` on were not written.
  std::string StopLine(int signal_number, size_t from) const;
  // The line for a run ended at once, by a second signal, with writes perhaps under way.
  std::string LastWords(int signal_number);
  void PrintEnd();
  std::optional<FileIdentity> ExpectedIdentity(size_t i);

  Example& app_;
  const RunOptions& options_;
  const unsigned jobs_;
  const size_t count_;
  const std::vector<std::string> outputs_;
  const WritePlan plan_;
  MemoryBudget budget_;
  const uint64_t available_;
  const bool notices_;
  std::optional<ProgressLine> progress_;
  std::optional<PassView> view_;
  // Sheets are drawn here, in order, unless no worker thread could be started.
  bool drawInline_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SheetState> state_;
  size_t nextMessage_ = 0;
  size_t drawnCount_ = 0;
  size_t written_ = 0;
  PassResult result_;
  // Of the sheets written: their files' sizes, and their outputs'.
  uint64_t inputBytes_ = 0, outputBytes_ = 0;
  int stopSignal_ = 0;
  // The first sheet not drawn when the run was stopped; later sheets are not written.
  std::optional<size_t> stoppedAt_;
  // Each input file as it was read, and each output file as this run last left it.
  std::map<size_t, FileIdentity> readIdentity_;
  std::map<std::string, FileIdentity> writtenIdentity_;
  LossSummary losses_;
  // For the dry run's lines: outputs that a later sheet's output replaces.
  std::vector<std::optional<std::string>> replacedTexts_;
  size_t largest_ = 0;
  uint64_t largestCost_ = 0;
};

void StreamedPass::ReadEarly(size_t i, bool hold_open) {
  EarlyRead early;
  early.whole = !hold_open;
  early.code = early.read.Open(sheetFiles[i], FoundInFolder(options_, i));
  if (early.code == olc::OK && early.whole) early.code = early.read.ReadHeader();
  if (early.code == olc::OK && early.whole) early.code = early.read.Finish();
  if (early.code != olc::OK) early.reason = LastSheetFileError();
  std::lock_guard<std::mutex> lock(mutex_);
  if (early.code == olc::OK) readIdentity_.try_emplace(plan_.inputFile[i], early.read.identity());
  state_[i].early = std::move(early);
}

void StreamedPass::MarkReady(size_t i, std::unique_ptr<olc::Sprite> canvas) {
  state_[i].canvas = std::move(canvas);
  state_[i].ready = true;
  changed_.notify_all();
}

void StreamedPass::Process(size_t i, CanvasStore& store) {
  const std::string& file = sheetFiles[i];
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<EarlyRead> early = std::move(state_[i].early);
  lock.unlock();

  // Gives up on the sheet with `text`, before it has taken any of the budget. Once the run
  // is stopped, the sheet is only one of those not written.
  auto refuse = [&](std::string text) {
    budget_.Pass(i);
    std::lock_guard<std::mutex> guard(mutex_);
    MarkReady(i, nullptr);
    if (stopSignal_) return Finish(i, {});
    Finish(i, {std::move(text), true});
  };
  if (!options_.outputDir.empty() && plan_.outputFile[i])
    return refuse(SheetError("write", outputs_[i], "it is the input file '" + sheetFiles[ReaderOfOutput(plan_, i)] +
                                                       "', which -o leaves as it is"));

  SheetRead read;
  olc::rcode code = olc::OK;
  std::string reason;
  if (early) {
    read = std::move(early->read);
    code = early->code;
    reason = early->reason;
    if (code == olc::OK && !early->whole && (code = read.ReadHeader()) != olc::OK) reason = LastSheetFileError();
  } else {
    code = read.Start(file, FoundInFolder(options_, i));
    if (code != olc::OK) reason = LastSheetFileError();
    if (code == olc::OK) {
      lock.lock();
      readIdentity_.try_emplace(plan_.inputFile[i], read.identity());
      lock.unlock();
    }
  }
  if (code != olc::OK) return refuse(SheetError("read", file, reason));
  const int32_t width = read.width(), height = read.height();
  if (WholeBlocks(height) == 0) return refuse(NoBlockError(i, height));
  const uint64_t cost =
      SheetCost(width, height, std::max<uint64_t>(read.fileSize(), read.bytes().size()), options_.compactOutput);
  if (cost > available_)
    return refuse(SheetError("read", file, "too large for the memory budget (" + std::to_string(width) +
                                               " x " + std::to_string(height) + " pixels needs " +
                                               MiBText(cost) + ", budget " +
                                               MiBText(std::min(budget_.budget(), available_)) + ")"));
  if (!budget_.Take(i, cost)) {
    std::lock_guard<std::mutex> guard(mutex_);
    MarkReady(i, nullptr);
    return Finish(i, {});
  }

  // From here on the sheet holds `cost` of the budget until it is finished.
  auto fail = [&](std::string text) {
    budget_.Give(cost);
    std::lock_guard<std::mutex> guard(mutex_);
    sheets[i].reset();
    MarkReady(i, nullptr);
    if (stopSignal_) return Finish(i, {});  // its read may have been stopped
    Finish(i, {std::move(text), true});
  };
  if (read.Finish() != olc::OK) return fail(SheetError("read", file, LastSheetFileError()));
  std::unique_ptr<olc::Sprite> sheet = std::make_unique<olc::Sprite>();
  code = DecodeSheet(read.bytes().data(), read.bytes().size(), sheet.get());
  // --compact writes the colour chunks of a PNG input again.
  const PngChunks chunks = options_.compactOutput ? ReadColourChunks(read.bytes().data(), read.bytes().size()) : PngChunks{};
  const uint64_t inputBytes = read.fileSize();
  read.Release();
  if (code != olc::OK) return fail(SheetError("read", file, LastSheetFileError()));
  const SheetLoss loss = CountLoss(*sheet, options_.copyAlpha, options_.keepTail);

  if (options_.dryRun) {
    std::string line = DryRunLine(i, *sheet, outputs_[i], loss, replacedTexts_[i], chunks, options_);
    sheet.reset();
    budget_.Give(cost);
    std::lock_guard<std::mutex> guard(mutex_);
    if (cost > largestCost_) {
      largestCost_ = cost;
      largest_ = i;
    }
    MarkReady(i, nullptr);
    return Finish(i, {std::move(line), false});
  }

  std::unique_ptr<olc::Sprite> canvas;
  try {
    canvas = store.Take(width, height);
  } catch (const std::bad_alloc&) {
    return fail(SheetError("reorder", file, "not enough memory"));
  }
  lock.lock();
  sheets[i] = std::move(sheet);
  MarkReady(i, std::move(canvas));
  if (drawInline_) {
    lock.unlock();
    DrawNext(i);
    lock.lock();
  }
  const std::optional<size_t> earlier = plan_.earlierSameOutput[i];
  changed_.wait(lock, [&] {
    return (state_[i].drawn && (!earlier || state_[*earlier].message)) || (stoppedAt_ && *stoppedAt_ <= i);
  });
  canvas = std::move(state_[i].canvas);
  if (!state_[i].drawn) {
    // Stopped before it was drawn: not written.
    sheets[i].reset();
    lock.unlock();
    store.Return(std::move(canvas));
    budget_.Give(cost);
    lock.lock();
    return Finish(i, {});
  }
  std::optional<FileIdentity> expected = ExpectedIdentity(i);
  // Freed here rather than on the engine's thread, which goes on to draw the next sheet.
  sheet = std::move(sheets[i]);
  lock.unlock();
  sheet.reset();

  Message message;
  std::string folderError;
  // Under -o the file is written in the folder just checked, whatever its path leads to later.
  FileDescriptor folder =
      options_.outputDir.empty() ? FileDescriptor() : OpenOutputFolder(options_.outputDir, outputs_[i], &folderError);
  if (!options_.outputDir.empty() && folder.get() < 0) {
    message = {SheetError("write", outputs_[i], folderError), true};
  } else if (!WriteSheet(*canvas, chunks, outputs_[i], expected ? &*expected : nullptr, folder.get(), options_, jobs_)) {
    message = {WriteError(i, outputs_[i]), true};
  } else {
    struct stat info;
    lock.lock();
    if (stat(outputs_[i].c_str(), &info) == 0) {
      writtenIdentity_[plan_.outputKey[i]] = IdentityOf(info);
      state_[i].written = WrittenSheet{outputs_[i], IdentityOf(info), width, height};
      inputBytes_ += inputBytes;
      outputBytes_ += uint64_t(info.st_size);
    }
    ++written_;
    losses_.Add(loss);
    lock.unlock();
  }
  store.Return(std::move(canvas));
  budget_.Give(cost);
  lock.lock();
  Finish(i, std::move(message));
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

// Marks sheet i finished, printing every message whose earlier sheets are all finished.
// With `mutex_` held.
void StreamedPass::Finish(size_t i, Message message) {
  state_[i].message = std::move(message);
  for (; nextMessage_ < count_ && state_[nextMessage_].message; ++nextMessage_) {
    const Message& next = *state_[nextMessage_].message;
    if (next.text.empty()) continue;
    progress_->Clear();
    std::cerr << next.text << std::endl;
    if (next.failed) result_.anySheetFailed = true;
  }
  progress_->Step();
  changed_.notify_all();
}

bool StreamedPass::DrawNext(size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return state_[i].ready || stopSignal_; });
  if (stopSignal_) {
    if (!stoppedAt_) stoppedAt_ = i;
    changed_.notify_all();
    return false;
  }
  olc::Sprite* canvas = state_[i].canvas.get();
  lock.unlock();
  if (canvas) {
    app_.ReorderSheet(*sheets[i], canvas, options_.keepTail);
    view_->Show(app_, *canvas, sheetFiles[i], drawnCount_ + 1, count_);
  }
  lock.lock();
  state_[i].drawn = true;
  ++drawnCount_;
  changed_.notify_all();
  return true;
}

void StreamedPass::DrawAll() {
  for (size_t i = 0; i < count_; ++i)
    if (!DrawNext(i)) return;
}

void StreamedPass::Stop(int signal_number) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopSignal_ = signal_number;
  budget_.Stop();
  changed_.notify_all();
}

PassResult StreamedPass::Run() {
  ShareOneHeapWhenAddressSpaceIsLimited();
  InterruptWatch watch([this](int signal_number) { Stop(signal_number); },
                       [this](int signal_number) { return LastWords(signal_number); });
  sheets.clear();
  sheets.resize(count_);
  // Inputs that an earlier sheet's output replaces are taken as they are now, before
  // anything is written; they are read in their turn, within the budget.
  std::vector<size_t> early;
  for (size_t i = 0; i < count_; ++i)
    if (plan_.readFirst[i]) early.push_back(i);
  const size_t holdOpen = HeldOpenLimit(early.size(), jobs_);
  ForEachIndex(early.size(), jobs_, [&](size_t k) { ReadEarly(early[k], k < holdOpen); });
  if (options_.dryRun) replacedTexts_ = ReplacedOutputTexts(outputs_, plan_);
  else if (notices_) PrintStartWarnings(outputs_, plan_, options_.outputDir.empty());

  // Small canvases are kept by each worker; together they stay a small part of the budget.
  const uint64_t keep = std::min<uint64_t>(64 * kMiB, budget_.budget() / 8 / std::max(jobs_, 1u));
  // One store for each sheet in flight, handed from sheet to sheet.
  std::vector<std::unique_ptr<CanvasStore>> stores;
  auto work = [&] {
    ForEachIndex(count_, drawInline_ ? 1 : jobs_, [&](size_t i) {
      std::unique_ptr<CanvasStore> store;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stores.empty()) {
          store = std::move(stores.back());
          stores.pop_back();
        }
      }
      if (!store) store = std::make_unique<CanvasStore>(keep);
      Process(i, *store);
      std::lock_guard<std::mutex> lock(mutex_);
      stores.push_back(std::move(store));
    });
  };
  progress_.emplace(notices_, count_);
  view_.emplace(options_.outputOrder, &*progress_, notices_);
  std::optional<std::thread> workers;
  try {
    workers.emplace(work);
  } catch (const std::system_error&) {
    // No thread to spare: every sheet is read, drawn and written here, one after another.
    drawInline_ = true;
  }
  if (workers) {
    DrawAll();
    workers->join();
  } else {
    work();
  }
  progress_->Clear();
  PrintEnd();
  result_.written = Written();
  return std::move(result_);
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
  if (options_.dryRun) {
    if (largestCost_ > 0) std::cerr << DryRunLargestLine(largest_, largestCost_, budget_.budget()) << std::endl;
    // -o refuses outputs that replace inputs instead.
    std::string reminder = notices_ && options_.outputDir.empty() ? ReplacedInputWarning(outputs_, true) : "";
    if (!reminder.empty()) std::cerr << FitColumns(reminder) << std::endl;
  } else if (!options_.quiet) {
    for (const std::string& line : losses_.Lines(written_)) std::cerr << line << std::endl;
    std::string growth = notices_ && !options_.compactOutput ? GrowthNotice(inputBytes_, outputBytes_) : "";
    if (!growth.empty()) std::cerr << FitColumns(growth) << std::endl;
  }
  if (!stopSignal_) return;
  result_.stopSignal = stopSignal_;
  std::cerr << StopLine(stopSignal_, stoppedAt_.value_or(count_)) << std::endl;
}

std::string StreamedPass::StopLine(int signal_number, size_t from) const {
  std::string text = "tessarow: stopped by " + std::string(SignalName(signal_number)) + ": " +
                     std::to_string(written_) + " of " + std::to_string(count_) + " sheets written";
  if (from + 1 == count_)
    text += "; sheet " + std::to_string(count_) + " (" + QuotedName(sheetFiles[from]) + ") was not";
  else if (from < count_)
    text += "; sheets " + std::to_string(from + 1) + "-" + std::to_string(count_) + " (" +
            QuotedName(sheetFiles[from]) + " to " + QuotedName(sheetFiles.back()) + ") were not";
  return FitColumns(text);
}

std::string StreamedPass::LastWords(int signal_number) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first sheet not finished is not written now either; the range is named only when
  // no sheet after it was written.
  size_t from = stoppedAt_.value_or(count_);
  for (size_t i = 0; i < from; ++i)
    if (!state_[i].message) from = i;
  const bool laterWritten =
      std::any_of(state_.begin() + std::ptrdiff_t(from), state_.end(), [](const SheetState& s) { return s.written.has_value(); });
  return StopLine(signal_number, laterWritten ? count_ : from);
}

}  // namespace

Example::Example() { sAppName = "Example"; }

bool Example::OnUserCreate() {
  const RunOptions& options = runOptions;
  SetPixelMode(options.copyAlpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
  passResult = StreamedPass(*this, options, JobsForAddressSpace(options.jobCount)).Run();
  SetDrawTarget(nullptr);
  if (passResult.stopSignal) return false;
  std::cout << "Done!" << std::endl;
  return options.preview && StartPreview(*this, passResult.written);
}

bool Example::OnUserUpdate(float fElapsedTime) { return PlayPreview(*this, fElapsedTime); }

void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, bool keep_tail) {
  SetDrawTarget(canvas);
  // No pass over the canvas only to clear it: the first copy that lands on a row clears it
  // as it draws, and rows no copy lands on are cleared at the end. Later copies to a row
  // draw over what the earlier ones left, so the pixels are those of clearing first.
  std::vector<bool> drawn(size_t(std::max(canvas->height, 0)), false);
  for (const RowCopy& copy : PlanRowCopies(sheet.height, keep_tail)) {
    const int32_t end = std::min(copy.to + copy.rows, canvas->height);
    for (int32_t row = std::max(copy.to, 0), next; row < end; row = next) {
      const bool drawn_before = drawn[row];
      for (next = row; next < end && drawn[next] == drawn_before; ++next) drawn[next] = true;
      const olc::vi2d to{0, row}, from{0, copy.from + (row - copy.to)}, size{sheet.width, next - row};
      if (drawn_before)
        DrawPartialSprite(to, &sheet, from, size);
      else
        ClearAndDrawPartialSprite(to, &sheet, from, size);
    }
  }
  for (int32_t row = 0, next; row < canvas->height; row = next) {
    next = int32_t(std::find(drawn.begin() + row, drawn.end(), !drawn[row]) - drawn.begin());
    if (!drawn[row]) ClearRect({0, row}, {canvas->width, next - row}, olc::BLANK);
  }
  SetDrawTarget(nullptr);
}
