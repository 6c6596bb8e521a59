// What the engine thread and the window's event loop hand each other: the latest picture of
// the screen, one way, and the keys pressed, the other. Each side holds the lock only to
// swap or copy a few flags, never while it draws or presents.
#ifndef OLC_WINDOW_LINK_H
#define OLC_WINDOW_LINK_H

#include <array>
#include <mutex>
#include <vector>

#include "olc/pixel.h"
#include "olc/sprite.h"

namespace olc {

// The keys the engine reports.
enum class Key { LEFT, RIGHT, UP, DOWN, ESCAPE };
constexpr size_t kKeyCount = 5;

// A key's state for one frame: pressed or released since the last frame, held now.
struct HWButton {
  bool bPressed = false;
  bool bReleased = false;
  bool bHeld = false;
};

class ScreenHandoff {
 public:
  // Engine thread: `screen` becomes the picture the window shows at its next redraw.
  void Publish(const Sprite& screen);
  // Event loop: when a picture newer than the last one taken was published, puts it in
  // *picture and returns true.
  bool TakeNewer(Sprite* picture);

 private:
  Sprite back_;  // the engine thread's copy, swapped in under the lock
  std::mutex mutex_;
  Sprite shared_;
  bool fresh_ = false;
};

class KeyEvents {
 public:
  // Event loop: `key` went down or up.
  void Record(Key key, bool down);
  // Engine thread, once a frame: the keys' states since the last call.
  std::array<HWButton, kKeyCount> Take();

 private:
  std::mutex mutex_;
  std::array<HWButton, kKeyCount> state_{};
};

}  // namespace olc

#endif  // OLC_WINDOW_LINK_H
