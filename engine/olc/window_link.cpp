/*
 * Each exchange has its own mutex. Pictures pass by swapping buffers, so a newer one replaces one
 * not yet taken, while key presses and releases add up until they are taken.
 */
#include "olc/window_link.h"

#include <algorithm>
#include <utility>

namespace olc {

void ScreenHandoff::Publish(const Sprite& screen) {
  // Copied before locking, as no other method touches back_; the assignment can reuse the storage
  // an earlier swap left here.
  back_.width = screen.width;
  back_.height = screen.height;
  back_.pColData.assign(screen.pColData.begin(), screen.pColData.end());
  std::lock_guard<std::mutex> lock(mutex_);
  std::swap(back_, shared_);
  fresh_ = true;
}

bool ScreenHandoff::TakeNewer(Sprite* picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!fresh_) return false;
  std::swap(*picture, shared_);
  fresh_ = false;
  return true;
}

void KeyEvents::Record(Key key, bool down) {
  std::lock_guard<std::mutex> lock(mutex_);
  HWButton& button = state_[size_t(key)];
  (down ? button.bPressed : button.bReleased) = true;
  button.bHeld = down;
}

std::array<HWButton, kKeyCount> KeyEvents::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::array<HWButton, kKeyCount> taken = state_;
  // bHeld survives, since a key kept down records nothing further.
  for (HWButton& button : state_) button.bPressed = button.bReleased = false;
  return taken;
}

}  // namespace olc
