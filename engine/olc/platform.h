// The seam between the engine and the desktop: a window and its event loop, or none.
#ifndef OLC_PLATFORM_H
#define OLC_PLATFORM_H

#include <atomic>
#include <memory>
#include <string>

#include "olc/pixel.h"

namespace olc {

class Platform {
 public:
  virtual ~Platform() = default;
  // Main thread. False when no window can be had; the engine then runs headless.
  virtual bool CreateWindow(const std::string& title, vi2d window_size) = 0;
  // Main thread. Handles window events until `running` turns false; a request to close
  // the window sets `running` to false itself.
  virtual void RunEventLoop(std::atomic<bool>& running) = 0;
  // Main thread. Closes the window, if one was opened.
  virtual void DestroyWindow() = 0;
  // Whether a real window is open; for callers that want to say so.
  virtual bool HasWindow() const = 0;
};

// Runs without any window: used whenever no display can be opened.
std::unique_ptr<Platform> MakeHeadlessPlatform();
// A window through SDL2, or null when the environment names no display, so that SDL is
// never touched on a machine without one.
std::unique_ptr<Platform> MakeDesktopPlatform();

}  // namespace olc

#endif  // OLC_PLATFORM_H
