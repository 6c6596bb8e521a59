#include "pass/frame_data.h"

#include <algorithm>

#include "base/json_text.h"
#include "files/link_walk.h"
#include "pass/row_plan.h"
#include "pass/text_fit.h"

namespace {

// A frame row of the output that may hold an animation.
struct Line {
  std::string name;
  int32_t top;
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

std::vector<Line> AnimationLines(int32_t height, const RunOptions& options) {
  const int32_t blocks = WholeBlocks(height);
  std::vector<Line> lines;
  for (int32_t b = 0; b < blocks; ++b)
    for (int32_t k = 0; k < 4; ++k)
      lines.push_back({NameAt(options, size_t(b), b, "block") + "_" + DirectionName(options.outputOrder[size_t(k)]),
                       (4 * b + k) * frameHeight});
  if (!options.keepTail) return lines;
  int32_t t = 0;
  for (int64_t top = int64_t(blocks) * 4 * frameHeight; top + frameHeight <= height; top += frameHeight, ++t)
    lines.push_back({NameAt(options, size_t(blocks) + size_t(t), t, "tail"), int32_t(top)});
  return lines;
}

// `last_visible(y, end)`: the x of the rightmost pixel of row y left of `end` that is not
// wholly transparent, or -1. Each row is searched from the right, so that a row's frames cost
// only the pixels right of its last visible one.
template <class LastVisible>
SheetFrames FindFrames(int32_t width, int32_t height, const RunOptions& options, LastVisible last_visible) {
  SheetFrames result;
  const int32_t cells = width / frameWidth;
  result.partialCell = width % frameWidth != 0;
  for (const Line& line : AnimationLines(height, options)) {
    int32_t last = -1;
    for (int32_t y = line.top; y < line.top + frameHeight; ++y) last = std::max(last, last_visible(y, cells * frameWidth));
    if (last < 0) continue;
    Animation animation{line.name, {}};
    for (int32_t c = 0; c <= last / frameWidth; ++c)
      animation.frames.push_back({c * frameWidth, line.top, frameWidth, frameHeight});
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
  return FindFrames(output.width, output.height, options, [&](int32_t y, int32_t end) {
    const olc::Pixel* row = pixels + size_t(y) * width;
    int32_t x = end - 1;
    while (x >= 0 && row[x].a == 0) --x;
    return x;
  });
}

SheetFrames FramesOfSheet(const olc::Sprite& sheet, const RunOptions& options) {
  // Which output pixels the drawing leaves visible, following the plan as the engine draws
  // it: under the mask rule a fully opaque pixel is stored and any other leaves the one
  // below; with --copy-alpha every pixel is stored as it is.
  const size_t width = size_t(sheet.width);
  std::vector<bool> visible(width * size_t(sheet.height));
  for (const RowCopy& copy : PlanRowCopies(sheet.height, options.keepTail))
    for (int32_t r = 0; r < copy.rows; ++r)
      for (size_t x = 0; x < width; ++x) {
        const uint8_t alpha = sheet.pColData[size_t(copy.from + r) * width + x].a;
        const size_t at = size_t(copy.to + r) * width + x;
        if (options.copyAlpha) visible[at] = alpha != 0;
        else if (alpha == 255) visible[at] = true;
      }
  return FindFrames(sheet.width, sheet.height, options, [&](int32_t y, int32_t end) {
    int32_t x = end - 1;
    while (x >= 0 && !visible[size_t(y) * width + size_t(x)]) --x;
    return x;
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
