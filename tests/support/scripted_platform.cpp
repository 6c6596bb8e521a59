/*
 * Plays the window's side of the engine by polling instead of using a display. RunEventLoop takes
 * each new picture, then carries out the script steps that have come due, until a step, CloseNow()
 * or the time limit closes the window or the engine stops running. Other threads follow it through
 * atomics; the script and the kept pictures are plain vectors, so they are touched only before and
 * after the run.
 */
#include "scripted_platform.h"

#include <thread>
#include <utility>

namespace testing_support {
namespace {

// A script that has not ended by then never will: the window closes, so the test fails
// rather than hangs.
constexpr std::chrono::seconds kScriptLimit{20};
constexpr std::chrono::milliseconds kPoll{1};

}  // namespace

void ScriptedPlatform::PressAfter(size_t screens, olc::Key key) { script_.push_back({screens, false, key}); }

// The key is a filler: the loop looks at `close` first and returns.
void ScriptedPlatform::CloseAfter(size_t screens) { script_.push_back({screens, true, olc::Key::ESCAPE}); }

// The loop notices the request on its next pass. If the window has already ended, this returns at
// once.
void ScriptedPlatform::CloseNow() {
  close_asked_ = true;
  while (!ended_) std::this_thread::sleep_for(kPoll);
}

void ScriptedPlatform::WaitForScreens(size_t screens) const {
  while (shown_ < screens && !ended_) std::this_thread::sleep_for(kPoll);
}

bool ScriptedPlatform::CreateWindow(const std::string& title, olc::vi2d window_size) {
  title_ = title;
  window_size_ = window_size;
  open_ = !refuse_window_;
  // A refused window counts as ended, so waiting threads do not hang.
  ended_ = refuse_window_;
  return open_;
}

void ScriptedPlatform::RunEventLoop(std::atomic<bool>& running, olc::ScreenHandoff& screen, olc::KeyEvents& keys) {
  const auto limit = std::chrono::steady_clock::now() + kScriptLimit;
  while (running) {
    TakePicture(screen);
    // Steps run in the order they were added: one due after 1 picture, added behind one due after
    // 3, also waits for 3.
    for (; next_step_ < script_.size() && script_[next_step_].after_screens <= shown_; ++next_step_) {
      const Step& step = script_[next_step_];
      if (step.close) return Close(running);
      keys.Record(step.key, true);
      keys.Record(step.key, false);
    }
    if (close_asked_) return Close(running);
    if (std::chrono::steady_clock::now() > limit) {
      timed_out_ = true;
      return Close(running);
    }
    std::this_thread::sleep_for(kPoll);
  }
  // The hooks are done: the last picture they handed over is still to be shown.
  TakePicture(screen);
  while (stall_on_close_ && !cut_off_) std::this_thread::sleep_for(kPoll);
}

void ScriptedPlatform::DestroyWindow() {
  open_ = false;
  ended_ = true;
}

void ScriptedPlatform::CutOff() { cut_off_ = true; }

void ScriptedPlatform::TakePicture(olc::ScreenHandoff& screen) {
  olc::Sprite picture;
  if (!screen.TakeNewer(&picture)) return;
  screens_.push_back(std::move(picture));
  // Raised after the picture is stored, so the count never runs ahead of the list.
  ++shown_;
}

void ScriptedPlatform::Close(std::atomic<bool>& running) {
  open_ = false;
  ended_ = true;
  running = false;
  // Wakes threads blocked in wait() on the flag; it must change first, or they would go on
  // waiting.
  running.notify_all();
}

}  // namespace testing_support
