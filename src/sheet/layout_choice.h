// What --only-blocks, --frames and --mirror ask of every output: which blocks it holds and in
// what order, which frames each of its rows holds, and which directions are drawn as the
// mirror image of another.
#ifndef TESSAROW_LAYOUT_CHOICE_H
#define TESSAROW_LAYOUT_CHOICE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One entry of --only-blocks: a block by its number, a line kept below the last block by its
// number (tail1, ...), or a --blocks name, which stands for a block or a tail depending on
// how many blocks the sheet has.
struct BlockPick {
  enum class Kind { kBlock, kTail, kName } kind;
  int32_t number;    // from 1; for a name, its place in the --blocks list, from 0
  std::string text;  // as given, for messages
};

struct LayoutChoice {
  // Empty: every whole block, in order, and with --keep-tail the lines below them.
  std::vector<BlockPick> blocks;
  // The input's frame columns (with --columns frame rows) that each output line holds, in
  // order, from 0; empty: every one, as it is.
  std::vector<int32_t> frames;
  // By direction index (N, E, S, W): the direction whose line it is drawn from, flipped left
  // to right within each frame; -1 for its own line.
  std::array<int8_t, 4> mirrorOf{-1, -1, -1, -1};

  bool Any() const { return !blocks.empty() || !frames.empty() || mirrorOf != std::array<int8_t, 4>{-1, -1, -1, -1}; }
};

#endif  // TESSAROW_LAYOUT_CHOICE_H
