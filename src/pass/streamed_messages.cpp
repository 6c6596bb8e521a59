// The messages of the streamed pass: each sheet's lines in command-line order, printed
// outside the pass's lock, and the lines that end the run, stopped or not.
#include <iostream>
#include <string>
#include <vector>

#include "files/rename_gate.h"
#include "pass/streamed_pass.h"
#include "report/pass_messages.h"
#include "system/interrupt.h"

void StreamedPass::QueueDue() {
  for (; nextMessage_ < count_ && state_[nextMessage_].message && !state_[nextMessage_].dryRunText; ++nextMessage_) {
    const Message& next = *state_[nextMessage_].message;
    if (next.text.empty()) continue;
    due_.push_back(next.text);
    if (next.failed) result_.anySheetFailed = true;
  }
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

void StreamedPass::PrintEnd() {
  for (const std::string& line : report_.EndLines(options_, notices_, stopSignal_ != 0, budget_.budget()))
    std::cerr << line << std::endl;
  if (!stopSignal_) return;
  result_.stopSignal = stopSignal_;
  std::cerr << StopText(stopSignal_, stoppedAt_.value_or(count_)) << std::endl;
}

std::string StreamedPass::StopText(int signal_number, size_t from) const {
  // A later sheet drawn out of order may have been written before the stop: it is not named.
  std::vector<size_t> notWritten;
  for (size_t i = from; i < count_; ++i)
    if (!files_.WrittenBy(i)) notWritten.push_back(i);
  return HardStopLine(SignalName(signal_number), report_.written(), count_, notWritten, InputsOf(options_.sheetJobs));
}

std::string StreamedPass::LastWords(int signal_number) {
  // No output is put in place from here on, and those put in place so far are all counted.
  StopRenames();
  folderSyncs_.Sync();
  // The lines of the sheets finished so far come first.
  std::unique_lock<std::mutex> lock(mutex_);
  printed_.wait(lock, [this] { return !printing_; });
  std::string due;
  for (const std::string& line : due_) due += line + "\n";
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
  return due + HardStopLine(SignalName(signal_number), written, count_, notWritten, InputsOf(options_.sheetJobs));
}
