// The preview's keys, played through a scripted window: Left and Right step through the
// sheets, Up and Down through the blocks, both wrapping around; Escape or closing the
// window ends it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "olc/pixel_game_engine.h"
#include "screen.h"
#include "scripted_platform.h"
#include "view/pass_preview.h"

namespace {

using testing_support::ScriptedPlatform;

// Frames of 4 x 4, two to a row; blocks of four rows.
const SheetGeometry kGeometry{{}, 4, 4, BlockAxis::kRows};

// A sheet of two blocks, each all of one colour.
olc::Sprite TwoBlocks(olc::Pixel first, olc::Pixel second) {
  olc::Sprite sheet(8, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 8; ++x) sheet.SetPixel(x, y, y < 16 ? first : second);
  return sheet;
}

const olc::Sprite kSheets[] = {TwoBlocks(olc::Pixel(200, 40, 40), olc::Pixel(40, 200, 40)),
                               TwoBlocks(olc::Pixel(40, 40, 200), olc::Pixel(200, 200, 40))};
const char* const kNames[] = {"first.png", "second.png", "gone.png"};

// Sheets 0 and 1 are kSheets; sheet 2 can no longer be read.
std::vector<PreviewSheet> ThreeSheets() {
  std::vector<PreviewSheet> sheets;
  for (size_t i = 0; i < 3; ++i) sheets.push_back({kNames[i], [i] { return i < 2 ? kSheets[i] : olc::Sprite(); }});
  return sheets;
}

class PreviewApp : public olc::PixelGameEngine {
 public:
  explicit PreviewApp(ScriptedPlatform** platform) {
    auto scripted = std::make_unique<ScriptedPlatform>();
    *platform = scripted.get();
    SetPlatform(std::move(scripted));
    Construct(256, 240, 4, 4);
    RequireWindow();  // as a run with a preview does
  }
  bool OnUserCreate() override {
    if (before_preview) before_preview();
    return preview_.Start(*this, ThreeSheets(), false, kGeometry, "NESW");
  }
  bool OnUserUpdate(float elapsed) override {
    ++frames;
    return preview_.Play(*this, elapsed);
  }
  std::function<void()> before_preview;  // in place of the pass
  int frames = 0;

 private:
  PassPreview preview_;
};

// Which sheet and block a picture shows, as "sheet/block" from 0, or "?" when it is none
// of the preview's pictures. The sheets' blocks are of one colour, so every frame of a
// block looks the same.
std::string Shown(const olc::Sprite& picture) {
  for (size_t sheet = 0; sheet < 3; ++sheet)
    for (int32_t block = 0; block < (sheet < 2 ? 2 : 1); ++block) {
      const olc::Sprite pixels = sheet < 2 ? kSheets[sheet] : olc::Sprite();
      testing_support::Screen expected;
      DrawPreview(expected, pixels, kNames[sheet], sheet, 3, kGeometry, "NESW", block,
                  FramesOfBlock(pixels, block, kGeometry), 0);
      expected.SetDrawTarget(nullptr);
      if (expected.GetDrawTarget()->pColData == picture.pColData)
        return std::to_string(sheet) + "/" + std::to_string(block);
    }
  return "?";
}

// What the pictures showed, each change once.
std::vector<std::string> Changes(const std::vector<olc::Sprite>& screens) {
  std::vector<std::string> shown;
  for (const olc::Sprite& picture : screens) {
    const std::string now = Shown(picture);
    if (shown.empty() || shown.back() != now) shown.push_back(now);
  }
  return shown;
}

TEST(PreviewKeys, StepThroughSheetsAndBlocksWrappingAroundUntilEscape) {
  ScriptedPlatform* platform;
  PreviewApp app(&platform);
  // Three pictures apart, so that each key falls in a frame of its own.
  const olc::Key keys[] = {olc::Key::RIGHT, olc::Key::DOWN, olc::Key::DOWN,  olc::Key::UP,
                           olc::Key::LEFT,  olc::Key::LEFT, olc::Key::RIGHT, olc::Key::ESCAPE};
  size_t after = 1;
  for (olc::Key key : keys) platform->PressAfter(after += 3, key);
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_FALSE(platform->timed_out());
  // Down past the last block comes back to the first and Up before the first goes to the
  // last; a sheet keeps the block shown when it has one; Left from the first sheet goes to
  // the last, which cannot be read, and Right from there to the first again.
  const std::vector<std::string> expected = {"0/0", "1/0", "1/1", "1/0", "1/1", "0/1", "2/0", "0/0"};
  EXPECT_EQ(Changes(platform->screens()), expected);
}

TEST(PreviewKeys, ClosingTheWindowEndsThePreview) {
  ScriptedPlatform* platform;
  PreviewApp app(&platform);
  platform->CloseAfter(3);
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_FALSE(platform->timed_out());
  EXPECT_EQ(Changes(platform->screens()), std::vector<std::string>{"0/0"});
  EXPECT_LE(app.frames, int(platform->screens().size()) + 1);
}

// The window closed while the pass ran: there is nothing to preview in, and no frame runs.
TEST(PreviewKeys, AWindowGoneBeforeThePreviewRunsNoFrame) {
  ScriptedPlatform* platform;
  PreviewApp app(&platform);
  app.before_preview = [&] { platform->CloseNow(); };
  ASSERT_EQ(app.Start(), olc::OK);
  EXPECT_EQ(app.frames, 0);
  EXPECT_TRUE(platform->screens().empty());
}

}  // namespace
