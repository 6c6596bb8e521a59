// Draws the sample sheet shipped in examples/: a little walking figure, four frames per row,
// two blocks whose rows run north, west, south, east (the order many art packs use).
//
//   make_sample_sheet OUTPUT.png
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/sheet_save.h"
#include "files/file_replace.h"
#include "olc/sprite.h"

namespace {

constexpr int kFrame = 32;
constexpr int kFrames = 4;
constexpr const char* kRowOrder = "NWSE";

olc::Pixel DirectionColour(char direction) {
  switch (direction) {
    case 'N': return {70, 110, 220};
    case 'E': return {60, 170, 80};
    case 'S': return {210, 70, 60};
    default: return {220, 180, 50};
  }
}

void FillRect(olc::Sprite& s, int x0, int y0, int w, int h, olc::Pixel p) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) s.SetPixel(x, y, p);
}

// One frame: body in the direction's colour, eyes showing which way it faces, legs by step.
void DrawFrame(olc::Sprite& s, int left, int top, char direction, int step, int block) {
  olc::Pixel body = DirectionColour(direction);
  olc::Pixel dark(body.r / 2, body.g / 2, body.b / 2);
  olc::Pixel eye(250, 250, 250);
  FillRect(s, left + 10, top + 4, 12, 10, body);                      // head
  FillRect(s, left + 9, top + 14, 14, 10, block == 0 ? body : dark);  // torso, darker in block 2
  int swing = (step % 2 == 0) ? 0 : (step == 1 ? 2 : -2);
  FillRect(s, left + 11 + swing, top + 24, 4, 6, dark);  // legs
  FillRect(s, left + 17 - swing, top + 24, 4, 6, dark);
  switch (direction) {
    case 'N': break;  // seen from behind: no eyes
    case 'S':
      FillRect(s, left + 12, top + 7, 2, 2, eye);
      FillRect(s, left + 18, top + 7, 2, 2, eye);
      break;
    case 'E': FillRect(s, left + 18, top + 7, 2, 2, eye); break;
    case 'W': FillRect(s, left + 12, top + 7, 2, 2, eye); break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_sheet OUTPUT.png\n");
    return 2;
  }
  olc::Sprite sheet(kFrame * kFrames, kFrame * 8);
  for (olc::Pixel& p : sheet.pColData) p = olc::BLANK;
  for (int row = 0; row < 8; ++row)
    for (int step = 0; step < kFrames; ++step)
      DrawFrame(sheet, step * kFrame, row * kFrame, kRowOrder[row % 4], step, row / 4);
  if (std::optional<Failure> failure = SaveSheet(sheet, argv[1])) {
    std::fprintf(stderr, "make_sample_sheet: cannot write '%s': %s\n", argv[1], failure->reason.c_str());
    return 1;
  }
  return 0;
}
