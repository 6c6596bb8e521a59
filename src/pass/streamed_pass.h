// The streamed pass: each sheet is read, decoded, drawn, encoded and written while never
// more memory than the budget allows is in flight. Drawing uses the engine's draw target,
// so it happens on the engine's thread, one sheet after another; everything else happens
// on `jobs` worker threads.
//
// A sheet's life is two tasks for the workers with its draw between them: read its header
// (several workers at once), admit it to the budget (in command-line order among the
// sheets whose header is read), read and decode it and make its canvas; then, once drawn,
// write it. The engine's thread draws whichever sheet is ready first, lowest first, so a
// slow sheet holds back neither the draw nor the workers; decoding runs a few sheets a
// worker ahead of the draw, and workers decode before they write while the draw has too
// few sheets coming. Messages come out in command-line order, and a sheet is written
// after an earlier sheet with the same output.
#ifndef TESSAROW_STREAMED_PASS_H
#define TESSAROW_STREAMED_PASS_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "codec/png_chunks.h"
#include "codec/sheet_read.h"
#include "files/file_identity.h"
#include "files/file_replace.h"
#include "files/write_plan.h"
#include "olc/sprite.h"
#include "pass/canvas_store.h"
#include "pass/early_reads.h"
#include "pass/run_files.h"
#include "pass/sheet_work.h"
#include "report/dry_run_report.h"
#include "report/progress_line.h"
#include "report/run_report.h"
#include "sheet/frame_data.h"
#include "sheet/layout_plan.h"
#include "sheet/run_config.h"
#include "sheet/sheet_loss.h"
#include "sheet/strip_split.h"
#include "system/memory_budget.h"
#include "view/pass_view.h"

class StreamedPass {
 public:
  StreamedPass(olc::PixelGameEngine& engine, const RunOptions& options, unsigned jobs);

  // Runs the pass over the sheet jobs of `options`; what it did is in the result.
  PassResult Run();

 private:
  // What there is to say about a finished sheet, often nothing.
  struct Message {
    std::string text;
    bool failed = false;
  };

  struct SheetState {
    std::optional<EarlyRead> early;
    std::unique_ptr<SheetWork> work;  // from its hand-over to the draw until its write starts
    bool ready = false;               // decoded and handed over (work set) or given up (no work)
    bool admitted = false;            // took its cost of the budget
    uint64_t held = 0;                // while admitted: the bytes of its pixels and its canvas
    bool drawn = false;
    bool failed = false;             // given up with an error, before its draw
    std::optional<Message> message;  // set when the sheet is finished
    // With --data: the frames its output holds; in a dry run also its line, which waits for
    // the data of every sheet of its size.
    std::optional<SheetFrames> frames;
    std::optional<DryRunText> dryRunText;
    // With a layout choice that names its lines (--only-blocks): the lines of its output.
    std::vector<PlannedLine> lines;
    bool renamed = false;  // its output is in place: set as the rename is made
    // With --split --data: the strips written, whose data waits for the run's tables as a
    // sheet's does, and the size of the output they were cut from.
    std::vector<Strip> strips;
    olc::vi2d splitSize{0, 0};
  };

  const std::string& Input(size_t i) const { return options_.sheetJobs[i].input; }
  bool Found(size_t i) const { return options_.sheetJobs[i].found; }
  // The workers, the thread they are started from and the watch for signals.
  unsigned Threads() const { return jobs_ + 2; }
  // The memory each worker may keep idle from sheet to sheet: together they stay a small
  // part of the budget.
  uint64_t KeptPerWorker() const { return std::min<uint64_t>(64 * kMiB, budget_.budget() / 8 / std::max(jobs_, 1u)); }

  // Takes every input that an earlier sheet's output replaces, before anything is written.
  void TakeEarlyInputs();
  // Runs every sheet on the workers, drawing on this thread unless none could be started.
  void ProcessAll();
  // One worker: writes drawn sheets first, unless the draw runs short, then admits and
  // decodes further ones, until every sheet is finished. `store` keeps its canvas from
  // sheet to sheet.
  void Work(CanvasStore& store);
  // Admits the first sheet whose header is read, when the budget and the sheets in flight
  // allow, giving it to decode; or else reads a further sheet's header, which several
  // workers may do at once. False when there was nothing to do. With `mutex_` held, which
  // it lets go while it reads.
  bool AdmitNext(std::unique_lock<std::mutex>& lock, std::unique_ptr<SheetWork>* admitted);
  // Whether the draw has enough sheets admitted before it that a worker may write first.
  bool DrawIsFed() const { return undrawnAdmitted_ >= feedDraw_; }
  void Decode(std::unique_ptr<SheetWork> work, CanvasStore& store);
  // After its draw: the sheet's write and its end.
  void WriteDrawn(SheetWork& work, CanvasStore& store);

  // The steps of a sheet. Each returns false when the sheet ends there, finished.
  bool ReadHeader(SheetWork& work);
  // Sets what the sheet wants of the budget, or refuses a sheet too large for the memory.
  bool Admit(SheetWork& work);
  bool ReadAndDecode(SheetWork& work);
  // With a layout choice, plans the sheet's output from its size, or refuses the sheet.
  bool PlanOutput(SheetWork& work, olc::vi2d size);
  bool MakeCanvas(SheetWork& work, CanvasStore& store);
  // Leaves the decoded sheet and its canvas to the draw.
  void HandToDraw(std::unique_ptr<SheetWork> work);
  Message Write(SheetWork& work);
  // The dry run's last step, in place of the canvas and the write.
  void Report(SheetWork& work);
  // With --split, in place of the write: each animation's strip, and with --data its data.
  Message WriteStrips(SheetWork& work);
  // With --data, once every sheet is drawn: sheet i's frame data beside its output.
  Message WriteData(size_t i, const std::vector<Animation>& animations);
  // With --split --data, in its place: the data of each of sheet i's strips, its animation
  // taken from `animations`, the output's.
  Message WriteStripData(size_t i, const std::vector<Animation>& animations);
  // With --data, after the last sheet: every data file written, or in a dry run said.
  void FinishFrameData();
  // The reason sheet i's --data file is not written, if it clashes with another file of the run.
  std::optional<std::string> DataClashText(size_t i) const;
  // Why the decoded sheet of `work` is not written at all with --data: its data file could
  // not be (a link or another tool's file there, animation names two would share). Decided
  // before the sheet's write, so that a run made again once that is mended does not reorder
  // the sheet twice.
  std::optional<std::string> DataRefusalText(const SheetWork& work) const;
  // With --split: the strips of the decoded sheet of `work`.
  std::vector<Strip> StripsOfWork(const SheetWork& work) const;
  // Why none of `strips`, sheet i's, is written: one would replace an input, another
  // sheet's strip, a link, or a file its --data may not replace. Decided before the sheet is
  // drawn and again in the folder written in (`folder`, or -1 to look paths up); the strips
  // taken are sheet i's from then on.
  std::optional<std::string> StripRefusalText(size_t i, const std::vector<Strip>& strips, int folder);
  // With --check, the last step of every sheet: whether it fits the grid.
  void CheckGrid(SheetWork& work);

  // Ends sheet i with `text`, before it has taken any of the budget.
  void Refuse(size_t i, std::string text);
  // Ends sheet i, found by a folder walk and no sheet of this run (lower than one block, of
  // another size than --sheet-size), as skipped: no error; counted as `other_size` or not,
  // and with -v `line` said.
  void Skip(size_t i, bool other_size, const std::string& line);
  // Ends sheet i of a --check as not fitting, being of another size than --sheet-size.
  void OtherSizeMisfit(size_t i, olc::vi2d size);
  // Ends an admitted sheet with `text`, giving its cost back.
  void Fail(SheetWork& work, std::string text);

  // The sheet is handed over to its draw, or it was given up. With `mutex_` held.
  void MarkReady(size_t i);
  // Waits for a sheet to be ready and draws the first of those that are, whatever sheets
  // before it are still on their way; false when the run was stopped first. Once stopped,
  // sheets are drawn in order up to the first that is not ready.
  bool DrawNext();
  // Draws sheet i, ready and not drawn, and queues its write. With `lock` held, which it
  // lets go while it draws.
  // Gives a sheet drawn as indices the RGBA canvas the default writer takes; false when
  // memory runs out.
  bool WidenForWriter(SheetWork& work, CanvasStore& store);
  // Draws the sheet onto its canvas on the engine's thread, as indices when it is kept so.
  void Draw(SheetWork& work);
  void DrawReady(size_t i, std::unique_lock<std::mutex>& lock);
  // Queues the write of sheet i once it is drawn and its earlier same output is written.
  // With `mutex_` held.
  void WriteWhenDue(size_t i);
  // Ends sheet i, decoded but not to be drawn since the run was stopped. With `mutex_` held.
  void Drop(size_t i);
  void DrawAll();
  // Marks sheet i finished, making every message whose earlier sheets are all finished due.
  // With `mutex_` held.
  void Finish(size_t i, Message message);
  // Makes the messages of the sheets finished in turn due, up to a dry run's line that waits
  // for its data. With `mutex_` held.
  void QueueDue();
  // Prints the messages due, in order, without `mutex_` held, so that a standard error that
  // stalls holds up only the thread printing.
  void PrintDue();
  void Stop(int signal_number);
  // The line that ends a stopped run; sheets `from` on were not written, but for any drawn
  // out of order whose write had started.
  std::string StopText(int signal_number, size_t from) const;
  // The line for a run ended at once, by a second signal, with writes perhaps under way.
  std::string LastWords(int signal_number);
  void PrintEnd();

  olc::PixelGameEngine& engine_;
  const RunOptions& options_;
  const unsigned jobs_;
  const size_t count_;
  const std::vector<std::string> outputs_;
  const WritePlan plan_;
  RunFiles files_;
  MemoryBudget budget_;
  const uint64_t available_;
  const bool notices_;
  std::optional<ProgressLine> progress_;
  std::optional<PassView> view_;
  // Sheets are drawn here, in order, unless no worker thread could be started.
  bool drawInline_ = false;

  // How many admitted sheets may be in flight, and how many on their way to the draw keep
  // it fed: below that, workers decode before they write.
  const size_t lookahead_;
  const size_t feedDraw_;
  // What a sheet holds between its decode and its write: its pixels and its canvas.
  static uint64_t HeldBytes(const SheetWork& work);
  // Whether a sheet holding `held` bytes may join the sheets in flight: one a worker always,
  // more up to `lookahead_` while what they hold stays small, so that large sheets keep
  // memory low.
  bool RoomInFlight(uint64_t held) const;
  // For each sheet, the next one written to the same output, if any.
  std::vector<std::optional<size_t>> laterSameOutput_;

  std::mutex mutex_;
  // Messages of finished sheets not yet printed, in command-line order; whether a thread is
  // printing them, one at a time so that they come out in order, and the end of its turn.
  std::vector<std::string> due_;
  bool printing_ = false;
  std::condition_variable printed_;
  // The workers wait on `changed_`, the engine's thread for its next sheet on `drawable_`.
  std::condition_variable changed_, drawable_;
  std::vector<SheetState> state_;
  size_t nextMessage_ = 0;
  size_t finishedCount_ = 0;
  size_t drawnCount_ = 0;
  // Sheets ready and not drawn, taken lowest first; the first sheet not drawn; admitted
  // sheets not drawn, and not finished, and what the latter hold.
  std::set<size_t> drawReady_;
  size_t firstUndrawn_ = 0;
  size_t undrawnAdmitted_ = 0;
  size_t admittedInFlight_ = 0;
  uint64_t heldInFlight_ = 0;
  // Sheets drawn or given up in turn that failed, for the window's count.
  size_t failedCount_ = 0;
  // The next sheet whose header is to be read; how many headers workers are reading; the
  // sheets whose header is read, which wait to be admitted in order.
  size_t nextHeader_ = 0;
  size_t readingHeaders_ = 0;
  std::map<size_t, std::unique_ptr<SheetWork>> headerRead_;
  // Sheets drawn and due to be written, taken lowest first.
  std::set<size_t> writable_;
  PassResult result_;
  RunReport report_;
  int stopSignal_ = 0;
  // The first sheet not drawn when the run was stopped; later sheets are not written.
  std::optional<size_t> stoppedAt_;
  // Each output folder is synced once, when the pass ends.
  FolderSyncs folderSyncs_;
  // For the dry run's lines: outputs that a later sheet's output replaces.
  std::vector<std::optional<std::string>> replacedTexts_;
  // With --split: every input, as SameFileKey names it, which no strip may replace.
  std::set<std::string> inputKeys_;
  // With --split: the sheet each strip taken is of, as SameFileKey names the strip.
  std::map<std::string, size_t> stripOwners_;
};

#endif  // TESSAROW_STREAMED_PASS_H
