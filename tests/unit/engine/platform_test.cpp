// The engine's side of the window, through a scripted platform: what it shows, the keys it
// reports, and how it ends when the window goes, or never comes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "olc/pixel_game_engine.h"
#include "scripted_platform.h"

namespace {

using testing_support::ScriptedPlatform;

// An application whose hooks are the test's; every frame fills the screen with a colour
// of its own (red counts the frames), so each picture shown tells which frame drew it.
class App : public olc::PixelGameEngine {
 public:
  explicit App(ScriptedPlatform** platform) {
    auto scripted = std::make_unique<ScriptedPlatform>();
    *platform = scripted.get();
    SetPlatform(std::move(scripted));
    sAppName = "Scripted";
    Construct(16, 8, 4, 4);
  }
  bool OnUserCreate() override {
    created_with_window = HasWindow();
    pressed_in_create = GetKey(olc::Key::ESCAPE).bPressed;
    return create ? create(*this) : true;
  }
  bool OnUserUpdate(float) override {
    ++frames;
    std::vector<olc::Key> pressed;
    for (olc::Key key : {olc::Key::LEFT, olc::Key::RIGHT, olc::Key::UP, olc::Key::DOWN, olc::Key::ESCAPE})
      if (GetKey(key).bPressed) pressed.push_back(key);
    keys.push_back(pressed);
    Clear(olc::Pixel(uint8_t(frames), 0, 0));
    return !GetKey(olc::Key::ESCAPE).bPressed && frames < most_frames;
  }

  std::function<bool(App&)> create;
  int most_frames = 1000;
  int frames = 0;
  bool created_with_window = false, pressed_in_create = true;
  std::vector<std::vector<olc::Key>> keys;  // pressed, frame by frame
};

TEST(ScriptedWindow, ShowsEveryFrameAndClosingItEndsTheFrames) {
  ScriptedPlatform* platform;
  App app(&platform);
  platform->CloseAfter(3);
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_FALSE(platform->timed_out());
  EXPECT_EQ(platform->title(), "Scripted");
  EXPECT_EQ(platform->window_size(), (olc::vi2d{64, 32}));
  // The frames drawn once the window had gone are few: one at most, still running when it did.
  ASSERT_GE(platform->screens().size(), 3u);
  EXPECT_LE(app.frames, int(platform->screens().size()) + 1);
  uint8_t last = 0;
  for (const olc::Sprite& screen : platform->screens()) {
    ASSERT_EQ(screen.width, 16);
    ASSERT_EQ(screen.height, 8);
    EXPECT_GT(screen.GetPixel(3, 5).r, last) << "a picture shown twice or out of order";
    last = screen.GetPixel(3, 5).r;
  }
  EXPECT_FALSE(app.HasWindow());
  EXPECT_TRUE(app.WindowGone());
  EXPECT_FALSE(platform->cut_off());
}

TEST(ScriptedWindow, AKeyIsPressedInOneFrameAndKeysComeInTheirOrder) {
  ScriptedPlatform* platform;
  App app(&platform);
  // Three pictures apart, so that however late the script sees them, each key falls in a
  // frame after the last one's.
  platform->PressAfter(1, olc::Key::RIGHT);
  platform->PressAfter(4, olc::Key::DOWN);
  platform->PressAfter(7, olc::Key::ESCAPE);
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_FALSE(platform->timed_out());
  EXPECT_FALSE(app.pressed_in_create);
  // Each key pressed in one frame alone, in the script's order; Escape ended the frames.
  std::vector<std::vector<olc::Key>> pressed;
  for (const auto& frame : app.keys)
    if (!frame.empty()) pressed.push_back(frame);
  const std::vector<std::vector<olc::Key>> expected = {{olc::Key::RIGHT}, {olc::Key::DOWN}, {olc::Key::ESCAPE}};
  EXPECT_EQ(pressed, expected);
  EXPECT_EQ(app.keys.back(), std::vector<olc::Key>{olc::Key::ESCAPE});
}

TEST(ScriptedWindow, WithNoWindowToHaveTheHooksRunHeadlessAndNothingIsShown) {
  ScriptedPlatform* platform;
  App app(&platform);
  platform->RefuseWindow();
  app.most_frames = 3;
  app.create = [](App& engine) {
    engine.PresentScreen();
    return true;
  };
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_EQ(app.frames, 3);
  EXPECT_TRUE(platform->screens().empty());
  EXPECT_FALSE(app.HasWindow());
  EXPECT_FALSE(app.WindowGone());  // there never was one
}

TEST(ScriptedWindow, ARequiredWindowIsOpenBeforeAnyHookOrStartFails) {
  {
    ScriptedPlatform* platform;
    App app(&platform);
    platform->RefuseWindow();
    app.RequireWindow();
    EXPECT_EQ(app.Start(), olc::FAIL);
    EXPECT_EQ(app.frames, 0);
  }
  ScriptedPlatform* platform;
  App app(&platform);
  app.RequireWindow();
  app.create = [](App&) { return false; };
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_TRUE(app.created_with_window);
}

// The pass runs in OnUserCreate: what it shows reaches the window while it runs, and once
// the window is gone the hook sees so and nothing more is shown.
TEST(ScriptedWindow, TheCreateHookShowsPicturesAndSeesTheWindowGo) {
  ScriptedPlatform* platform;
  App app(&platform);
  bool gone_seen = false;
  app.create = [&](App& engine) {
    engine.Clear(olc::Pixel(1, 2, 3));
    engine.PresentScreen();
    platform->WaitForScreens(1);
    platform->CloseNow();
    gone_seen = engine.WindowGone() && !engine.HasWindow() && !engine.WindowOpening();
    engine.Clear(olc::Pixel(4, 5, 6));
    engine.PresentScreen();
    return false;
  };
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_TRUE(gone_seen);
  EXPECT_EQ(app.frames, 0);
  ASSERT_EQ(platform->screens().size(), 1u);
  EXPECT_EQ(platform->screens()[0].GetPixel(0, 0), olc::Pixel(1, 2, 3));
}

// A display that stops answering cannot hold Start(): half a second after the hooks are
// done, the window is cut off it.
TEST(ScriptedWindow, AWindowThatDoesNotCloseIsCutOffItsDisplay) {
  for (bool stalls : {false, true}) {
    ScriptedPlatform* platform;
    App app(&platform);
    if (stalls) platform->StallOnClose();
    app.create = [](App&) { return false; };
    ASSERT_EQ(app.Start(), olc::OK);
    EXPECT_EQ(platform->cut_off(), stalls);
  }
}

}  // namespace
