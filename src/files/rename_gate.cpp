/*
 * Counts the renames under way behind one mutex, so that StopRenames can refuse new ones and then
 * wait for the count to reach zero.
 */
#include "files/rename_gate.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

std::mutex gateMutex;
std::condition_variable renamesDone;
bool stopped = false;
int underWay = 0;

thread_local const std::function<void()>* watch = nullptr;

}  // namespace

RenameWatch::RenameWatch(std::function<void()> renamed) : renamed_(std::move(renamed)) { watch = &renamed_; }

RenameWatch::~RenameWatch() { watch = nullptr; }

void StopRenames() {
  std::unique_lock<std::mutex> lock(gateMutex);
  stopped = true;
  renamesDone.wait(lock, [] { return underWay == 0; });
}

bool BeginRename() {
  std::lock_guard<std::mutex> lock(gateMutex);
  if (stopped) return false;
  ++underWay;
  return true;
}

void EndRename(bool renamed) {
  // Told before the count drops, so that StopRenames cannot return while a finished rename is
  // still untold.
  if (renamed && watch) (*watch)();
  std::lock_guard<std::mutex> lock(gateMutex);
  if (--underWay == 0) renamesDone.notify_all();
}
