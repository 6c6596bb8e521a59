/*
 * Gathers the frame data of a run in two stages. Add files each sheet's size and lines under its
 * index and puts its frames into the one table kept for that size. AnimationsOf and Warnings then
 * read those maps, so call them after the last Add: a later sheet of the same size can still
 * change the shared table.
 */
#include "pass/frame_tables.h"

#include <algorithm>

#include "base/text_fit.h"
#include "files/quoted_name.h"
#include "report/pass_messages.h"

void FrameTables::Add(size_t sheet, olc::vi2d size, const SheetFrames& frames, std::vector<PlannedLine> lines) {
  sizeOf_[sheet] = {size.x, size.y};
  linesOf_[sheet] = std::move(lines);
  // The first sheet of a size creates its empty table here.
  ShareFrames(tables_[{size.x, size.y}], frames);
}

std::vector<size_t> FrameTables::Sheets() const {
  std::vector<size_t> sheets;
  for (const auto& [sheet, size] : sizeOf_) sheets.push_back(sheet);
  return sheets;
}

std::vector<Animation> FrameTables::AnimationsOf(size_t sheet) const {
  // A sheet that was never added makes at() throw std::out_of_range.
  const Size size = sizeOf_.at(sheet);
  return ::AnimationsOf({size.first, size.second}, tables_.at(size), options_, &linesOf_.at(sheet));
}

std::vector<std::string> FrameTables::Warnings(const std::vector<std::string>& sheet_files, bool partial_said) const {
  size_t partial = 0, unnamed = 0, cut = 0;
  size_t firstPartial = 0, firstUnnamed = 0, firstCut = 0;
  size_t places = 0;
  int32_t cells = 0;
  // An empty list has no largest element to dereference; 0 then keeps every sheet from counting as
  // cut.
  const int32_t mostFrames = options_.blockFrameCounts.empty() ? 0
                                                               : *std::max_element(options_.blockFrameCounts.begin(),
                                                                                   options_.blockFrameCounts.end());
  for (const auto& [sheet, size] : sizeOf_) {
    const olc::vi2d pixels{size.first, size.second};
    // The counter rises only for sheets that match, and only the first match finds it at 0 and is
    // remembered by name.
    if (tables_.at(size).partialCell && partial++ == 0) firstPartial = sheet;
    const size_t named = NamePlaces(pixels, options_);
    // --only-blocks names what it writes itself: a name it leaves out is no loss.
    if (options_.layout.blocks.empty() && named < options_.blockNames.size() && unnamed++ == 0) {
      firstUnnamed = sheet;
      places = named;
    }
    const int32_t length = CellsPerLine(pixels, options_.geometry);
    // With frame counts 4 and 6, a sheet with 5 cells a line is cut, as 5 < 6.
    if (length < mostFrames && cut++ == 0) {
      firstCut = sheet;
      cells = length;
    }
  }
  std::vector<std::string> lines;
  if (partial_said && partial > 0)
    lines.push_back(PartialFrameWarning(sheet_files[firstPartial], partial, options_.geometry));
  if (unnamed > 0) {
    std::string names;
    // Lists the names past the first such sheet's places: with 2 places and 4 names, the third and
    // fourth.
    for (size_t k = places; k < options_.blockNames.size(); ++k)
      names += (k > places ? ", " : "") + QuotedName(options_.blockNames[k]);
    lines.push_back(
        FitColumns("tessarow: warning: " + QuotedName(sheet_files[firstUnnamed]) + " has room for " +
                   Plural(places, "name", "names") + " (its blocks and the rows kept below them), " +
                   "fewer than --blocks gives: " + names + " name nothing in its --data" +
                   (unnamed > 1 ? " (nor in " + Plural(unnamed - 1, "other sheet", "other sheets") + ")" : "")));
  }
  if (cut > 0)
    lines.push_back(
        FitColumns("tessarow: warning: " + QuotedName(sheet_files[firstCut]) + " has " +
                   Plural(uint64_t(cells), "frame", "frames") + " a line, fewer than --blocks gives " +
                   std::to_string(mostFrames) + "; its --data has no more" +
                   (cut > 1 ? " (nor that of " + Plural(cut - 1, "other sheet", "other sheets") + ")" : "")));
  return lines;
}
