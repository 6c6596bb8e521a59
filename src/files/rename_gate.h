// The renames that put new files in place, held to what a process that must end at once
// says it wrote: once renames are stopped, none is made any more, and every one made before
// has been told to whoever counts them.
#ifndef TESSAROW_RENAME_GATE_H
#define TESSAROW_RENAME_GATE_H

#include <functional>

// While one lives on a thread, every file ReplaceFile renames into place on that thread is
// told to `renamed`, before StopRenames() can return. One at a time on a thread.
class RenameWatch {
 public:
  explicit RenameWatch(std::function<void()> renamed);
  ~RenameWatch();
  RenameWatch(const RenameWatch&) = delete;
  RenameWatch& operator=(const RenameWatch&) = delete;

 private:
  std::function<void()> renamed_;
};

// For the process's last moments, before it ends at once: from now on no file is renamed
// into place (a write that gets there removes its temporary file and waits for the end),
// and when this returns the renames under way are done and told to their watches.
void StopRenames();

// ReplaceFile's side: false when renames are stopped; otherwise the rename is made between
// this and EndRename, which tells the thread's watch when `renamed`.
bool BeginRename();
void EndRename(bool renamed);

#endif  // TESSAROW_RENAME_GATE_H
