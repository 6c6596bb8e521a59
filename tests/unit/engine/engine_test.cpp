/*
 * Tests olc::PixelGameEngine by comparing its fast calls with slow, obvious ones. For the bulk
 * drawing calls, two equal target sheets are made, one is changed pixel by pixel according to the
 * contract and the other by the call under test, and both must end up identical. The tables of
 * clipped, empty and negative areas are shared by several tests, and failure messages print the
 * case. Subclasses of the engine stand in for an application: one only constructs itself, one
 * records its Draw() calls, one counts its hooks. The window tests compare with rectangles worked
 * out by hand, and the start tests read the counters after Start() has returned.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "olc/pixel_game_engine.h"
#include "olc/pixel_rows.h"
#include "olc/window_fit.h"
#include "test_support.h"

namespace {

// The red byte comes first in memory, so on a little-endian machine it is the lowest byte of
// word(): bytes 1, 2, 3, 4 read as 0x04030201.
TEST(Pixel, StoresBytesInRgbaOrder) {
  olc::Pixel p(1, 2, 3, 4);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(p.word(), 0x04030201u);
}

// Two defaults the other tests lean on: a new sprite is opaque black, not blank, and reading
// outside it gives BLANK instead of failing. The four outside points are one step past each side
// of the 3 x 2 sprite.
TEST(Sprite, StartsOpaqueBlackAndReadsBlankOutside) {
  olc::Sprite s(3, 2);
  EXPECT_EQ(s.pColData.size(), 6u);
  EXPECT_EQ(s.GetPixel(2, 1), olc::BLACK);
  for (olc::vi2d outside : {olc::vi2d{-1, 0}, olc::vi2d{3, 0}, olc::vi2d{0, -1}, olc::vi2d{0, 2}})
    EXPECT_EQ(s.GetPixel(outside.x, outside.y), olc::BLANK) << outside.x << "," << outside.y;
  // Column 3 is the first one past the right edge; a write there reports false.
  EXPECT_FALSE(s.SetPixel(3, 0, olc::WHITE));
}

// Exposes the drawing state without starting the engine.
class Canvas : public olc::PixelGameEngine {
 public:
  // An 8 x 8 screen with 1 x 1 pixels. The size hardly matters, because tests set a sprite as the
  // target; only the null target test looks at the 8.
  Canvas() { Construct(8, 8, 1, 1); }
};

// In MASK mode only alpha 255 counts as opaque. Draw() returns whether it stored the pixel, so
// alpha 128 and alpha 0 both give false and leave the target as it was.
TEST(Drawing, MaskModeStoresOnlyOpaquePixels) {
  Canvas engine;
  olc::Sprite target(3, 1);
  engine.SetDrawTarget(&target);
  // Without this the target would be opaque black and the skipped pixels could not be checked
  // against BLANK.
  engine.Clear(olc::BLANK);
  engine.SetPixelMode(olc::Pixel::MASK);
  EXPECT_TRUE(engine.Draw(0, 0, olc::Pixel(10, 20, 30, 255)));
  EXPECT_FALSE(engine.Draw(1, 0, olc::Pixel(255, 0, 0, 128)));
  EXPECT_FALSE(engine.Draw(2, 0, olc::Pixel(255, 0, 0, 0)));
  EXPECT_EQ(target.GetPixel(0, 0), olc::Pixel(10, 20, 30, 255));
  EXPECT_EQ(target.GetPixel(1, 0), olc::BLANK);
  EXPECT_EQ(target.GetPixel(2, 0), olc::BLANK);

  // The pixel refused a moment ago is now stored as it is, alpha 128 included: NORMAL neither
  // tests alpha nor blends.
  engine.SetPixelMode(olc::Pixel::NORMAL);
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
  // Target (2, 0) is the area's first pixel and shows source (2, 1). Target (3, 1) is one right
  // and one down, so it shows source (3, 2).
  EXPECT_EQ(target.GetPixel(2, 0), source.GetPixel(2, 1));
  EXPECT_EQ(target.GetPixel(3, 1), source.GetPixel(3, 2));
  EXPECT_EQ(target.GetPixel(1, 0), olc::BLACK);  // left of the destination: untouched
  EXPECT_EQ(target.GetPixel(2, 2), olc::BLACK);  // below the drawn size: untouched

  // In normal mode the blank pixels read outside the source are drawn too.
  engine.DrawPartialSprite({0, 3}, &source, {3, 0}, {2, 1});
  EXPECT_EQ(target.GetPixel(0, 3), source.GetPixel(3, 0));
  // The area is two wide from source column 3. Its second pixel would be column 4 of a 4-wide
  // source, which reads BLANK and overwrites the target's black.
  EXPECT_EQ(target.GetPixel(1, 3), olc::BLANK);
}

// A sheet with opaque, nearly opaque, half and fully transparent pixels, all distinct.
olc::Sprite MixedAlphaSheet(int width, int height, uint8_t tint) {
  // The index (x + 2y) % 5 moves the pattern by two on each row, so columns mix their alphas too:
  // row 0 starts with 255, 128, 0 and row 1 with 0, 255, 254. The value 254 catches a mask test
  // that is off by one.
  static constexpr uint8_t kAlphas[] = {255, 128, 0, 255, 254};
  olc::Sprite sheet(width, height);
  // Red holds the row, green the column and blue the tint. A wrong pixel therefore tells where it
  // came from, and different tints tell source and target apart.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      sheet.SetPixel(x, y, olc::Pixel(uint8_t(y), uint8_t(x), tint, kAlphas[(x + 2 * y) % 5]));
  return sheet;
}

// The partial draw as its contract states it: one Draw() per pixel of the area, row by row.
void DrawPixelByPixel(olc::PixelGameEngine& engine, olc::vi2d pos, const olc::Sprite& sprite, olc::vi2d sourcepos,
                      olc::vi2d size) {
  // Going through engine.Draw() applies the engine's current target and pixel mode, so both must
  // be set before the call. Source positions outside the sprite read BLANK and are still drawn. A
  // zero or negative size runs no iteration.
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x)
      engine.Draw(pos.x + x, pos.y + y, sprite.GetPixel(sourcepos.x + x, sourcepos.y + y));
}

// One area to draw: its top left corner on the target, its top left corner in the source, and the
// size common to both. The ClearRect test uses the same table and ignores sourcepos.
struct PartialDraw {
  olc::vi2d pos, sourcepos, size;
};

// Source 9 x 7 onto a target 12 x 10.
const PartialDraw kPartialDraws[] = {
    {{0, 2}, {0, 1}, {9, 3}},        // whole rows, inside both
    {{-3, -2}, {0, 0}, {9, 7}},      // destination past the target's left and top
    {{6, 5}, {1, 1}, {9, 7}},        // destination past the target's right and bottom
    {{2, 2}, {-2, -3}, {6, 6}},      // source past the sprite's left and top
    {{1, 1}, {5, 4}, {8, 8}},        // source past the sprite's right and bottom
    {{-1, -1}, {-2, -2}, {16, 14}},  // larger than both, every side clipped
    {{20, 0}, {0, 0}, {3, 3}},       // entirely outside the target
    {{0, 0}, {20, 20}, {4, 4}},      // entirely outside the sprite
    {{0, 0}, {0, 0}, {0, 5}},        // empty
    {{0, 0}, {0, 0}, {-3, 2}},       // negative size
};

// The clipping done by the bulk call must not show: for each area it has to leave the same target
// as the loop, including BLANK pixels from outside the source, which NORMAL stores and MASK skips.
TEST(Drawing, PartialSpriteGivesThePixelsOfDrawingOneByOne) {
  const olc::Sprite source = MixedAlphaSheet(9, 7, 17);
  for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK})
    for (const PartialDraw& d : kPartialDraws) {
      // A new engine for each case, so that no mode or target carries over from the one before.
      Canvas engine;
      engine.SetPixelMode(mode);
      // Both sheets start equal, with tint 99 against the source's 17, so a pixel that should have
      // been left alone differs from anything drawn.
      olc::Sprite expected = MixedAlphaSheet(12, 10, 99), actual = expected;
      engine.SetDrawTarget(&expected);
      DrawPixelByPixel(engine, d.pos, source, d.sourcepos, d.size);
      engine.SetDrawTarget(&actual);
      engine.DrawPartialSprite(d.pos, &source, d.sourcepos, d.size);
      EXPECT_EQ(actual, expected) << "mode " << mode << ", pos " << d.pos.x << "," << d.pos.y << ", source "
                                  << d.sourcepos.x << "," << d.sourcepos.y << ", size " << d.size.x << "," << d.size.y;
    }
}

// A horizontal flip: the pixel x from the area's left edge lands x from its right edge,
// stored under the pixel mode, clipped like any draw.
TEST(Drawing, FlippedPartialSpriteMirrorsTheAreaLeftToRight) {
  const olc::Sprite source = MixedAlphaSheet(9, 7, 17);
  for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK})
    for (const PartialDraw& d : kPartialDraws) {
      Canvas engine;
      engine.SetPixelMode(mode);
      olc::Sprite expected = MixedAlphaSheet(12, 10, 99), actual = expected;
      for (int32_t y = 0; y < d.size.y; ++y)
        for (int32_t x = 0; x < d.size.x; ++x) {
          // Mirrors within the area, not within the sprite. With sourcepos.x 0 and width 9, x = 0
          // reads column 8 and x = 8 reads column 0. Where the area reaches past the sprite, the
          // blank columns are mirrored along with the rest.
          const olc::Pixel p = source.GetPixel(d.sourcepos.x + d.size.x - 1 - x, d.sourcepos.y + y);
          // The mask rule is written out here instead of calling Draw(), and SetPixel() drops
          // positions off the target, which gives the clipping.
          if (mode == olc::Pixel::NORMAL || p.a == 255) expected.SetPixel(d.pos.x + x, d.pos.y + y, p);
        }
      engine.SetDrawTarget(&actual);
      engine.DrawPartialSprite(d.pos, &source, d.sourcepos, d.size, olc::Sprite::HORIZ);
      EXPECT_EQ(actual, expected) << "mode " << mode << ", pos " << d.pos.x << "," << d.pos.y << ", source "
                                  << d.sourcepos.x << "," << d.sourcepos.y << ", size " << d.size.x << "," << d.size.y;
    }
}

// Source and target are the same sprite, so the order of reads and writes shows in the result. Row
// 0 is drawn onto row 1 before row 1 is read: (0, 0) goes to (1, 1), which then goes to (2, 2),
// and so on down the diagonal. An implementation that copied the source first would fail.
TEST(Drawing, PartialSpriteOntoItselfReadsWhatItHasDrawn) {
  // Drawing one pixel right and down of itself smears the top left pixel, as one by one does.
  for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK}) {
    Canvas engine;
    engine.SetPixelMode(mode);
    // Two separate sheets, since each is read and written by its own way of drawing.
    olc::Sprite expected = MixedAlphaSheet(6, 5, 3), actual = expected;
    engine.SetDrawTarget(&expected);
    DrawPixelByPixel(engine, {1, 1}, expected, {0, 0}, {5, 4});
    engine.SetDrawTarget(&actual);
    engine.DrawPartialSprite({1, 1}, &actual, {0, 0}, {5, 4});
    EXPECT_EQ(actual, expected) << "mode " << mode;
  }
}

// Draws through its own Draw(), recording every call.
class DrawRecorder : public olc::PixelGameEngine {
 public:
  // One call with the arguments as received, before clipping or the pixel mode has any effect. The
  // defaulted comparison lets whole vectors of calls be compared.
  struct Call {
    int32_t x, y;
    olc::Pixel p;
    bool operator==(const Call&) const = default;
  };
  DrawRecorder() { Construct(8, 8, 1, 1); }
  // Records first and then forwards, so a call is kept even when the base class stores nothing,
  // and the target still changes as it would without the override.
  bool Draw(int32_t x, int32_t y, olc::Pixel p) override {
    calls.push_back({x, y, p});
    return PixelGameEngine::Draw(x, y, p);
  }
  // In the order of the calls, which the tests compare as well.
  std::vector<Call> calls;
};

// A subclass may override Draw(), and then a bulk draw has to pass it each pixel instead of
// writing rows directly. No clipping is allowed either: the 10 x 7 area must give 70 calls.
TEST(Drawing, FlippedPartialSpriteDrawsEveryPixelThroughAnOverriddenDraw) {
  const olc::Sprite source = MixedAlphaSheet(9, 7, 17);
  DrawRecorder engine;
  engine.SetPixelMode(olc::Pixel::MASK);
  olc::Sprite target(12, 10);
  engine.SetDrawTarget(&target);
  const olc::vi2d pos{-1, 4}, sourcepos{2, 3}, size{10, 7};
  engine.DrawPartialSprite(pos, &source, sourcepos, size, olc::Sprite::HORIZ);
  std::vector<DrawRecorder::Call> expected;
  // Calls are expected row by row and left to right on the target, with only the source column
  // mirrored. The first is at (-1, 4) and reads source column 2 + 10 - 1 = 11, which lies outside
  // and is BLANK.
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x)
      expected.push_back({pos.x + x, pos.y + y, source.GetPixel(sourcepos.x + size.x - 1 - x, sourcepos.y + y)});
  EXPECT_EQ(engine.calls, expected);
}

// The unflipped draw owes an overridden Draw() the same 70 calls. In MASK mode the pixels that
// will not be stored are passed on too, because the decision belongs to Draw().
TEST(Drawing, PartialSpriteDrawsEveryPixelThroughAnOverriddenDraw) {
  const olc::Sprite source = MixedAlphaSheet(9, 7, 17);
  for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK}) {
    DrawRecorder engine;
    engine.SetPixelMode(mode);
    olc::Sprite target(12, 10);
    engine.SetDrawTarget(&target);
    // Partly outside the target and partly outside the source: those pixels are drawn too.
    const olc::vi2d pos{-1, 4}, sourcepos{2, 3}, size{10, 7};
    engine.DrawPartialSprite(pos, &source, sourcepos, size);
    std::vector<DrawRecorder::Call> expected;
    for (int32_t y = 0; y < size.y; ++y)
      for (int32_t x = 0; x < size.x; ++x)
        expected.push_back({pos.x + x, pos.y + y, source.GetPixel(sourcepos.x + x, sourcepos.y + y)});
    EXPECT_EQ(engine.calls, expected) << "mode " << mode;
  }
}

// The clear of the area as its contract states it: only the part inside the target.
void ClearPixelByPixel(olc::Sprite& target, olc::vi2d pos, olc::vi2d size) {
  // Writes with SetPixel() and not Draw(), because MASK would refuse BLANK for its alpha of 0.
  // Positions off the target are ignored.
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x) target.SetPixel(pos.x + x, pos.y + y, olc::BLANK);
}

// Clearing is a plain store: BLANK has to land even in MASK mode, where drawing it would do
// nothing.
TEST(Drawing, ClearRectClearsWhatLiesInTheTargetWhateverTheMode) {
  for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK})
    for (const PartialDraw& d : kPartialDraws) {
      Canvas engine;
      engine.SetPixelMode(mode);
      olc::Sprite expected = MixedAlphaSheet(12, 10, 99), actual = expected;
      ClearPixelByPixel(expected, d.pos, d.size);
      engine.SetDrawTarget(&actual);
      engine.ClearRect(d.pos, d.size, olc::BLANK);
      EXPECT_EQ(actual, expected) << "mode " << mode << ", pos " << d.pos.x << "," << d.pos.y << ", size " << d.size.x
                                  << "," << d.size.y;
    }
}

// The combined call must equal two full steps. In MASK mode a source pixel with alpha 254 leaves
// BLANK behind, not the old target pixel; in ALPHA mode the blend is over BLANK.
TEST(Drawing, ClearAndDrawGivesThePixelsOfClearingAndThenDrawingOneByOne) {
  const olc::Sprite source = MixedAlphaSheet(9, 7, 17);
  for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK, olc::Pixel::ALPHA})
    for (const PartialDraw& d : kPartialDraws) {
      Canvas engine;
      engine.SetPixelMode(mode);
      olc::Sprite expected = MixedAlphaSheet(12, 10, 99), actual = expected;
      // The whole area is cleared before anything is drawn, including the parts for which the
      // source has no pixels.
      ClearPixelByPixel(expected, d.pos, d.size);
      engine.SetDrawTarget(&expected);
      DrawPixelByPixel(engine, d.pos, source, d.sourcepos, d.size);
      engine.SetDrawTarget(&actual);
      engine.ClearAndDrawPartialSprite(d.pos, &source, d.sourcepos, d.size);
      EXPECT_EQ(actual, expected) << "mode " << mode << ", pos " << d.pos.x << "," << d.pos.y << ", source "
                                  << d.sourcepos.x << "," << d.sourcepos.y << ", size " << d.size.x << "," << d.size.y;
    }
}

// Only the drawing half may reach the overridden Draw(). Had the clear gone through it as well,
// calls would hold more than the 70 expected entries.
TEST(Drawing, ClearAndDrawDrawsEveryPixelThroughAnOverriddenDraw) {
  const olc::Sprite source = MixedAlphaSheet(9, 7, 17);
  const olc::vi2d pos{-1, 4}, sourcepos{2, 3}, size{10, 7};
  DrawRecorder engine;
  engine.SetPixelMode(olc::Pixel::MASK);
  // The copy is taken before the call, so that the expected result can be built from the untouched
  // sheet.
  olc::Sprite target = MixedAlphaSheet(12, 10, 99), expected_target = target;
  engine.SetDrawTarget(&target);
  engine.ClearAndDrawPartialSprite(pos, &source, sourcepos, size);
  std::vector<DrawRecorder::Call> expected;
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x)
      expected.push_back({pos.x + x, pos.y + y, source.GetPixel(sourcepos.x + x, sourcepos.y + y)});
  EXPECT_EQ(engine.calls, expected);
  ClearPixelByPixel(expected_target, pos, size);
  // Replays the expected calls under the mask rule on the cleared copy; SetPixel() drops those off
  // the target.
  for (const DrawRecorder::Call& call : expected)
    if (call.p.a == 255) expected_target.SetPixel(call.x, call.y, call.p);
  EXPECT_EQ(target, expected_target);
}

// A set of spans repeated over a number of rows: row y reads source row source_y + y and writes
// target row pos_y + y. The spans' order matters, since later ones may cover earlier ones.
struct SpanDraw {
  int32_t source_y, pos_y, rows;
  std::vector<olc::PixelGameEngine::RowSpan> spans;
};

// Source 9 x 7 onto a target 12 x 10; spans are {from x, to x, width, clear first}.
const SpanDraw kSpanDraws[] = {
    {0, 2, 3, {{0, 3, 2, true}, {4, 0, 3, true}, {2, 4, 4, false}, {-1, 9, 3, false}}},  // the third over the first
    {1, 0, 6, {{0, 6, 3, false}, {3, 6, 3, true}}},                                      // a clear over a draw
    {0, 1, 5, {{0, -2, 4, true}, {1, 10, 5, false}, {0, 9, 6, true}}},                   // past the target's sides
    {2, 3, 4, {{-2, 0, 5, true}, {7, 5, 5, false}, {6, 9, 3, false}}},                   // past the sprite's sides
    {-1, -2, 14, {{0, 0, 9, true}, {3, 9, 3, false}}},                                   // past the tops and bottoms
    {5, 0, 5, {{0, 0, 4, true}, {2, 5, 4, false}}},                                      // rows below the sprite
    {0, 0, 7, {{20, 0, 3, true}, {0, 20, 3, true}}},                                     // outside sprite and target
    {0, 0, 7, {{0, 0, 0, true}, {1, 2, -3, true}}},                                      // empty and negative widths
    {0, 0, 0, {{0, 0, 9, true}}},                                                        // no rows
    {0, 0, -2, {{0, 0, 9, true}}},                                                       // negative rows
    {0, 0, 7, {}},                                                                       // no spans
};

// Each case runs in three modes and with both kinds of row code, chosen explicitly so that one
// machine tests the two.
TEST(Drawing, RowSpansGiveThePixelsOfDrawingEachRowSpanBySpanOneByOne) {
  const olc::Sprite source = MixedAlphaSheet(9, 7, 17);
  for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK, olc::Pixel::ALPHA})
    for (olc::RowCode code : {olc::RowCode::kSimd, olc::RowCode::kPortable})
      for (size_t i = 0; i < std::size(kSpanDraws); ++i) {
        const SpanDraw& d = kSpanDraws[i];
        Canvas engine;
        engine.SetPixelMode(mode);
        olc::Sprite expected = MixedAlphaSheet(12, 10, 99), actual = expected;
        engine.SetDrawTarget(&expected);
        // All spans of a row are finished before the next row starts.
        for (int32_t y = 0; y < d.rows; ++y)
          for (const olc::PixelGameEngine::RowSpan& span : d.spans) {
            // The clear belongs to its own span and comes right before it, so it also wipes what
            // earlier spans drew there. In case 1 the first span fills columns 6 to 8, then the
            // second clears them and draws source columns 3 to 5; under MASK the gaps show BLANK,
            // not the first span.
            if (span.clear_first) ClearPixelByPixel(expected, {span.to_x, d.pos_y + y}, {span.width, 1});
            DrawPixelByPixel(engine, {span.to_x, d.pos_y + y}, source, {span.from_x, d.source_y + y}, {span.width, 1});
          }
        engine.SetDrawTarget(&actual);
        engine.DrawRowSpans(&source, d.source_y, d.pos_y, d.rows, d.spans, code);
        EXPECT_EQ(actual, expected) << "mode " << mode << ", code " << int(code) << ", case " << i;
      }
}

// Row lengths around the vector widths and a sheet's; alphas at and next to the mask's edge.
constexpr size_t kRowLengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 17, 832};
// Five alphas, of which only 255 passes the mask; 254 and 128 catch code that tests only the top
// bit or compares loosely.
constexpr uint8_t kRowAlphas[] = {0, 1, 128, 254, 255};

// Distinct pixels, with every channel 255 now and then, so that a test of alpha that looks
// at other bytes shows.
std::vector<olc::Pixel> RowOfPixels(size_t length, size_t phase, uint8_t tint) {
  std::vector<olc::Pixel> row;
  for (size_t x = 0; x < length; ++x) {
    // Each third pixel, from x = 0, has red 255 whatever its alpha. With tint 40, x = 1 gives 47.
    uint8_t c = x % 3 == 0 ? 255 : uint8_t(x * 7 + tint);
    // The phase shifts the alphas along the row. At phase 0 the first opaque pixel is x = 4, so
    // shorter rows would have none; running all five phases puts each alpha at each position.
    row.push_back(olc::Pixel(c, uint8_t(x), tint, kRowAlphas[(x + phase) % std::size(kRowAlphas)]));
  }
  return row;
}

// Each row kernel, vector and portable, on a row placed one pixel into a guarded buffer,
// so that a pixel written before or after the row shows.
TEST(PixelRows, VectorAndPortableCodeFollowTheMaskRuleOnEveryLengthAndAlpha) {
  // Not a value the rows contain at the ends, so a stray write to either neighbour breaks the
  // comparison.
  const olc::Pixel guard(1, 2, 3, 4);
  for (size_t length : kRowLengths)
    for (size_t phase = 0; phase < std::size(kRowAlphas); ++phase) {
      const std::vector<olc::Pixel> from = RowOfPixels(length, phase, 40);
      // Phase + 2 and another tint give the pixels underneath a different alpha from the ones
      // above: at phase 0, x = 4 puts 255 over 1. Code that tested the target's alpha by mistake
      // would show.
      std::vector<olc::Pixel> under = RowOfPixels(length, phase + 2, 90);
      // Moves the row up by one, which is why the expected rows are indexed with x + 1 and the
      // kernels get data() + 1. At length 0 the buffer is just the two guards, and neither may
      // change.
      under.insert(under.begin(), guard);
      under.push_back(guard);
      std::vector<olc::Pixel> masked = under, onto_blank = under, filled = under;
      for (size_t x = 0; x < length; ++x) {
        // The two mask kernels differ only where alpha is not 255: one keeps the pixel underneath,
        // the other writes BLANK.
        if (from[x].a == 255) masked[x + 1] = from[x];
        onto_blank[x + 1] = from[x].a == 255 ? from[x] : olc::BLANK;
        // The fill colour has alpha 254, so a fill that applied the mask rule would be caught.
        filled[x + 1] = olc::Pixel(9, 255, 7, 254);
      }
      for (olc::RowCode code : {olc::RowCode::kSimd, olc::RowCode::kPortable}) {
        // Each kernel starts again from the untouched row; otherwise it would work on the previous
        // kernel's output.
        std::vector<olc::Pixel> row = under;
        olc::MaskPixels(row.data() + 1, from.data(), length, code);
        EXPECT_EQ(row, masked) << "mask, length " << length << ", phase " << phase << ", code " << int(code);
        row = under;
        olc::MaskPixelsOntoBlank(row.data() + 1, from.data(), length, code);
        EXPECT_EQ(row, onto_blank) << "onto blank, length " << length << ", phase " << phase << ", code " << int(code);
        row = under;
        olc::FillPixels(row.data() + 1, length, olc::Pixel(9, 255, 7, 254), code);
        EXPECT_EQ(row, filled) << "fill, length " << length << ", code " << int(code);
      }
    }
}

TEST(Drawing, ScaledPartialSpriteTakesTheNearestSourcePixel) {
  Canvas engine;
  const olc::Sprite source = testing_support::PatternSheet(6, 4);
  struct Case {
    olc::vi2d pos, dest_size, sourcepos, size;
  };
  const Case cases[] = {
      {{1, 1}, {8, 6}, {1, 1}, {4, 3}},    // enlarged twice
      {{0, 0}, {3, 2}, {0, 0}, {6, 4}},    // shrunk to half
      {{-2, -1}, {9, 6}, {0, 1}, {3, 2}},  // enlarged three times, past the target's left and top
      {{5, 3}, {9, 9}, {0, 0}, {6, 4}},    // past the target's right and bottom
  };
  for (const Case& c : cases) {
    olc::Sprite target(8, 6), expected(8, 6);
    // The source offset is x * size / dest_size, rounded down. In the first case x = 3 gives 3 * 4
    // / 8 = 1, so source column 2. Here x counts from the area's own left edge, even where that is
    // clipped: in the third case target column 0 is x = 2 and reads column 2 * 3 / 9 = 0.
    for (int32_t y = 0; y < c.dest_size.y; ++y)
      for (int32_t x = 0; x < c.dest_size.x; ++x)
        expected.SetPixel(c.pos.x + x, c.pos.y + y,
                          source.GetPixel(c.sourcepos.x + x * c.size.x / c.dest_size.x,
                                          c.sourcepos.y + y * c.size.y / c.dest_size.y));
    engine.SetDrawTarget(&target);
    engine.DrawPartialSpriteScaled(c.pos, c.dest_size, &source, c.sourcepos, c.size);
    EXPECT_EQ(target, expected) << "pos " << c.pos.x << "," << c.pos.y << ", to " << c.dest_size.x << "x"
                                << c.dest_size.y;
  }
}

// The target starts opaque black, so white at alpha 128 gives 128 in each colour and the result
// stays opaque. Alpha 255 replaces the pixel and alpha 0 leaves it black.
TEST(Drawing, AlphaModeBlendsOverTheTarget) {
  Canvas engine;
  olc::Sprite target(3, 1);
  engine.SetDrawTarget(&target);
  engine.SetPixelMode(olc::Pixel::ALPHA);
  engine.Draw(0, 0, olc::Pixel(255, 255, 255, 128));
  engine.Draw(1, 0, olc::Pixel(10, 20, 30, 255));
  engine.Draw(2, 0, olc::Pixel(255, 0, 0, 0));
  EXPECT_EQ(target.GetPixel(0, 0), olc::Pixel(128, 128, 128, 255));
  EXPECT_EQ(target.GetPixel(1, 0), olc::Pixel(10, 20, 30, 255));
  EXPECT_EQ(target.GetPixel(2, 0), olc::BLACK);
  EXPECT_FALSE(engine.Draw(3, 0, olc::WHITE));
}

TEST(Drawing, RectanglesAreFilledOrOutlinedAndClipped) {
  Canvas engine;
  olc::Sprite target(5, 4);
  engine.SetDrawTarget(&target);
  engine.Clear(olc::BLANK);
  // Covers columns 3 to 6 and rows -1 to 0, of which only (3, 0) and (4, 0) lie on the 5 x 4
  // target.
  engine.FillRect({3, -1}, {4, 2}, olc::WHITE);
  EXPECT_EQ(target.GetPixel(3, 0), olc::WHITE);
  EXPECT_EQ(target.GetPixel(4, 0), olc::WHITE);
  EXPECT_EQ(target.GetPixel(2, 0), olc::BLANK);
  EXPECT_EQ(target.GetPixel(3, 1), olc::BLANK);

  engine.Clear(olc::BLANK);
  // The size counts pixels, so the far edges are column 2 and row 3, not 3 and 4.
  engine.DrawRect({0, 0}, {3, 4}, olc::WHITE);
  for (olc::vi2d edge : {olc::vi2d{0, 0}, olc::vi2d{2, 0}, olc::vi2d{0, 3}, olc::vi2d{2, 3}, olc::vi2d{0, 2}})
    EXPECT_EQ(target.GetPixel(edge.x, edge.y), olc::WHITE) << edge.x << "," << edge.y;
  EXPECT_EQ(target.GetPixel(1, 1), olc::BLANK);
  EXPECT_EQ(target.GetPixel(1, 2), olc::BLANK);
}

// The pixels of `target` as rows of '#' (set) and '.' (blank).
std::vector<std::string> Picture(const olc::Sprite& target) {
  // Only an exact BLANK becomes a dot. A new sprite is opaque black and would come out as all '#',
  // so callers clear it first.
  std::vector<std::string> rows;
  for (int32_t y = 0; y < target.height; ++y) {
    std::string row;
    for (int32_t x = 0; x < target.width; ++x) row += target.GetPixel(x, y) == olc::BLANK ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

TEST(Drawing, StringsUseTheBuiltInFontAndStartLinesAtTheirLeft) {
  Canvas engine;
  olc::Sprite target(13, 9);
  engine.SetDrawTarget(&target);
  engine.Clear(olc::BLANK);
  engine.DrawString({0, 0}, "T1\n", olc::WHITE);
  engine.DrawString({1, 8}, "\n.", olc::WHITE);  // a second line, 8 rows down: off the target
  const std::vector<std::string> expected = {
      "#####...#....", "..#....##....", "..#.....#....", "..#.....#....", "..#.....#....",
      "..#.....#....", "..#....###...", ".............", ".............",
  };
  EXPECT_EQ(Picture(target), expected);

  engine.Clear(olc::BLANK);
  // At scale 2 each font pixel becomes a 2 x 2 block. The dash is five pixels wide in font row 3,
  // so it fills columns 1 to 10 of rows 1 + 3 * 2 = 7 and 8.
  engine.DrawString({1, 1}, "-", olc::WHITE, 2);
  EXPECT_EQ(Picture(target)[7], ".##########..");
  EXPECT_EQ(Picture(target)[8], ".##########..");
  EXPECT_EQ(Picture(target)[6], ".............");
}

// Sets a sprite first, so that the null has something to undo. The width of 8 is the screen's,
// from Canvas; the sprite's is 1.
TEST(Drawing, NullTargetMeansTheScreen) {
  Canvas engine;
  olc::Sprite target(1, 1);
  engine.SetDrawTarget(&target);
  engine.SetDrawTarget(nullptr);
  EXPECT_NE(engine.GetDrawTarget(), &target);
  EXPECT_EQ(engine.GetDrawTarget()->width, 8);
}

// A window that does not fit shrinks by its tighter side and is centred, rounding down. For 1366 x
// 768 the width is 768 * 1024 / 960 = 819 and the left edge (1366 - 819) / 2 = 273. The area's own
// position is added, so a second screen at 1920 gives 2193. In a 1 x 1 area the height would round
// down to 0, but 1 is expected.
TEST(WindowFit, TheConfiguredSizeWhereItFitsElseTheLargestOfItsProportions) {
  struct Case {
    olc::vi2d wanted;
    olc::PixelRect area, placed;
  } cases[] = {
      {{1024, 960}, {{0, 0}, {1280, 1024}}, {{128, 32}, {1024, 960}}},
      {{1024, 960}, {{0, 0}, {1024, 960}}, {{0, 0}, {1024, 960}}},       // just fits
      {{1024, 960}, {{0, 0}, {1366, 768}}, {{273, 0}, {819, 768}}},      // too high
      {{1024, 960}, {{0, 0}, {800, 1200}}, {{0, 225}, {800, 750}}},      // too wide
      {{1024, 960}, {{0, 27}, {1366, 741}}, {{288, 27}, {790, 741}}},    // below a panel
      {{1024, 960}, {{1920, 0}, {1366, 768}}, {{2193, 0}, {819, 768}}},  // a second screen
      {{1024, 960}, {{0, 0}, {0, 0}}, {{0, 0}, {1024, 960}}},            // no work area known
      {{1024, 960}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    const olc::PixelRect placed = olc::PlaceWindow(c.wanted, c.area);
    EXPECT_EQ(placed, c.placed) << c.area.size.x << "x" << c.area.size.y << " at " << c.area.pos.x << ","
                                << c.area.pos.y << ": " << placed.pos.x << "," << placed.pos.y << " " << placed.size.x
                                << "x" << placed.size.y;
  }
}

// The bars split the spare space evenly, rounded down. At 819 x 768 the width is the limit: 819 *
// 240 / 256 = 767, and the one spare row leaves the top at 0. At 1200 x 768 the height is the
// limit, giving 819 wide at (1200 - 819) / 2 = 190.
TEST(WindowFit, ThePictureKeepsItsProportionsBetweenBars) {
  EXPECT_EQ(olc::FitPicture({256, 240}, {1024, 960}), (olc::PixelRect{{0, 0}, {1024, 960}}));
  EXPECT_EQ(olc::FitPicture({256, 240}, {819, 768}), (olc::PixelRect{{0, 0}, {819, 767}}));
  EXPECT_EQ(olc::FitPicture({256, 240}, {1200, 768}), (olc::PixelRect{{190, 0}, {819, 768}}));
  EXPECT_EQ(olc::FitPicture({256, 240}, {800, 1000}), (olc::PixelRect{{0, 125}, {800, 750}}));
  EXPECT_EQ(olc::FitPicture({256, 240}, {0, 0}), (olc::PixelRect{{0, 0}, {0, 0}}));
}

// The window size is the screen size times the pixel size: 256 * 4 by 240 * 4. Zero and negative
// values are refused alike, for the screen and for the pixel.
TEST(Construct, RefusesSizesBelowOne) {
  Canvas engine;
  EXPECT_EQ(engine.Construct(256, 240, 4, 4), olc::OK);
  EXPECT_EQ(engine.GetWindowSize(), (olc::vi2d{1024, 960}));
  EXPECT_EQ(engine.Construct(0, 240, 4, 4), olc::FAIL);
  EXPECT_EQ(engine.Construct(256, 240, 4, -1), olc::FAIL);
}

// Records on which thread and how often the hooks ran.
class Recorder : public olc::PixelGameEngine {
 public:
  // The arguments script the run: what OnUserCreate() returns, and at which update the application
  // asks to stop.
  explicit Recorder(bool create_result, int frames) : create_result_(create_result), frames_(frames) {}
  bool OnUserCreate() override {
    ++creates;
    create_thread = std::this_thread::get_id();
    return create_result_;
  }
  // Counts first, so with frames_ 3 the calls return true, true, false and updates ends at 3.
  bool OnUserUpdate(float) override { return ++updates < frames_; }
  bool OnUserDestroy() override {
    ++destroys;
    return true;
  }
  // Plain fields written inside the hooks, which do not run on the test's own thread, so read them
  // only once Start() has returned.
  int creates = 0, updates = 0, destroys = 0;
  std::thread::id create_thread;

 private:
  bool create_result_;
  int frames_;
};

// Five frames are scripted, so updates staying at 0 is due to the false from OnUserCreate(). That
// false is an ordinary way to end, and Start() still returns OK.
TEST(Start, RunsCreateOnceOnAWorkerThreadAndNoFrameWhenItReturnsFalse) {
  Recorder app(false, 5);
  ASSERT_EQ(app.Construct(16, 16, 1, 1), olc::OK);
  EXPECT_EQ(app.Start(), olc::OK);
  EXPECT_EQ(app.creates, 1);
  EXPECT_EQ(app.updates, 0);
  EXPECT_NE(app.create_thread, std::this_thread::get_id());
}

// The update that returns false is counted as well, and OnUserDestroy() follows exactly once.
TEST(Start, RunsFramesUntilUpdateReturnsFalse) {
  Recorder app(true, 3);
  ASSERT_EQ(app.Construct(16, 16, 1, 1), olc::OK);
  EXPECT_EQ(app.Start(), olc::OK);
  EXPECT_EQ(app.updates, 3);
  EXPECT_EQ(app.destroys, 1);
}

TEST(Start, FailsBeforeAnyHookWhenAWindowIsRequiredAndNoneCanBeHad) {
  Recorder app(true, 1);
  ASSERT_EQ(app.Construct(16, 16, 1, 1), olc::OK);
  // Both settings have to be made before Start(), which is where the missing window turns into
  // FAIL.
  app.SelectHeadlessPlatform();
  app.RequireWindow();
  EXPECT_EQ(app.Start(), olc::FAIL);
  EXPECT_EQ(app.creates, 0);
}

TEST(Start, FailsWithoutConstruct) {
  Recorder app(false, 0);
  EXPECT_EQ(app.Start(), olc::FAIL);
  EXPECT_EQ(app.creates, 0);
}

TEST(ImageLoaderSlot, IsFilledWhenAnApplicationIsConstructed) {
  // The slot is static and any engine built by an earlier test may have filled it, so it is
  // emptied first to show that this constructor does the work.
  olc::Sprite::loader.reset();
  Canvas engine;
  // A dynamic_cast of a null pointer is null, so this one check covers both an empty slot and a
  // loader of another type.
  EXPECT_NE(dynamic_cast<olc::ImageLoader_STB*>(olc::Sprite::loader.get()), nullptr);
}

}  // namespace
