#include "pass/example.h"

#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pass/dry_run_report.h"
#include "files/output_name.h"
#include "pass/parallel.h"
#include "pass/pass_preview.h"
#include "pass/pass_view.h"
#include "pass/progress_line.h"
#include "cli/run_config.h"
#include "codec/sheet_codec.h"
#include "pass/sheet_warnings.h"

namespace {

std::string SheetError(const std::string& what, const std::string& name) {
  return "tessarow: cannot " + what + " '" + name + "': " + LastSheetFileError();
}

// An empty output name says nothing, so the sheet it came from is named instead.
std::string WriteError(size_t sheet, const std::string& output) {
  if (output.empty())
    return "tessarow: cannot write the output of '" + sheetFiles[sheet] +
           "': its name after the last backslash is empty";
  return SheetError("write", output);
}

// For each sheet, the index of the last earlier sheet whose output is the same file, if
// any: that one must be written first, so that the later sheet's output wins.
std::vector<std::optional<size_t>> EarlierSameOutput(const std::vector<std::string>& outputs) {
  std::vector<std::optional<size_t>> earlier(outputs.size());
  std::map<std::string, size_t> lastWriter;
  for (size_t i = 0; i < outputs.size(); ++i) {
    auto [at, added] = lastWriter.try_emplace(SameFileKey(outputs[i]), i);
    if (!added) earlier[i] = std::exchange(at->second, i);
  }
  return earlier;
}

}  // namespace

int32_t WholeBlocks(int32_t sheet_height) { return sheet_height / frameHeight / 4; }

Example::Example() { sAppName = "Example"; }

bool Example::OnUserCreate() {
  LoadSheets();
  std::vector<std::string> outputs(sheetFiles.size());
  for (size_t i = 0; i < outputs.size(); ++i) outputs[i] = OutputPath(outputDir, sheetFiles[i]);
  if (dryRun) {
    PrintDryRunReport(outputs);
  } else {
    // Before anything is written, so that nothing is lost among the messages of the writes.
    if (NoticesWanted()) PrintWarnings(outputs);
    SetPixelMode(copyAlpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
    ReorderAndWriteSheets(outputs);
  }
  SetDrawTarget(nullptr);
  std::cout << "Done!" << std::endl;
  return preview && StartPreview(*this);
}

bool Example::OnUserUpdate(float fElapsedTime) { return PlayPreview(*this, fElapsedTime); }

// Every sheet is read before the first is written, since an output may replace a later input.
void Example::LoadSheets() {
  sheets.resize(sheetFiles.size());
  std::vector<std::string> errors(sheetFiles.size());
  StartProgress("read", sheetFiles.size());
  ForEachIndex(sheetFiles.size(), jobCount, [&](size_t i) {
    sheets[i] = std::make_unique<olc::Sprite>();
    if (sheets[i]->LoadFromFile(sheetFiles[i]) != olc::OK) errors[i] = SheetError("read", sheetFiles[i]);
    StepProgress();
  });
  ClearProgress();
  for (const std::string& error : errors) {
    if (error.empty()) continue;
    std::cerr << error << std::endl;
    anySheetFailed = true;
  }
}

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

// Drawing uses the engine's draw target, so it runs here, one sheet after another. All else
// runs on `jobCount` writer threads, each with one sheet at a time: making its canvas (fresh
// memory is costly to touch first), then, once drawn, the PNG encoding, which takes nearly
// all of the time, and the write. So at most `jobCount` canvases exist at once. Messages
// come out in command-line order; outputs with the same name are written in that order.
void Example::ReorderAndWriteSheets(const std::vector<std::string>& outputs) {
  const size_t count = sheets.size();
  const std::vector<std::optional<size_t>> earlier = EarlierSameOutput(outputs);

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<olc::Sprite>> canvases(count);
  std::vector<bool> made(count, false), drawn(count, false);
  // Set when a sheet is finished: what there is to say about it, often nothing.
  std::vector<std::optional<std::string>> messages(count);
  size_t nextMessage = 0;

  // Marks sheet i finished with `message` (empty: nothing to say), printing every message
  // whose earlier sheets are all finished. Called with `mutex` held.
  auto finish = [&](size_t i, std::string message) {
    messages[i] = std::move(message);
    for (; nextMessage < count && messages[nextMessage]; ++nextMessage) {
      if (messages[nextMessage]->empty()) continue;
      ClearProgress();
      std::cerr << *messages[nextMessage] << std::endl;
      anySheetFailed = true;
    }
    StepProgress();
    changed.notify_all();
  };

  StartProgress("written", count);
  std::thread writers([&] {
    ForEachIndex(count, jobCount, [&](size_t i) {
      std::unique_ptr<olc::Sprite> canvas;
      std::string message;
      // A sheet that could not be read is already reported.
      if (SheetLoaded(i)) {
        try {
          canvas = std::make_unique<olc::Sprite>(sheets[i]->width, sheets[i]->height);
        } catch (const std::bad_alloc&) {
          message = "tessarow: cannot reorder '" + sheetFiles[i] + "': not enough memory";
        }
      }
      std::unique_lock<std::mutex> lock(mutex);
      canvases[i] = std::move(canvas);
      made[i] = true;
      changed.notify_all();
      changed.wait(lock, [&] { return drawn[i] && (!earlier[i] || messages[*earlier[i]]); });
      canvas = std::move(canvases[i]);
      if (canvas) {
        lock.unlock();
        if (canvas->SaveToFile(outputs[i]) != olc::OK) message = WriteError(i, outputs[i]);
        canvas.reset();
        lock.lock();
      }
      finish(i, std::move(message));
    });
  });

  for (size_t i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return bool(made[i]); });
    olc::Sprite* canvas = canvases[i].get();
    lock.unlock();
    if (canvas) ReorderSheet(*sheets[i], canvas);
    if (canvas) ShowPassView(*this, *canvas, sheetFiles[i], i + 1, count);
    lock.lock();
    drawn[i] = true;
    changed.notify_all();
  }
  writers.join();
  ClearProgress();
}
