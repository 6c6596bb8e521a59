/*
 * Holds the process-wide run settings and copies the frame ones into a SheetGeometry.
 */
#include "sheet/run_config.h"

std::array<int32_t, 4> rowOffsets{};
int32_t frameWidth = 0;
int32_t frameHeight = 0;
std::vector<std::string> sheetFiles;

SheetGeometry RunGeometry(BlockAxis axis) { return {rowOffsets, frameWidth, frameHeight, axis}; }
