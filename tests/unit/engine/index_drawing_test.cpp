#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olc/index_rows.h"
#include "olc/index_sprite.h"
#include "olc/pixel_game_engine.h"
#include "test_support.h"

namespace {

// Exposes the drawing state without starting the engine.
class Canvas : public olc::PixelGameEngine {
 public:
  Canvas() { Construct(8, 8, 1, 1); }
};

// "" when the two images are the same, else where they first differ.
std::string FirstDifference(const olc::Sprite& actual, const olc::Sprite& expected) {
  if (actual.width != expected.width || actual.height != expected.height) return "the sizes differ";
  for (int32_t y = 0; y < actual.height; ++y)
    for (int32_t x = 0; x < actual.width; ++x) {
      const olc::Pixel a = actual.GetPixel(x, y), e = expected.GetPixel(x, y);
      if (a == e) continue;
      std::ostringstream text;
      text << "at " << x << "," << y << ": " << std::hex << a.word() << " for " << e.word();
      return text.str();
    }
  return "";
}

// Which indices a source's palette leaves out under the mask, as the tool's sheets have them:
// none; only the blank index, shared with the target; one other index; or many, with
// alphas at and next to the mask's edge.
enum class Profile { kOpaque, kBlankOnly, kOneOther, kMany };

// A source and a target whose palettes agree on every index the source's pixels use. Every
// colour of the target's palette differs from every other, so that its widened pixels show
// any index stored wrongly, and its blank index's is the blank pixel.
struct Sheets {
  olc::IndexSprite source, target;
};

Sheets MakeSheets(Profile profile, std::mt19937& random) {
  const auto below = [&](int n) { return int(random() % unsigned(n)); };
  constexpr uint8_t kAlphas[] = {0, 1, 128, 254};
  std::array<olc::Pixel, 256> palette;
  for (int i = 0; i < 256; ++i) palette[i] = olc::Pixel(uint8_t(i), uint8_t(255 - i), uint8_t(3 * i + 1));
  const uint8_t blank = uint8_t(below(256));
  uint8_t other = uint8_t(below(255));
  other += other >= blank;  // never the blank
  if (profile == Profile::kOneOther) palette[other].a = kAlphas[below(4)];
  if (profile == Profile::kMany)
    for (auto& colour : palette)
      if (below(3) == 0) colour.a = kAlphas[below(4)];

  Sheets s{olc::IndexSprite(below(71), below(10)), olc::IndexSprite(below(71), below(10))};
  s.target.palette = palette;
  s.target.palette[blank] = olc::BLANK;
  s.target.blank = blank;
  for (uint8_t& index : s.target.indices) index = uint8_t(below(256));
  // Where the source does not use the blank index its colour there may be any other, and
  // is opaque so as to leave exactly the indices of the profile out.
  const bool uses_blank = profile == Profile::kBlankOnly || profile == Profile::kMany;
  s.source.palette = uses_blank ? s.target.palette : palette;
  // The source's own blank plays no part in drawing from it: source points outside it read
  // as the blank pixel, which is the target's blank index.
  s.source.blank = uint8_t(below(256));
  // A few indices, the one left out or the blank often among them.
  std::vector<uint8_t> used = {profile == Profile::kOneOther ? other : blank};
  while (used.size() < 6) {
    const uint8_t index = uint8_t(below(256));
    if (index != blank || uses_blank) used.push_back(index);
  }
  if (!uses_blank && used[0] == blank) used[0] = other;
  for (uint8_t& index : s.source.indices) index = below(3) == 0 ? used[0] : used[size_t(below(6))];
  return s;
}

// A random draw of every kind, with every side clipped now and then: partial draws, mirrored
// or not, clears, clears and draws, and row spans that overlap, from a source that is now and
// then the target itself or none.
struct Call {
  enum Kind { kDraw, kDrawMirrored, kClear, kClearAndDraw, kRowSpans } kind;
  olc::vi2d pos, sourcepos, size;
  int32_t source_y, pos_y, rows;
  std::vector<olc::PixelGameEngine::RowSpan> spans;
  enum Source { kSource, kItself, kNone } source;
  olc::RowCode code;

  std::string Describe() const {
    std::ostringstream text;
    text << "kind " << kind << ", source " << source << ", pos " << pos.x << "," << pos.y << ", from " << sourcepos.x
         << "," << sourcepos.y << ", size " << size.x << "," << size.y << ", rows " << source_y << ">" << pos_y << " x"
         << rows << ", code " << int(code) << ", spans";
    for (const auto& span : spans)
      text << " " << span.from_x << ">" << span.to_x << " w" << span.width << (span.clear_first ? "c" : "");
    return text.str();
  }
};

Call RandomCall(const olc::IndexSprite& source, const olc::IndexSprite& target, std::mt19937& random) {
  const auto in = [&](int from, int to) { return from + int(random() % unsigned(to - from + 1)); };
  Call c{};
  c.kind = Call::Kind(in(0, 4));
  const int wide = std::max(source.width, target.width), high = std::max(source.height, target.height);
  c.pos = {in(-wide, target.width + 2), in(-high, target.height + 1)};
  c.sourcepos = {in(-wide, source.width + 2), in(-high, source.height + 1)};
  c.size = {in(-2, wide + 12), in(-1, high + 4)};
  c.source_y = in(-3, source.height + 1);
  c.pos_y = in(-3, target.height + 1);
  c.rows = in(-1, high + 4);
  for (int n = in(0, 5); n > 0; --n)
    c.spans.push_back(
        {in(-wide / 2 - 2, source.width + 2), in(-wide / 2 - 2, target.width + 2), in(-2, wide + 4), in(0, 1) == 1});
  const int source_kind = in(0, 9);
  c.source = source_kind == 0 ? Call::kItself : source_kind == 1 ? Call::kNone : Call::kSource;
  c.code = in(0, 1) ? olc::RowCode::kSimd : olc::RowCode::kPortable;
  return c;
}

void DrawIndices(olc::PixelGameEngine& engine, const Call& c, const olc::IndexSprite* sprite) {
  switch (c.kind) {
    case Call::kDraw: engine.DrawPartialIndexSprite(c.pos, sprite, c.sourcepos, c.size); break;
    case Call::kDrawMirrored:
      engine.DrawPartialIndexSprite(c.pos, sprite, c.sourcepos, c.size, olc::Sprite::HORIZ);
      break;
    case Call::kClear: engine.ClearIndexRect(c.pos, c.size); break;
    case Call::kClearAndDraw: engine.ClearAndDrawPartialIndexSprite(c.pos, sprite, c.sourcepos, c.size); break;
    case Call::kRowSpans: engine.DrawIndexRowSpans(sprite, c.source_y, c.pos_y, c.rows, c.spans, c.code); break;
  }
}

void DrawPixels(olc::PixelGameEngine& engine, const Call& c, const olc::Sprite* sprite) {
  switch (c.kind) {
    case Call::kDraw: engine.DrawPartialSprite(c.pos, sprite, c.sourcepos, c.size); break;
    case Call::kDrawMirrored: engine.DrawPartialSprite(c.pos, sprite, c.sourcepos, c.size, olc::Sprite::HORIZ); break;
    case Call::kClear: engine.ClearRect(c.pos, c.size, olc::BLANK); break;
    case Call::kClearAndDraw: engine.ClearAndDrawPartialSprite(c.pos, sprite, c.sourcepos, c.size); break;
    case Call::kRowSpans: engine.DrawRowSpans(sprite, c.source_y, c.pos_y, c.rows, c.spans, c.code); break;
  }
}

// What the tool relies on: drawing indices and widening the target gives the pixels of the
// same RGBA draw on the widened images, and neither kind of draw touches the other's target.
TEST(IndexDrawing, WidenedGivesThePixelsOfTheSameRgbaDraw) {
  std::mt19937 random(24);
  for (Profile profile : {Profile::kOpaque, Profile::kBlankOnly, Profile::kOneOther, Profile::kMany})
    for (olc::Pixel::Mode mode : {olc::Pixel::NORMAL, olc::Pixel::MASK})
      for (int round = 0; round < 150; ++round) {
        Sheets s = MakeSheets(profile, random);
        const olc::Sprite wide_source = s.source.Widened();
        olc::Sprite wide_target = s.target.Widened();
        Canvas engine;
        engine.SetPixelMode(mode);
        engine.SetIndexDrawTarget(&s.target);
        engine.SetDrawTarget(&wide_target);
        for (int step = 0; step < 8; ++step) {
          const Call call = RandomCall(s.source, s.target, random);
          const olc::IndexSprite* index_source = call.source == Call::kSource   ? &s.source
                                                 : call.source == Call::kItself ? &s.target
                                                                                : nullptr;
          const olc::Sprite* pixel_source = call.source == Call::kSource   ? &wide_source
                                            : call.source == Call::kItself ? &wide_target
                                                                           : nullptr;
          std::ostringstream where;
          where << "profile " << int(profile) << ", mode " << mode << ", round " << round << ", step " << step << ": "
                << call.Describe();
          const olc::Sprite pixels_before = wide_target;
          DrawIndices(engine, call, index_source);
          ASSERT_EQ(FirstDifference(wide_target, pixels_before), "") << "RGBA target touched, " << where.str();
          const std::vector<uint8_t> indices_drawn = s.target.indices;
          DrawPixels(engine, call, pixel_source);
          ASSERT_EQ(s.target.indices, indices_drawn) << "index target touched, " << where.str();
          ASSERT_EQ(FirstDifference(s.target.Widened(), wide_target), "") << where.str();
        }
      }
}

// Indices cannot be blended: under the alpha mode the draws store nothing, and what clears
// still clears. Without an index target nothing happens at all.
TEST(IndexDrawing, UnderTheAlphaModeOnlyClears) {
  std::mt19937 random(6);
  Sheets s = MakeSheets(Profile::kMany, random);
  s.source = olc::IndexSprite(9, 7);
  s.target = olc::IndexSprite(12, 10);
  for (size_t i = 0; i < s.target.indices.size(); ++i) s.target.indices[i] = uint8_t(i % 200 + 1);
  s.target.blank = 0;
  Canvas engine;
  engine.SetPixelMode(olc::Pixel::ALPHA);
  engine.SetIndexDrawTarget(&s.target);
  olc::IndexSprite expected = s.target;

  engine.DrawPartialIndexSprite({1, 1}, &s.source, {0, 0}, {9, 7});
  engine.DrawPartialIndexSprite({1, 1}, &s.source, {0, 0}, {9, 7}, olc::Sprite::HORIZ);
  engine.DrawPartialIndexSprite({1, 1}, &s.target, {0, 0}, {9, 7});
  EXPECT_EQ(s.target.indices, expected.indices);

  engine.ClearAndDrawPartialIndexSprite({2, 3}, &s.source, {0, 0}, {4, 2});
  const std::vector<olc::PixelGameEngine::RowSpan> spans = {{0, 8, 2, true}, {0, 0, 5, false}, {0, 11, 3, true}};
  engine.DrawIndexRowSpans(&s.source, 0, 6, 2, spans);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 2; x < 6; ++x) expected.indices[size_t((3 + y) * 12 + x)] = 0;
    for (int32_t x : {8, 9, 11}) expected.indices[size_t((6 + y) * 12 + x)] = 0;
  }
  EXPECT_EQ(s.target.indices, expected.indices);

  engine.SetPixelMode(olc::Pixel::NORMAL);
  engine.SetIndexDrawTarget(nullptr);
  EXPECT_EQ(engine.GetIndexDrawTarget(), nullptr);
  engine.ClearIndexRect({0, 0}, {12, 10});
  engine.ClearAndDrawPartialIndexSprite({0, 0}, &s.source, {0, 0}, {9, 7});
  EXPECT_EQ(s.target.indices, expected.indices);
}

// A row of indices 0 to 10 in turn, each row kernel drawing it one byte into a guarded buffer
// so that a byte written before or after the run shows; under each kind of rule, around the
// vector width and a sheet's.
TEST(IndexRows, VectorAndPortableCodeFollowTheRuleOnEveryLength) {
  struct RuleCase {
    std::vector<uint8_t> left_out;
    olc::IndexRule::Kind kind;
  };
  const RuleCase rules[] = {
      {{}, olc::IndexRule::kAll}, {{3}, olc::IndexRule::kAllButOne}, {{3, 5, 10}, olc::IndexRule::kListed}};
  constexpr size_t kLengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 832};
  constexpr uint8_t kGuard = 200;
  for (const RuleCase& r : rules) {
    std::array<olc::Pixel, 256> palette;
    palette.fill(olc::WHITE);
    for (uint8_t index : r.left_out) palette[index].a = index == 5 ? 254 : 0;
    const olc::IndexRule rule = olc::StoredIndices(palette, olc::Pixel::MASK);
    ASSERT_EQ(rule.kind, r.kind);
    ASSERT_EQ(olc::StoredIndices(palette, olc::Pixel::NORMAL).kind, olc::IndexRule::kAll);
    for (size_t length : kLengths)
      for (size_t phase : {0, 4}) {
        std::vector<uint8_t> from(length), under(length + 2, kGuard);
        for (size_t x = 0; x < length; ++x) {
          from[x] = uint8_t((x + phase) % 11);
          under[x + 1] = uint8_t(100 + x % 50);
        }
        for (uint8_t blank : {uint8_t(3), uint8_t(7)}) {
          std::vector<uint8_t> drawn = under, onto_blank = under, mirrored = under;
          for (size_t x = 0; x < length; ++x) {
            if (rule.stored[from[x]]) drawn[x + 1] = from[x];
            onto_blank[x + 1] = rule.stored[from[x]] ? from[x] : blank;
            if (rule.stored[from[length - 1 - x]]) mirrored[x + 1] = from[length - 1 - x];
          }
          for (olc::RowCode code : {olc::RowCode::kSimd, olc::RowCode::kPortable}) {
            std::ostringstream where;
            where << "rule " << r.kind << ", length " << length << ", phase " << phase << ", code " << int(code);
            std::vector<uint8_t> row = under;
            olc::DrawIndices(row.data() + 1, from.data(), length, rule, code);
            EXPECT_EQ(row, drawn) << "draw, " << where.str();
            row = under;
            olc::DrawIndicesOntoBlank(row.data() + 1, from.data(), length, rule, blank, code);
            EXPECT_EQ(row, onto_blank) << "onto blank " << int(blank) << ", " << where.str();
            row = under;
            olc::DrawIndicesMirrored(row.data() + 1, from.data(), length, rule, code);
            EXPECT_EQ(row, mirrored) << "mirrored, " << where.str();
          }
        }
      }
  }
}

}  // namespace
