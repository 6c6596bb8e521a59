/*
 * Turns one output into strips, one for each animation line: StripsOf names them and works out
 * their rectangles, and CutStrip copies a rectangle's pixels out of the canvas.
 */
#include "sheet/strip_split.h"

#include <algorithm>

#include "files/link_walk.h"
#include "sheet/frame_data.h"

namespace {

// The output's name without its extension ("out/hero.png" -> "out/hero"); a leading dot
// starts a hidden name, not an extension.
std::string Stem(const std::string& output) {
  const std::string name = LastNamePart(output);
  // The search stays in the last name part, so a dot in a folder's name is not taken for an
  // extension: "out.d/hero" is kept whole.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return output;
  return output.substr(0, output.size() - (name.size() - dot));
}

}  // namespace

std::vector<Strip> StripsOf(const std::string& output, olc::vi2d size, const RunOptions& options,
                            const std::vector<PlannedLine>& lines) {
  const std::vector<PlannedLine> named = lines.empty() ? AnimationLines(size, options) : lines;
  const int32_t thickness = FrameThickness(options.geometry);
  std::vector<Strip> strips;
  for (const PlannedLine& line : named)
    strips.push_back({Stem(output) + "_" + line.name + ".png", line.name, line.place,
                      LinesRect(size, options.geometry.axis, line.start, thickness)});
  return strips;
}

olc::Sprite CutStrip(const olc::Sprite& canvas, const PixelRect& rect) {
  olc::Sprite strip(rect.size.x, rect.size.y);
  for (int32_t y = 0; y < rect.size.y; ++y) {
    // Steps by the canvas's width, not the strip's; nothing is clipped, so `rect` must lie inside
    // the canvas.
    const olc::Pixel* from = canvas.GetData() + size_t(rect.pos.y + y) * size_t(canvas.width) + size_t(rect.pos.x);
    std::copy(from, from + rect.size.x, strip.GetData() + size_t(y) * size_t(rect.size.x));
  }
  return strip;
}
