/*
 * Finds how many frames the animation lines of an output hold and writes them out as JSON frame
 * data. AnimationLines lists the lines, FindFrames counts the cells of each, and AnimationsOf
 * turns the counts into named rectangles for FrameDataJson. Counts are matched to lines by
 * position alone, so both steps need the same size, options and planned lines. The counting has
 * three sources, a drawn RGBA image, a palette image, or a sheet not drawn yet, which differ just
 * in how they test a cell for visible pixels.
 */
#include "sheet/frame_data.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>

#include "base/json_text.h"
#include "base/text_fit.h"
#include "files/data_file_check.h"
#include "files/link_walk.h"
#include "sheet/block_plan.h"
#include "sheet/drawn_pixels.h"

namespace {

// A frame line of the output (a frame row, or with --columns a frame column) that may hold
// an animation.
using Line = PlannedLine;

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
  // `place` runs on across blocks and tail rows, whereas `n` starts again at the tail: after two
  // blocks, the first tail row has place 2 but falls back to "tail1".
  return place < options.blockNames.size() ? options.blockNames[place] : fallback + std::to_string(n + 1);
}

}  // namespace

// Lines come in a fixed order, blocks first and then the tail, and the frame counts rely on it. A
// planned list replaces the computed one unless it is empty.
std::vector<PlannedLine> AnimationLines(olc::vi2d size, const RunOptions& options,
                                        const std::vector<PlannedLine>* planned) {
  if (planned && !planned->empty()) return *planned;
  const BlockAxis axis = options.geometry.axis;
  const int32_t blocks = WholeBlocks(size, options.geometry), thickness = FrameThickness(options.geometry);
  std::vector<Line> lines;
  // With a thickness of 32, slot 2 of block 1 starts at (4 + 2) * 32 = 192. The direction comes
  // from the output order, as these are lines after the reorder. The four lines of a block share
  // one place, and so one name and one --blocks count.
  for (int32_t b = 0; b < blocks; ++b)
    for (int32_t k = 0; k < 4; ++k)
      lines.push_back({NameAt(options, size_t(b), b, "block") + "_" + DirectionName(options.outputOrder[size_t(k)]),
                       (4 * b + k) * thickness, size_t(b)});
  if (!options.keepTail) return lines;
  int32_t t = 0;
  // Just whole frame lines are taken: of 300 lines with a thickness of 32, the one at 256 fits,
  // while 288 + 32 passes the end. The sum is 64 bits wide so that it cannot overflow near the
  // largest sizes.
  for (int64_t start = int64_t(blocks) * 4 * thickness; start + thickness <= LinesOf(size, axis);
       start += thickness, ++t)
    lines.push_back(
        {NameAt(options, size_t(blocks) + size_t(t), t, "tail"), int32_t(start), size_t(blocks) + size_t(t)});
  return lines;
}

namespace {

// `any_visible(corner)` tells whether the frame-size cell with its top left at `corner` holds
// a visible pixel. A line's cells are tried from the far end, so that it costs only the cells
// after its last visible one.
template <class AnyVisible>
SheetFrames FindFrames(olc::vi2d size, const RunOptions& options, const std::vector<Line>* planned,
                       AnyVisible any_visible) {
  const BlockAxis axis = options.geometry.axis;
  const int32_t length = FrameLength(options.geometry);
  SheetFrames result;
  // Notes that the line length leaves a remainder after its last whole cell; that remainder is not
  // searched for frames.
  result.partialCell = LineLengthOf(size, axis) % length != 0;
  for (const Line& line : AnimationLines(size, options, planned)) {
    int32_t last = CellsPerLine(size, options.geometry) - 1;
    while (last >= 0 && !any_visible(PixelOnLine(axis, line.start, last * length))) --last;
    // Empty cells before the last visible one count as frames: visible cells 0, 1 and 4 give 5. A
    // line with nothing visible ends at -1 and gives 0, and it still gets an entry so that
    // positions stay in step with the lines.
    result.counts.push_back(last + 1);
  }
  return result;
}

// One member of a JSON object or array a line, between `open` and `close`.
std::string Lines(const std::string& open, const std::vector<std::string>& entries, const std::string& close) {
  // Without entries the brackets close on the same line, and the separators go before each entry
  // but the first, so no trailing comma can arise.
  std::string text = open;
  for (size_t i = 0; i < entries.size(); ++i) text.append(i ? ",\n" : "\n").append(entries[i]);
  return text + (entries.empty() ? "" : "\n") + close;
}

std::string Size(int32_t w, int32_t h) { return "{\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) + "}"; }

// Cells are exported whole, so the source size equals the frame and its offset is zero. `key` must
// match the number that the animation lists use for this frame.
std::string FrameEntry(size_t key, const FrameRect& f, int32_t frame_ms) {
  std::string entry = "\"";
  entry.append(std::to_string(key)).append("\":{\"frame\":{\"x\":").append(std::to_string(f.x));
  entry.append(",\"y\":").append(std::to_string(f.y)).append(",\"w\":").append(std::to_string(f.w));
  entry.append(",\"h\":").append(std::to_string(f.h));
  entry.append("},\"rotated\":false,\"trimmed\":false,\"spriteSourceSize\":{\"x\":0,\"y\":0,\"w\":");
  entry.append(std::to_string(f.w)).append(",\"h\":").append(std::to_string(f.h)).append("},\"sourceSize\":");
  entry.append(Size(f.w, f.h)).append(",\"duration\":").append(std::to_string(frame_ms)).append("}");
  return entry;
}

}  // namespace

SheetFrames FramesOfOutput(const olc::Sprite& output, const RunOptions& options,
                           const std::vector<PlannedLine>* planned) {
  const olc::Pixel* pixels = output.pColData.data();
  const size_t width = size_t(output.width);
  const int32_t frameWidth = options.geometry.frameWidth, frameHeight = options.geometry.frameHeight;
  // The lambda reads the pixels directly without bounds checks; it relies on FindFrames passing
  // cells that lie wholly inside the image.
  return FindFrames({output.width, output.height}, options, planned, [&](olc::vi2d corner) {
    // The pixels of each row of the cell are or-ed together as words, without a branch per
    // pixel: the compiler does several in one instruction. The alpha of the result is
    // non-zero when any pixel's is.
    for (int32_t y = corner.y; y < corner.y + frameHeight; ++y) {
      const olc::Pixel* row = pixels + size_t(y) * width + size_t(corner.x);
      uint32_t any = 0;
      for (int32_t x = 0; x < frameWidth; ++x) {
        uint32_t word;
        // The copy reads the pixel as a word without breaking aliasing rules, and the cast back
        // below finds the alpha without assuming which byte holds it.
        std::memcpy(&word, row + x, sizeof word);
        any |= word;
      }
      if (std::bit_cast<olc::Pixel>(any).a != 0) return true;
    }
    return false;
  });
}

SheetFrames FramesOfOutput(const olc::IndexSprite& output, const RunOptions& options,
                           const std::vector<PlannedLine>* planned) {
  // Visibility is worked out once per palette entry. With 256 entries, any 8-bit index is in
  // range.
  std::array<bool, 256> visible;
  for (size_t i = 0; i < 256; ++i) visible[i] = output.palette[i].a != 0;
  const size_t width = size_t(output.width);
  const int32_t frameWidth = options.geometry.frameWidth, frameHeight = options.geometry.frameHeight;
  return FindFrames({output.width, output.height}, options, planned, [&](olc::vi2d corner) {
    for (int32_t y = corner.y; y < corner.y + frameHeight; ++y) {
      const uint8_t* row = output.indices.data() + size_t(y) * width + size_t(corner.x);
      bool any = false;
      for (int32_t x = 0; x < frameWidth; ++x) any |= visible[row[x]];
      if (any) return true;
    }
    return false;
  });
}

// Returns the first name that repeats in line order. Names become keys of the JSON "animations"
// object, where a repeated one would be ambiguous.
std::optional<std::string> SharedAnimationName(olc::vi2d size, const RunOptions& options,
                                               const std::vector<PlannedLine>* planned) {
  std::set<std::string> names;
  for (const Line& line : AnimationLines(size, options, planned))
    if (!names.insert(line.name).second) return line.name;
  return std::nullopt;
}

SheetFrames FramesOfSheet(const olc::Sprite& sheet, const RunOptions& options, const LayoutPlan* layout) {
  const DrawnPixels drawn = layout ? DrawnPixels(sheet, *layout, options.geometry.axis, options.copyAlpha)
                                   : DrawnPixels(sheet, options.geometry, options.copyAlpha, options.keepTail);
  // A layout may give the output another size than the sheet, so the cells are laid out over the
  // layout's size.
  const olc::vi2d size = layout ? layout->size : olc::vi2d{sheet.width, sheet.height};
  const int32_t frameWidth = options.geometry.frameWidth, frameHeight = options.geometry.frameHeight;
  return FindFrames(size, options, layout ? &layout->lines : nullptr, [&](olc::vi2d corner) {
    for (int32_t y = corner.y; y < corner.y + frameHeight; ++y)
      for (int32_t x = corner.x; x < corner.x + frameWidth; ++x)
        if (drawn.At(x, y).a != 0) return true;
    return false;
  });
}

// Merges by position, keeping the larger count: {4, 1} with {2, 3, 1} becomes {4, 3, 1}. The table
// grows as needed and does not shrink, so the order in which sheets are merged makes no
// difference.
void ShareFrames(SheetFrames& table, const SheetFrames& frames) {
  if (table.counts.size() < frames.counts.size()) table.counts.resize(frames.counts.size());
  for (size_t k = 0; k < frames.counts.size(); ++k) table.counts[k] = std::max(table.counts[k], frames.counts[k]);
  table.partialCell = table.partialCell || frames.partialCell;
}

std::vector<Animation> AnimationsOf(olc::vi2d size, const SheetFrames& table, const RunOptions& options,
                                    const std::vector<PlannedLine>* planned) {
  const std::vector<Line> lines = AnimationLines(size, options, planned);
  const int32_t cells = CellsPerLine(size, options.geometry), length = FrameLength(options.geometry);
  std::vector<Animation> animations;
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const size_t place = line.place;
    // A table may have fewer entries than this size has lines; those beyond it count as empty.
    int32_t count = k < table.counts.size() ? table.counts[k] : 0;
    // A positive count given for the block overrides what was found, for all lines of that place,
    // even empty ones. It is capped at the cells there are, so 12 on a line of 8 gives 8 and no
    // rectangle leaves the image.
    if (place < options.blockFrameCounts.size() && options.blockFrameCounts[place] > 0)
      count = std::min(options.blockFrameCounts[place], cells);
    // Dropping lines without frames also keeps FrameDataJson's requirement that an animation has
    // at least one.
    if (count == 0) continue;
    Animation animation{line.name, {}};
    for (int32_t c = 0; c < count; ++c) {
      const olc::vi2d corner = PixelOnLine(options.geometry.axis, line.start, c * length);
      animation.frames.push_back({corner.x, corner.y, options.geometry.frameWidth, options.geometry.frameHeight});
    }
    animations.push_back(std::move(animation));
  }
  return animations;
}

// Counts the places that AnimationLines hands out when no lines are planned, and has to change
// along with it. For 300 lines with a thickness of 32 and the tail kept, that is 2 blocks and (300
// - 256) / 32 = 1 tail row, so 3.
size_t NamePlaces(olc::vi2d size, const RunOptions& options) {
  const BlockAxis axis = options.geometry.axis;
  const int32_t blocks = WholeBlocks(size, options.geometry);
  const int32_t kept = options.keepTail ? (LinesOf(size, axis) - blocks * 4 * FrameThickness(options.geometry)) /
                                              FrameThickness(options.geometry)
                                        : 0;
  return size_t(blocks) + size_t(kept);
}

int32_t CellsPerLine(olc::vi2d size, const SheetGeometry& geometry) {
  return LineLengthOf(size, geometry.axis) / FrameLength(geometry);
}

// Frames are numbered in one run across the animations, so that "frames", "animations" and
// "frameTags" refer to the same keys. The three lists are filled side by side and joined at the
// end. An animation must have at least one frame, or its tag would end before it starts.
std::string FrameDataJson(const std::vector<Animation>& animations, const std::string& image_name, int32_t width,
                          int32_t height, int32_t frame_ms) {
  std::vector<std::string> frames, lists, tags;
  for (const Animation& animation : animations) {
    // The number of this animation's first frame; it also tells below whether a comma is needed.
    const size_t from = frames.size();
    std::string list = JsonString(animation.name) + ":[";
    for (const FrameRect& frame : animation.frames) {
      list.append(frames.size() > from ? ",\"" : "\"").append(std::to_string(frames.size())).append("\"");
      // The key is read before the entry is added, so it equals the number just put in the list.
      frames.push_back(FrameEntry(frames.size(), frame, frame_ms));
    }
    lists.push_back(list + "]");
    // "to" is inclusive: animations of 3 and 2 frames get the ranges 0 to 2 and 3 to 4.
    tags.push_back("{\"name\":" + JsonString(animation.name) + ",\"from\":" + std::to_string(from) +
                   ",\"to\":" + std::to_string(frames.size() - 1) + ",\"direction\":\"forward\"}");
  }
  // The mark goes in as it is, so it must already be a complete JSON member, while the names pass
  // through JsonString for quoting.
  const std::string meta = "\"meta\":{" + std::string(kDataFileMark) + ",\"version\":" + JsonString(TESSAROW_VERSION) +
                           ",\"image\":" + JsonString(image_name) +
                           ",\"format\":\"RGBA8888\",\"size\":" + Size(width, height) + ",\"scale\":\"1\"," +
                           Lines("\"frameTags\":[", tags, "]") + "}";
  std::string json = "{";
  json.append(Lines("\"frames\":{", frames, "}")).append(",\n").append(Lines("\"animations\":{", lists, "}"));
  return json.append(",\n").append(meta).append("}\n");
}

std::string FrameDataPath(const std::string& output) {
  const std::string name = LastNamePart(output);
  // The dot is looked for in the last part of the path, so one in a folder name is not taken for
  // an extension. An output already ending in ".json" gets a second one, which keeps the data from
  // landing on the output itself.
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot == 0 || name.substr(dot) == ".json") return output + ".json";
  // For "out/hero.png" the last part has 8 characters and its dot is at 4, so 4 characters are cut
  // and the result is "out/hero.json".
  return output.substr(0, output.size() - (name.size() - dot)) + ".json";
}

std::string FrameDataSummary(const std::vector<Animation>& animations) {
  uint64_t count = 0;
  for (const Animation& animation : animations) count += animation.frames.size();
  return Plural(animations.size(), "animation", "animations") + ", " + Plural(count, "frame", "frames");
}
