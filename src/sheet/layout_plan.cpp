/*
 * Turns the layout options into a list of rectangle copies and an output size, without touching a
 * pixel. Plan walks the blocks or the picks and moves an output line forward, CopyBlock finds the
 * input lines for each direction, and CopyLine splits them into frames. Positions stay a pixel
 * line and a distance along it until they are stored, so rows and columns share the code. Plan
 * moves its result out, so a Planner serves one call.
 */
#include "sheet/layout_plan.h"

#include <algorithm>

#include "sheet/block_plan.h"

namespace {

constexpr const char* kDirections = "NESW";
// The widest and highest output drawn; far beyond any sheet, and every pixel line number fits.
constexpr int64_t kMaxSide = 1 << 20;

// Callers use the result as an array index, so the letter must be one of the four; another would
// give -1.
int DirectionIndex(char letter) { return int(std::string_view(kDirections).find(letter)); }

std::string DirectionName(int direction) {
  static const char* const names[] = {"north", "east", "south", "west"};
  return names[direction];
}

// The input slots of a block whose lines land in each output slot, in slot order.
std::array<std::vector<int32_t>, 4> SlotSources(const SheetGeometry& geometry) {
  std::array<std::vector<int32_t>, 4> sources;
  // An offset is relative to the input slot: +2 on slot 0 lands in slot 2. Every sum must stay
  // within 0 to 3. Two inputs may share a slot, and the later is then drawn over the earlier.
  for (int32_t c = 0; c < 4; ++c) sources[size_t(c + geometry.rowOffsets[size_t(c)])].push_back(c);
  return sources;
}

class Planner {
 public:
  Planner(olc::vi2d sheet, const RunOptions& options)
      : options_(options),
        axis_(options.geometry.axis),
        thickness_(FrameThickness(options.geometry)),
        length_(FrameLength(options.geometry)),
        sheetLength_(LineLengthOf(sheet, axis_)),
        sheetLines_(LinesOf(sheet, axis_)),
        blocks_(WholeBlocks(sheet, options.geometry)) {}

  // The frame line at `from` (a pixel line of the sheet) to the output's pixel line `to`,
  // `lines` thick, frame by frame as --frames chooses.
  void CopyLine(int32_t from, int32_t to, int32_t lines, bool flip) {
    const LayoutChoice& layout = options_.layout;
    if (layout.frames.empty() && !flip) {
      Add(from, 0, to, 0, lines, sheetLength_, false);
      return;
    }
    // Rounded up so that a partial last frame counts: 200 pixels of 64-pixel frames make 4 cells,
    // the last copied 8 pixels long. A flipped line is also split, since mirroring it whole would
    // reverse the order of its frames.
    const size_t cells = layout.frames.empty() ? size_t((sheetLength_ + length_ - 1) / length_) : layout.frames.size();
    for (size_t k = 0; k < cells; ++k) {
      const int64_t cell = layout.frames.empty() ? int64_t(k) : layout.frames[k];
      const int64_t along = cell * length_;
      // A frame beyond the sheet stays blank; one the sheet ends inside is copied as far as it goes.
      if (along >= sheetLength_) continue;
      const int32_t length = int32_t(std::min<int64_t>(length_, sheetLength_ - along));
      Add(from, int32_t(along), to, int32_t(k) * length_, lines, length, flip);
    }
  }

  // Block b (from 0) to the output's frame lines from pixel line `to`, mirrored as --mirror says.
  void CopyBlock(int32_t b, int32_t to) {
    const std::array<std::vector<int32_t>, 4> sources = SlotSources(options_.geometry);
    const std::string& order = options_.outputOrder;
    for (int32_t k = 0; k < 4; ++k) {
      const int mirrored = options_.layout.mirrorOf[size_t(DirectionIndex(order[size_t(k)]))];
      // With order "NESW" and west mirrored from east, k = 3 reads the inputs of slot 1 and flips
      // them. The source's own mirrorOf is not followed, so mirrors do not chain.
      const int32_t slot = mirrored < 0 ? k : int32_t(order.find(kDirections[mirrored]));
      for (int32_t c : sources[size_t(slot)])
        CopyLine((4 * b + c) * thickness_, to + k * thickness_, thickness_, mirrored >= 0);
    }
  }

  std::optional<LayoutPlan> Plan(std::string* err) {
    const LayoutChoice& layout = options_.layout;
    int64_t lines = 0;
    if (layout.blocks.empty()) {
      for (int32_t b = 0; b < blocks_; ++b) CopyBlock(b, 4 * b * thickness_);
      const int32_t tail = 4 * blocks_ * thickness_;
      // Takes all that is left, even less than a full frame line, and never flips it.
      if (options_.keepTail && tail < sheetLines_) CopyLine(tail, tail, sheetLines_ - tail, false);
      lines = sheetLines_;
    }
    for (const BlockPick& pick : layout.blocks) {
      // A name stands for a block, or past the sheet's blocks for a tail.
      const bool block =
          pick.kind == BlockPick::Kind::kBlock || (pick.kind == BlockPick::Kind::kName && pick.number < blocks_);
      // Names count from 0 and the other picks from 1. On a sheet of 3 blocks, name 4 becomes 4 -
      // 3 = 1, the second line below the blocks.
      const int32_t number =
          pick.kind == BlockPick::Kind::kName ? pick.number - (block ? 0 : blocks_) : pick.number - 1;
      // Stops before the narrowing of lines below could overflow on a long list; the size check
      // after the loop then reports it.
      if (lines > kMaxSide) break;
      if (block) {
        if (number >= blocks_) {
          *err = "has no block " + pick.text + ", only " + std::to_string(blocks_);
          return std::nullopt;
        }
        // Names follow the block's number in the sheet, not its place in the output: block 3
        // picked first is still "block3_north" by default.
        for (int32_t k = 0; k < 4; ++k)
          plan_.lines.push_back(
              {BlockName(number) + "_" + DirectionName(DirectionIndex(options_.outputOrder[size_t(k)])),
               int32_t(lines) + k * thickness_, size_t(number)});
        CopyBlock(number, int32_t(lines));
        lines += 4 * thickness_;
        continue;
      }
      const int64_t from = (int64_t(4) * blocks_ + number) * thickness_;
      // A picked tail must be a whole frame line. With 64-pixel lines, 4 blocks and 1100 pixel
      // lines, the first ends at 1088 and fits; the second would end at 1152 and is refused.
      if (from + thickness_ > sheetLines_) {
        const int64_t tails = (sheetLines_ - int64_t(4) * blocks_ * thickness_) / thickness_;
        const std::string lines = tails == 0   ? "nothing"
                                  : tails == 1 ? "only 1 frame line"
                                               : "only " + std::to_string(tails) + " frame lines";
        *err = std::string("has no ") + (pick.kind == BlockPick::Kind::kName ? "tail " : "") + pick.text + ": " +
               lines + " below its blocks";
        return std::nullopt;
      }
      plan_.lines.push_back({TailName(number), int32_t(lines), size_t(blocks_) + size_t(number)});
      CopyLine(int32_t(from), int32_t(lines), thickness_, false);
      lines += thickness_;
    }
    // Chosen frames set the length even past the sheet's end, where they stay blank.
    const int64_t along = layout.frames.empty() ? sheetLength_ : int64_t(layout.frames.size()) * length_;
    if (lines > kMaxSide || along > kMaxSide) {
      *err = "would make an output over " + std::to_string(kMaxSide) + " pixels across";
      return std::nullopt;
    }
    plan_.size = PixelOnLine(axis_, int32_t(lines), int32_t(along));
    return std::move(plan_);
  }

 private:
  void Add(int32_t from_line, int32_t from_along, int32_t to_line, int32_t to_along, int32_t lines, int32_t length,
           bool flip) {
    // The size goes through the same conversion as the positions, so thickness and length become
    // width and height to suit the axis.
    plan_.copies.push_back({PixelOnLine(axis_, from_line, from_along), PixelOnLine(axis_, to_line, to_along),
                            PixelOnLine(axis_, lines, length), flip});
  }

  std::string BlockName(int32_t b) const {
    return size_t(b) < options_.blockNames.size() ? options_.blockNames[size_t(b)] : "block" + std::to_string(b + 1);
  }
  std::string TailName(int32_t t) const {
    // Tails take the names left over after the blocks: with 2 blocks and 3 names, the first tail
    // gets the third.
    const size_t place = size_t(blocks_) + size_t(t);
    return place < options_.blockNames.size() ? options_.blockNames[place] : "tail" + std::to_string(t + 1);
  }

  const RunOptions& options_;
  // Declared before the sheet's lengths because their initialisers read it, and members are
  // initialised in declaration order.
  const BlockAxis axis_;
  const int32_t thickness_, length_, sheetLength_, sheetLines_, blocks_;
  LayoutPlan plan_;
};

}  // namespace

std::optional<LayoutPlan> PlanLayout(olc::vi2d sheet, const RunOptions& options, std::string* err) {
  return Planner(sheet, options).Plan(err);
}
