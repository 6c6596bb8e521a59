/*
 * Exercises pixel layout, sprite bounds, drawing, sizing and start-up of the engine. Canvas is
 * constructed but not started, so its drawing calls run directly on the test's thread and their
 * results are read back from a sprite set as the draw target. Recorder goes through Start()
 * instead, which calls its hooks from another thread; its counters are plain fields, so the tests
 * read them after Start() has returned. Construct() has to succeed before Start() can.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "olc/pixel_game_engine.h"
#include "test_support.h"

namespace {

TEST(Pixel, StoresBytesInRgbaOrder) {
  olc::Pixel p(1, 2, 3, 4);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 4);
  // The first byte is the lowest of the word, as on a little-endian machine: 1 fills bits 0 to 7
  // and 4 fills bits 24 to 31.
  EXPECT_EQ(p.word(), 0x04030201u);
}

TEST(Sprite, StartsOpaqueBlackAndReadsBlankOutside) {
  olc::Sprite s(3, 2);
  EXPECT_EQ(s.pColData.size(), 6u);
  EXPECT_EQ(s.GetPixel(2, 1), olc::BLACK);
  // Each point lies one step past a different edge of the 3 by 2 sprite, so a wrong comparison on
  // one side shows up by itself.
  for (olc::vi2d outside : {olc::vi2d{-1, 0}, olc::vi2d{3, 0}, olc::vi2d{0, -1}, olc::vi2d{0, 2}})
    EXPECT_EQ(s.GetPixel(outside.x, outside.y), olc::BLANK) << outside.x << "," << outside.y;
  EXPECT_FALSE(s.SetPixel(3, 0, olc::WHITE));
}

// Exposes the drawing state without starting the engine.
class Canvas : public olc::PixelGameEngine {
 public:
  Canvas() { Construct(8, 8, 1, 1); }
};

TEST(Drawing, MaskModeStoresOnlyOpaquePixels) {
  Canvas engine;
  olc::Sprite target(3, 1);
  engine.SetDrawTarget(&target);
  // A new sprite is opaque black, so it is blanked first; a pixel that mask mode skips then reads
  // as BLANK.
  engine.Clear(olc::BLANK);
  engine.SetPixelMode(olc::Pixel::MASK);
  EXPECT_TRUE(engine.Draw(0, 0, olc::Pixel(10, 20, 30, 255)));
  EXPECT_FALSE(engine.Draw(1, 0, olc::Pixel(255, 0, 0, 128)));
  EXPECT_FALSE(engine.Draw(2, 0, olc::Pixel(255, 0, 0, 0)));
  EXPECT_EQ(target.GetPixel(0, 0), olc::Pixel(10, 20, 30, 255));
  EXPECT_EQ(target.GetPixel(1, 0), olc::BLANK);
  EXPECT_EQ(target.GetPixel(2, 0), olc::BLANK);

  engine.SetPixelMode(olc::Pixel::NORMAL);
  // The same pixel that mask mode refused is now stored as given, alpha 128 included, and is not
  // blended with what lies beneath.
  EXPECT_TRUE(engine.Draw(1, 0, olc::Pixel(255, 0, 0, 128)));
  EXPECT_EQ(target.GetPixel(1, 0), olc::Pixel(255, 0, 0, 128));
}

TEST(Drawing, PartialSpriteClipsToTargetAndReadsBlankOutsideSource) {
  Canvas engine;
  olc::Sprite source = testing_support::PatternSheet(4, 4);
  olc::Sprite target(4, 4);
  engine.SetDrawTarget(&target);
  // Two source columns lie right of the source; two destination columns right of the target.
  engine.DrawPartialSprite({2, 0}, &source, {2, 1}, {4, 2});
  // Source and destination advance together: (2, 1) lands on (2, 0), and one step right and down
  // takes (3, 2) to (3, 1).
  EXPECT_EQ(target.GetPixel(2, 0), source.GetPixel(2, 1));
  EXPECT_EQ(target.GetPixel(3, 1), source.GetPixel(3, 2));
  EXPECT_EQ(target.GetPixel(1, 0), olc::BLACK);  // left of the destination: untouched
  EXPECT_EQ(target.GetPixel(2, 2), olc::BLACK);  // below the drawn size: untouched

  // In normal mode the blank pixels read outside the source are drawn too.
  engine.DrawPartialSprite({0, 3}, &source, {3, 0}, {2, 1});
  EXPECT_EQ(target.GetPixel(0, 3), source.GetPixel(3, 0));
  EXPECT_EQ(target.GetPixel(1, 3), olc::BLANK);
}

TEST(Drawing, NullTargetMeansTheScreen) {
  Canvas engine;
  olc::Sprite target(1, 1);
  engine.SetDrawTarget(&target);
  engine.SetDrawTarget(nullptr);
  EXPECT_NE(engine.GetDrawTarget(), &target);
  // The target is 1 wide and the Canvas screen 8, so the width tells which of them is current.
  EXPECT_EQ(engine.GetDrawTarget()->width, 8);
}

TEST(Construct, RefusesSizesBelowOne) {
  Canvas engine;
  EXPECT_EQ(engine.Construct(256, 240, 4, 4), olc::OK);
  // The window size is the screen size times the pixel size: 256 * 4 = 1024 and 240 * 4 = 960.
  EXPECT_EQ(engine.GetWindowSize(), (olc::vi2d{1024, 960}));
  EXPECT_EQ(engine.Construct(0, 240, 4, 4), olc::FAIL);
  EXPECT_EQ(engine.Construct(256, 240, 4, -1), olc::FAIL);
}

// Records on which thread and how often the hooks ran.
class Recorder : public olc::PixelGameEngine {
 public:
  explicit Recorder(bool create_result, int frames) : create_result_(create_result), frames_(frames) {}
  bool OnUserCreate() override {
    ++creates;
    create_thread = std::this_thread::get_id();
    return create_result_;
  }
  // The count rises before the comparison, so with frames_ at 3 the calls return true, true, false
  // and updates ends at 3.
  bool OnUserUpdate(float) override { return ++updates < frames_; }
  bool OnUserDestroy() override {
    ++destroys;
    return true;
  }
  int creates = 0, updates = 0, destroys = 0;
  std::thread::id create_thread;

 private:
  bool create_result_;
  int frames_;
};

TEST(Start, RunsCreateOnceOnAWorkerThreadAndNoFrameWhenItReturnsFalse) {
  // Five frames are allowed, so a count of zero updates can come only from the false result of
  // OnUserCreate.
  Recorder app(false, 5);
  ASSERT_EQ(app.Construct(16, 16, 1, 1), olc::OK);
  EXPECT_EQ(app.Start(), olc::OK);
  EXPECT_EQ(app.creates, 1);
  EXPECT_EQ(app.updates, 0);
  // An id that was never set also differs from this thread's, so this check means something only
  // beside creates being 1.
  EXPECT_NE(app.create_thread, std::this_thread::get_id());
}

TEST(Start, RunsFramesUntilUpdateReturnsFalse) {
  Recorder app(true, 3);
  ASSERT_EQ(app.Construct(16, 16, 1, 1), olc::OK);
  EXPECT_EQ(app.Start(), olc::OK);
  EXPECT_EQ(app.updates, 3);
  EXPECT_EQ(app.destroys, 1);
}

TEST(Start, FailsWithoutConstruct) {
  Recorder app(false, 0);
  EXPECT_EQ(app.Start(), olc::FAIL);
  EXPECT_EQ(app.creates, 0);
}

TEST(ImageLoaderSlot, IsFilledWhenAnApplicationIsConstructed) {
  // The loader is static and may still be filled by an engine from an earlier test, so it is
  // emptied before the constructor is checked.
  olc::Sprite::loader.reset();
  Canvas engine;
  EXPECT_NE(dynamic_cast<olc::ImageLoader_STB*>(olc::Sprite::loader.get()), nullptr);
}

}  // namespace
