// Sheets like the LPC character sheets users bring: 832 x 1344, 64 x 64 frames in 21 rows
// (five blocks of N, W, S, E plus a hurt row), rows of different frame counts, stored as
// 4-bit palette PNGs whose palette has partly transparent entries for hair edges and a
// shadow under the figure.
#ifndef TESSAROW_BENCH_LPC_SHEETS_H
#define TESSAROW_BENCH_LPC_SHEETS_H

#include <cstddef>
#include <filesystem>

// Writes DIR/sheet-NN.png, `sheets` of them, the same bytes on every run (the first ones the
// same whatever the count); false, with a message on standard error, when one cannot be
// written. `turned`: each sheet mirrored about its diagonal (1344 x 832, the blocks four
// frame columns side by side), for --columns on the same pixels.
bool WriteLpcCorpus(const std::filesystem::path& dir, size_t sheets, bool turned);

// The LPC-like corpus of the speed table, and the collection of the scaling table: as many
// sheets as a whole art collection has.
constexpr size_t kLpcSheets = 32;
constexpr size_t kCollectionSheets = 2000;

#endif  // TESSAROW_BENCH_LPC_SHEETS_H
