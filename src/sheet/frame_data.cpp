#include "sheet/frame_data.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/json_text.h"
#include "files/link_walk.h"
#include "sheet/block_plan.h"
#include "sheet/drawn_pixels.h"
#include "base/text_fit.h"

namespace {

// A frame line of the output (a frame row, or with --columns a frame column) that may hold
// an animation.
struct Line {
  std::string name;
  int32_t start;  // its first pixel line
};

std::string DirectionName(char letter) {
  switch (letter) {
    case 'N': return "north";
    case 'E': return "east";
    case 'S': return "south";
    default: return "west";
  }
}

// The name of the `n`th (from 0) block or tail row: the --blocks name in its place, else
// `fallback` and its number from 1.
std::string NameAt(const RunOptions& options, size_t place, int32_t n, const char* fallback) {
  return place < options.blockNames.size() ? options.blockNames[place] : fallback + std::to_string(n + 1);
}

std::vector<Line> AnimationLines(olc::vi2d size, const RunOptions& options) {
  const BlockAxis axis = options.geometry.axis;
  const int32_t blocks = WholeBlocks(size, options.geometry), thickness = FrameThickness(options.geometry);
  std::vector<Line> lines;
  for (int32_t b = 0; b < blocks; ++b)
    for (int32_t k = 0; k < 4; ++k)
      lines.push_back({NameAt(options, size_t(b), b, "block") + "_" + DirectionName(options.outputOrder[size_t(k)]),
                       (4 * b + k) * thickness});
  if (!options.keepTail) return lines;
  int32_t t = 0;
  for (int64_t start = int64_t(blocks) * 4 * thickness; start + thickness <= LinesOf(size, axis);
       start += thickness, ++t)
    lines.push_back({NameAt(options, size_t(blocks) + size_t(t), t, "tail"), int32_t(start)});
  return lines;
}

// `any_visible(corner)` tells whether the frame-size cell with its top left at `corner` holds
// a visible pixel. A line's cells are tried from the far end, so that it costs only the cells
// after its last visible one.
template <class AnyVisible>
SheetFrames FindFrames(olc::vi2d size, const RunOptions& options, AnyVisible any_visible) {
  const BlockAxis axis = options.geometry.axis;
  const int32_t length = FrameLength(options.geometry), lineLength = LineLengthOf(size, axis);
  SheetFrames result;
  const int32_t cells = lineLength / length;
  result.partialCell = lineLength % length != 0;
  for (const Line& line : AnimationLines(size, options)) {
    int32_t last = cells - 1;
    while (last >= 0 && !any_visible(PixelOnLine(axis, line.start, last * length))) --last;
    if (last < 0) continue;
    Animation animation{line.name, {}};
    for (int32_t c = 0; c <= last; ++c) {
      const olc::vi2d corner = PixelOnLine(axis, line.start, c * length);
      animation.frames.push_back({corner.x, corner.y, options.geometry.frameWidth, options.geometry.frameHeight});
    }
    result.animations.push_back(std::move(animation));
  }
  return result;
}

std::string Size(int32_t w, int32_t h) {
  return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

std::string FrameEntry(const std::string& key, const FrameRect& f) {
  return JsonString(key) + ": {\"frame\": {\"x\": " + std::to_string(f.x) + ", \"y\": " + std::to_string(f.y) +
         ", \"w\": " + std::to_string(f.w) + ", \"h\": " + std::to_string(f.h) +
         "}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": " +
         std::to_string(f.w) + ", \"h\": " + std::to_string(f.h) + "}, \"sourceSize\": " + Size(f.w, f.h) +
         ", \"duration\": 100}";
}

// `entries` one to a line between `open` and `close`, indented for `depth` levels of nesting.
std::string Block(const std::string& open, const std::vector<std::string>& entries, const std::string& close,
                  int depth) {
  const std::string inner(size_t(2 * (depth + 1)), ' ');
  std::string text = open;
  for (size_t i = 0; i < entries.size(); ++i) {
    text += i ? ",\n" : "\n";
    text += inner;
    text += entries[i];
  }
  if (!entries.empty()) text.append("\n").append(size_t(2 * depth), ' ');
  return text + close;
}

}  // namespace

SheetFrames FramesOfOutput(const olc::Sprite& output, const RunOptions& options) {
  const olc::Pixel* pixels = output.pColData.data();
  const size_t width = size_t(output.width);
  const int32_t frameWidth = options.geometry.frameWidth, frameHeight = options.geometry.frameHeight;
  return FindFrames({output.width, output.height}, options, [&](olc::vi2d corner) {
    // The pixels of each row of the cell are or-ed together as words, without a branch per
    // pixel: the compiler does several in one instruction. The alpha of the result is
    // non-zero when any pixel's is.
    for (int32_t y = corner.y; y < corner.y + frameHeight; ++y) {
      const olc::Pixel* row = pixels + size_t(y) * width + size_t(corner.x);
      uint32_t any = 0;
      for (int32_t x = 0; x < frameWidth; ++x) {
        uint32_t word;
        std::memcpy(&word, row + x, sizeof word);
        any |= word;
      }
      if (std::bit_cast<olc::Pixel>(any).a != 0) return true;
    }
    return false;
  });
}

SheetFrames FramesOfSheet(const olc::Sprite& sheet, const RunOptions& options) {
  const DrawnPixels drawn(sheet, options.geometry, options.copyAlpha, options.keepTail);
  const int32_t frameWidth = options.geometry.frameWidth, frameHeight = options.geometry.frameHeight;
  return FindFrames({sheet.width, sheet.height}, options, [&](olc::vi2d corner) {
    for (int32_t y = corner.y; y < corner.y + frameHeight; ++y)
      for (int32_t x = corner.x; x < corner.x + frameWidth; ++x)
        if (drawn.At(x, y).a != 0) return true;
    return false;
  });
}

std::string FrameDataJson(const SheetFrames& frames, const std::string& image_name, int32_t width,
                          int32_t height) {
  std::vector<std::string> entries, animations, tags;
  for (const Animation& animation : frames.animations) {
    std::vector<std::string> keys;
    const size_t from = entries.size();
    for (size_t k = 0; k < animation.frames.size(); ++k) {
      keys.push_back(JsonString(animation.name + "_" + std::to_string(k)));
      entries.push_back(FrameEntry(animation.name + "_" + std::to_string(k), animation.frames[k]));
    }
    std::string list = JsonString(animation.name) + ": [";
    for (size_t k = 0; k < keys.size(); ++k) list += (k ? ", " : "") + keys[k];
    animations.push_back(list + "]");
    tags.push_back("{\"name\": " + JsonString(animation.name) + ", \"from\": " + std::to_string(from) +
                   ", \"to\": " + std::to_string(entries.size() - 1) + ", \"direction\": \"forward\"}");
  }
  const std::vector<std::string> meta = {
      "\"app\": \"tessarow\"",
      "\"version\": " + JsonString(TESSAROW_VERSION),
      "\"image\": " + JsonString(image_name),
      "\"format\": \"RGBA8888\"",
      "\"size\": " + Size(width, height),
      "\"scale\": \"1\"",
      Block("\"frameTags\": [", tags, "]", 2),
  };
  return Block("{", {Block("\"frames\": {", entries, "}", 1), Block("\"animations\": {", animations, "}", 1),
                     Block("\"meta\": {", meta, "}", 1)},
               "}", 0) +
         "\n";
}

std::string FrameDataPath(const std::string& output) {
  const std::string name = LastNamePart(output);
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot == 0 || name.substr(dot) == ".json") return output + ".json";
  return output.substr(0, output.size() - (name.size() - dot)) + ".json";
}

std::string FrameDataSummary(const SheetFrames& frames) {
  uint64_t count = 0;
  for (const Animation& animation : frames.animations) count += animation.frames.size();
  return Plural(frames.animations.size(), "animation", "animations") + ", " + Plural(count, "frame", "frames");
}
