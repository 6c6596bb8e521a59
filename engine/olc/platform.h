// The seam between the engine and the desktop: a window and its event loop, or none.
#ifndef OLC_PLATFORM_H
#define OLC_PLATFORM_H

#include <atomic>
#include <memory>
#include <string>

#include "olc/pixel.h"
#include "olc/window_link.h"

namespace olc {

class Platform {
 public:
  virtual ~Platform() = default;
  // Main thread. False when no window can be had; the engine then runs headless.
  virtual bool CreateWindow(const std::string& title, vi2d window_size) = 0;
  // Main thread. Handles window events and shows the pictures published in `screen`, scaled
  // to the window, until `running` turns false. Keys go to `keys`. When the window closes
  // (the user closed it, or its display went away) it sets `running` to false itself and
  // returns; the window is then gone.
  virtual void RunEventLoop(std::atomic<bool>& running, ScreenHandoff& screen, KeyEvents& keys) = 0;
  // Main thread. Closes the window, if one is open.
  virtual void DestroyWindow() = 0;
  // Whether a real window is open. Any thread.
  virtual bool HasWindow() const = 0;
  // Any thread. Cuts the window off its display, so that a call on the main thread that
  // waits for a display that has stopped answering returns, the display lost.
  virtual void CutOff() = 0;
};

// Runs without any window: used whenever no display can be opened.
std::unique_ptr<Platform> MakeHeadlessPlatform();
// A window through SDL2, or null when the environment names no display, so that SDL is
// never touched on a machine without one. A display that is named but does not answer
// within about a second is found out when the window is created, before SDL touches it.
std::unique_ptr<Platform> MakeDesktopPlatform();

}  // namespace olc

#endif  // OLC_PLATFORM_H
