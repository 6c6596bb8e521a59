// The desktop as a test plays it: a window that opens at once (unless refused), shows each
// picture the engine hands it by keeping a copy, and a user who acts on a script counted in
// pictures shown: presses a key, or closes the window, once so many have come. Hand it to
// the engine with SetPlatform(); keep the pointer to script it before Start() and read it
// after.
#ifndef TESSAROW_TESTS_SCRIPTED_PLATFORM_H
#define TESSAROW_TESTS_SCRIPTED_PLATFORM_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "olc/platform.h"
#include "olc/sprite.h"
#include "olc/window_link.h"

namespace testing_support {

class ScriptedPlatform final : public olc::Platform {
 public:
  // Before Start(): once `screens` pictures have been shown, `key` goes down and up again.
  void PressAfter(size_t screens, olc::Key key);
  // Before Start(): once `screens` pictures have been shown, the user closes the window.
  void CloseAfter(size_t screens);
  // Before Start(): no window can be had, as without a display.
  void RefuseWindow() { refuse_window_ = true; }
  // Before Start(): the display stops answering when the window is to close, which then
  // waits until the window is cut off it.
  void StallOnClose() { stall_on_close_ = true; }

  // Any thread, while the engine runs: the user closes the window; returns once it is gone.
  void CloseNow();
  // Any thread, while the engine runs: waits until `screens` pictures have been shown.
  void WaitForScreens(size_t screens) const;

  // After Start(): every picture shown, in order, and what the window was opened as.
  const std::vector<olc::Sprite>& screens() const { return screens_; }
  const std::string& title() const { return title_; }
  olc::vi2d window_size() const { return window_size_; }
  bool cut_off() const { return cut_off_; }
  // Whether the script was cut short: the window was closed after some seconds without it.
  bool timed_out() const { return timed_out_; }

  bool CreateWindow(const std::string& title, olc::vi2d window_size) override;
  void RunEventLoop(std::atomic<bool>& running, olc::ScreenHandoff& screen, olc::KeyEvents& keys) override;
  void DestroyWindow() override;
  bool HasWindow() const override { return open_; }
  void CutOff() override;

 private:
  struct Step {
    size_t after_screens;
    bool close;
    olc::Key key;
  };
  void TakePicture(olc::ScreenHandoff& screen);
  void Close(std::atomic<bool>& running);

  std::vector<Step> script_;
  size_t next_step_ = 0;
  bool refuse_window_ = false;
  bool stall_on_close_ = false;
  std::string title_;
  olc::vi2d window_size_;
  std::vector<olc::Sprite> screens_;
  std::atomic<size_t> shown_{0};
  std::atomic<bool> open_{false};
  std::atomic<bool> close_asked_{false};
  // Set once the window is gone, or was refused: nothing more will be shown.
  std::atomic<bool> ended_{false};
  std::atomic<bool> cut_off_{false};
  bool timed_out_ = false;
};

}  // namespace testing_support

#endif  // TESSAROW_TESTS_SCRIPTED_PLATFORM_H
