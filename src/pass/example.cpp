#include "pass/example.h"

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
#include "cli/run_config.h"
#include "codec/png_chunks.h"
#include "codec/sheet_codec.h"
#include "files/output_folder.h"
#include "pass/dry_run_report.h"
#include "pass/interrupt.h"
#include "pass/memory_budget.h"
#include "pass/pass_preview.h"
#include "pass/pass_view.h"
#include "pass/progress_line.h"
#include "pass/sheet_warnings.h"
#include "pass/write_plan.h"

namespace {

std::string SheetError(const std::string& what, const std::string& name, const std::string& reason) {
  return "tessarow: cannot " + what + " '" + name + "': " + reason;
}

// An empty output name says nothing, so the sheet it came from is named instead.
std::string WriteError(size_t sheet, const std::string& output) {
  if (output.empty())
    return "tessarow: cannot write the output of '" + sheetFiles[sheet] +
           "': its name after the last backslash is empty";
  if (LastSheetFileError() == kChangedSinceRead)
    return "tessarow: '" + output + "' changed since it was read; left as it is";
  return SheetError("write", output, LastSheetFileError());
}

// A frame size too tall for the sheet would leave nothing of it but blank rows.
std::string NoBlockError(size_t sheet, int32_t height) {
  return "tessarow: '" + sheetFiles[sheet] + "' is " + std::to_string(height) +
         " pixels high, less than one block of four " + std::to_string(frameHeight) +
         "-pixel rows; not written";
}

// The write step: the default PNG, or with --compact the smallest one, with the input's
// colour chunks.
bool WriteSheet(const olc::Sprite& canvas, const PngChunks& chunks, const std::string& output,
                const FileIdentity* unchanged) {
  const olc::rcode written = compactOutput
                                 ? SaveCompactPng(canvas, chunks, output, std::min(jobCount, 3u), unchanged)
                                 : SaveSheet(canvas, output, unchanged);
  return written == olc::OK;
}

// What there is to say about a finished sheet, often nothing.
struct Message {
  std::string text;
  bool failed = false;
};

// A sheet's file read whole before anything is written, with how that went.
struct EarlyRead {
  SheetRead read;
  olc::rcode code = olc::OK;
  std::string reason;
};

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
// `jobCount` sheets, and never more memory than the budget allows, are in flight. Drawing
// uses the engine's draw target, so it happens on the engine's thread, one sheet after
// another in command-line order; everything else happens on worker threads, one sheet each.
class StreamedPass {
 public:
  StreamedPass(Example& app, std::vector<std::string> outputs)
      : app_(app),
        count_(sheetFiles.size()),
        outputs_(std::move(outputs)),
        plan_(PlanWrites(sheetFiles, outputs_)),
        budget_(memoryBudget ? memoryBudget : DefaultBudget(kThreads())),
        available_(AvailableMemory(kThreads())),
        state_(count_) {}

  void Run();

 private:
  // The workers, the thread they are started from and the watch for signals.
  static unsigned kThreads() { return jobCount + 2; }

  struct SheetState {
    std::optional<EarlyRead> early;
    std::unique_ptr<olc::Sprite> canvas;
    bool ready = false;  // decoded (canvas set) or given up (no canvas)
    bool drawn = false;
    std::optional<Message> message;  // set when the sheet is finished
  };

  void ReadEarly(size_t i);
  void Process(size_t i, CanvasStore& store);
  // The sheet is decoded and its canvas made, or it failed (no canvas). With `mutex_` held.
  void MarkReady(size_t i, std::unique_ptr<olc::Sprite> canvas);
  // Waits for sheet i to be ready and draws it; false when the run was stopped first.
  bool DrawNext(size_t i);
  void DrawAll();
  void Finish(size_t i, Message message);
  void Stop(int signal_number);
  void PrintEnd();
  std::optional<FileIdentity> ExpectedIdentity(size_t i);

  Example& app_;
  const size_t count_;
  const std::vector<std::string> outputs_;
  const WritePlan plan_;
  MemoryBudget budget_;
  const uint64_t available_;
  // Sheets are drawn here, in order, unless no worker thread could be started.
  bool drawInline_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SheetState> state_;
  size_t nextMessage_ = 0;
  size_t drawnCount_ = 0;
  size_t written_ = 0;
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

void StreamedPass::ReadEarly(size_t i) {
  EarlyRead early;
  early.code = early.read.Start(sheetFiles[i]);
  if (early.code == olc::OK) early.code = early.read.Finish();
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

  SheetRead read;
  olc::rcode code = olc::OK;
  std::string reason;
  if (early) {
    read = std::move(early->read);
    code = early->code;
    reason = early->reason;
  } else {
    code = read.Start(file);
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
  const uint64_t cost = SheetCost(width, height, std::max<uint64_t>(read.fileSize(), read.bytes().size()));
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
    Finish(i, {std::move(text), true});
  };
  if (read.Finish() != olc::OK) return fail(SheetError("read", file, LastSheetFileError()));
  std::unique_ptr<olc::Sprite> sheet = std::make_unique<olc::Sprite>();
  code = DecodeSheet(read.bytes().data(), read.bytes().size(), sheet.get());
  // --compact writes the colour chunks of a PNG input again.
  const PngChunks chunks = compactOutput ? ReadColourChunks(read.bytes().data(), read.bytes().size()) : PngChunks{};
  const uint64_t inputBytes = read.fileSize();
  read.Release();
  if (code != olc::OK) return fail(SheetError("read", file, LastSheetFileError()));
  const SheetLoss loss = CountLoss(*sheet);

  if (dryRun) {
    std::string line = DryRunLine(i, *sheet, outputs_[i], loss, replacedTexts_[i], chunks);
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
  if (!outputDir.empty() && !MakeOutputFolders(outputDir, outputs_[i], &folderError)) {
    message = {SheetError("write", outputs_[i], folderError), true};
  } else if (!WriteSheet(*canvas, chunks, outputs_[i], expected ? &*expected : nullptr)) {
    message = {WriteError(i, outputs_[i]), true};
  } else {
    struct stat info;
    lock.lock();
    if (stat(outputs_[i].c_str(), &info) == 0) {
      writtenIdentity_[plan_.outputKey[i]] = IdentityOf(info);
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
    ClearProgress();
    std::cerr << next.text << std::endl;
    if (next.failed) anySheetFailed = true;
  }
  StepProgress();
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
    app_.ReorderSheet(*sheets[i], canvas);
    ShowPassView(app_, *canvas, sheetFiles[i], drawnCount_ + 1, count_);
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

void StreamedPass::Run() {
  ShareOneHeapWhenAddressSpaceIsLimited();
  InterruptWatch watch([this](int signal_number) { Stop(signal_number); });
  sheets.clear();
  sheets.resize(count_);
  // Inputs that an earlier sheet's output replaces are read as they are now.
  std::vector<size_t> early;
  for (size_t i = 0; i < count_; ++i)
    if (plan_.readFirst[i]) early.push_back(i);
  ForEachIndex(early.size(), jobCount, [&](size_t k) { ReadEarly(early[k]); });
  if (dryRun) replacedTexts_ = ReplacedOutputTexts(outputs_, plan_);
  else if (NoticesWanted()) PrintStartWarnings(outputs_, plan_);

  // Small canvases are kept by each worker; together they stay a small part of the budget.
  const uint64_t keep = std::min<uint64_t>(64 * kMiB, budget_.budget() / 8 / std::max(jobCount, 1u));
  // One store for each sheet in flight, handed from sheet to sheet.
  std::vector<std::unique_ptr<CanvasStore>> stores;
  auto work = [&] {
    ForEachIndex(count_, drawInline_ ? 1 : jobCount, [&](size_t i) {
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
  StartProgress("done", count_);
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
  ClearProgress();
  PrintEnd();
}

void StreamedPass::PrintEnd() {
  if (dryRun) {
    if (largestCost_ > 0) std::cerr << DryRunLargestLine(largest_, largestCost_, budget_.budget()) << std::endl;
    std::string reminder = NoticesWanted() ? ReplacedInputWarning(outputs_) : "";
    if (!reminder.empty()) std::cerr << FitColumns(reminder) << std::endl;
  } else if (!quiet) {
    for (const std::string& line : losses_.Lines(written_)) std::cerr << line << std::endl;
    std::string growth = NoticesWanted() ? GrowthNotice(inputBytes_, outputBytes_) : "";
    if (!growth.empty()) std::cerr << FitColumns(growth) << std::endl;
  }
  if (!stopSignal_) return;
  stopSignal = stopSignal_;
  const size_t from = stoppedAt_.value_or(count_);
  std::string text = "tessarow: stopped by " + std::string(SignalName(stopSignal_)) + ": " +
                     std::to_string(written_) + " of " + std::to_string(count_) + " sheets written";
  if (from + 1 == count_)
    text += "; sheet " + std::to_string(count_) + " ('" + sheetFiles[from] + "') was not";
  else if (from < count_)
    text += "; sheets " + std::to_string(from + 1) + "-" + std::to_string(count_) + " ('" +
            sheetFiles[from] + "' to '" + sheetFiles.back() + "') were not";
  std::cerr << FitColumns(text) << std::endl;
}

}  // namespace

int32_t WholeBlocks(int32_t sheet_height) { return sheet_height / frameHeight / 4; }

Example::Example() { sAppName = "Example"; }

bool Example::OnUserCreate() {
  SetPixelMode(copyAlpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
  jobCount = JobsForAddressSpace(jobCount);
  StreamedPass(*this, outputFiles).Run();
  SetDrawTarget(nullptr);
  if (stopSignal) return false;
  std::cout << "Done!" << std::endl;
  return preview && StartPreview(*this);
}

bool Example::OnUserUpdate(float fElapsedTime) { return PlayPreview(*this, fElapsedTime); }

void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas) {
  SetDrawTarget(canvas);
  Clear(olc::BLANK);
  int32_t blocks = WholeBlocks(sheet.height);
  for (int32_t b = 0; b < blocks; ++b) {
    int32_t base = b * frameHeight * 4;
    for (int32_t c = 0; c < 4; ++c) {
      int32_t sourceRow = c * frameHeight + base;
      int32_t destinationRow = rowOffsets[c] * frameHeight + sourceRow;
      DrawPartialSprite({0, destinationRow}, &sheet, {0, sourceRow}, {sheet.width, frameHeight});
    }
  }
  int32_t tail = blocks * frameHeight * 4;
  if (keepTail && tail < sheet.height)
    DrawPartialSprite({0, tail}, &sheet, {0, tail}, {sheet.width, sheet.height - tail});
  SetDrawTarget(nullptr);
}
