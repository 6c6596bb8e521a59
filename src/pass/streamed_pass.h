// The streamed pass: each sheet is read, decoded, drawn, encoded and written while at most
// `jobs` sheets, and never more memory than the budget allows, are in flight. Drawing uses
// the engine's draw target, so it happens on the engine's thread, one sheet after another
// in command-line order; everything else happens on worker threads, one sheet each.
//
// A sheet's life, each step a member below: read its header, admit it to the budget, read
// and decode it, wait for its draw, write it. Messages come out in command-line order.
#ifndef TESSAROW_STREAMED_PASS_H
#define TESSAROW_STREAMED_PASS_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec/png_chunks.h"
#include "codec/sheet_read.h"
#include "files/file_identity.h"
#include "olc/sprite.h"
#include "pass/canvas_store.h"
#include "pass/memory_budget.h"
#include "pass/pass_view.h"
#include "pass/progress_line.h"
#include "pass/run_config.h"
#include "pass/sheet_loss.h"
#include "pass/write_plan.h"

class Example;

class StreamedPass {
 public:
  StreamedPass(Example& app, const RunOptions& options, unsigned jobs);

  // Runs the pass over sheetFiles; what it did is in the result.
  PassResult Run();

 private:
  // What there is to say about a finished sheet, often nothing.
  struct Message {
    std::string text;
    bool failed = false;
  };

  // A sheet's file taken before anything is written. It is held open, which costs no
  // memory and keeps what it reads as it was however its name is replaced, or read whole
  // (`whole`) where the process has no descriptor to spare for it.
  struct EarlyRead {
    SheetRead read;
    bool whole = false;
    std::optional<Failure> failure;
  };

  // What one sheet carries from step to step on its worker.
  struct SheetWork {
    explicit SheetWork(size_t i) : index(i) {}
    const size_t index;
    SheetRead read;
    uint64_t cost = 0;  // of the budget, once admitted
    std::unique_ptr<olc::Sprite> sheet;
    PngChunks chunks;
    uint64_t inputBytes = 0;
    SheetLoss loss;
    std::unique_ptr<olc::Sprite> canvas;
    std::optional<FileIdentity> expected;  // what the output replaces must still be
  };

  struct SheetState {
    std::optional<EarlyRead> early;
    std::unique_ptr<olc::Sprite> canvas;
    bool ready = false;  // decoded (canvas set) or given up (no canvas)
    bool drawn = false;
    bool failed = false;  // given up with an error, before its draw
    std::optional<Message> message;  // set when the sheet is finished
    std::optional<WrittenSheet> written;
  };

  // The workers, the thread they are started from and the watch for signals.
  unsigned Threads() const { return jobs_ + 2; }

  void ReadEarly(size_t i, bool hold_open);
  // Takes every input that an earlier sheet's output replaces, before anything is written.
  void TakeEarlyInputs();
  // Runs every sheet on the workers, drawing on this thread unless none could be started.
  void ProcessAll();
  void Process(size_t i, CanvasStore& store);

  // The steps of a sheet. Each returns false when the sheet ends there, finished.
  bool ReadHeader(SheetWork& work);
  bool Admit(SheetWork& work);
  bool ReadAndDecode(SheetWork& work);
  bool MakeCanvas(SheetWork& work, CanvasStore& store);
  bool WaitForDraw(SheetWork& work, CanvasStore& store);
  Message Write(SheetWork& work);
  // The dry run's last step, in place of the canvas and the write.
  void Report(SheetWork& work);
  // With --data, after the write: the frame data beside the output.
  Message WriteData(SheetWork& work);
  // The reason sheet i's --data file is not written, if it clashes with another file of the run.
  std::optional<std::string> DataClashText(size_t i) const;
  // With --check, the last step of every sheet: whether it fits the grid.
  void CheckGrid(SheetWork& work);

  // Ends sheet i with `text`, before it has taken any of the budget.
  void Refuse(size_t i, std::string text);
  // Ends sheet i, found by a folder walk and with fewer than one block's `lines`, as
  // skipped: no error.
  void Skip(size_t i, int32_t lines);
  // Ends an admitted sheet with `text`, giving its cost back.
  void Fail(SheetWork& work, std::string text);

  // The sheet is decoded and its canvas made, or it failed (no canvas). With `mutex_` held.
  void MarkReady(size_t i, std::unique_ptr<olc::Sprite> canvas);
  // Waits for sheet i to be ready and draws it; false when the run was stopped first.
  bool DrawNext(size_t i);
  void DrawAll();
  // Marks sheet i finished, printing every message whose earlier sheets are all finished.
  // With `mutex_` held.
  void Finish(size_t i, Message message);
  void Stop(int signal_number);
  // The line that ends a stopped run; sheets `from` on were not written.
  std::string StopText(int signal_number, size_t from) const;
  // The line for a run ended at once, by a second signal, with writes perhaps under way.
  std::string LastWords(int signal_number);
  void PrintEnd();
  std::optional<FileIdentity> ExpectedIdentity(size_t i);
  // The outputs written, each file once in the order of its first sheet, as its last
  // sheet left it.
  std::vector<WrittenSheet> Written() const;

  Example& app_;
  const RunOptions& options_;
  const unsigned jobs_;
  const size_t count_;
  const std::vector<std::string>& outputs_;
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
  // Sheets drawn or given up in turn that failed, for the window's count.
  size_t failedCount_ = 0;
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
  // Of the sheets written, those that are not a whole number of frames wide or high.
  size_t misfitsWritten_ = 0;
  // The sheets skipped, in the order they were.
  std::vector<size_t> skipped_;
  // For the dry run's lines: outputs that a later sheet's output replaces.
  std::vector<std::optional<std::string>> replacedTexts_;
  size_t largest_ = 0;
  uint64_t largestCost_ = 0;
  // With --data: the sheets whose data leave a partial frame out, and the first of them.
  size_t partialSheets_ = 0;
  size_t firstPartial_ = 0;
  // With --check: the sheets that fit the grid, and those that do not.
  size_t fitting_ = 0, misfits_ = 0;
};

#endif  // TESSAROW_STREAMED_PASS_H
