// How long the reorder itself takes on one sheet, with the codec left out, under mask mode:
// Example::ReorderSheet on a canvas kept from the sheet before, as the pass's workers hand it
// to the engine thread; the same with a fresh canvas made for every sheet; and the reorder of
// the same pixels turned on their side with --columns, frame columns as wide as the rows were
// high. And the partial draws of the rows alone, under the mask and the normal mode, onto
// lines drawn before or cleared as they are drawn: of the RGBA sheet, and of the same pixels
// as palette indices when it has at most 256 colours (draw_rows/index/: every colour that is
// not opaque the blank index, as --compact arranges; draw_rows/index_listed/: each colour an
// index of its own).
//
//   draw_benchmark FILE FRAME_HEIGHT [--benchmark_... flags]
//
// The rows are drawn in SWNE order, as the driver's runs do.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cli/option_values.h"
#include "pass/example.h"
#include "sheet/run_config.h"

namespace {

void Reorder(benchmark::State& state, Example* app, const olc::Sprite* sheet) {
  olc::Sprite canvas(sheet->width, sheet->height);
  for (auto _ : state) {
    app->ReorderSheet(*sheet, &canvas, RunGeometry(BlockAxis::kRows), false);
    benchmark::DoNotOptimize(canvas.GetData());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(sheet->width) * sheet->height);
}

void ReorderColumns(benchmark::State& state, Example* app, const olc::Sprite* sheet) {
  olc::Sprite canvas(sheet->width, sheet->height);
  for (auto _ : state) {
    app->ReorderSheet(*sheet, &canvas, RunGeometry(BlockAxis::kColumns), false);
    benchmark::DoNotOptimize(canvas.GetData());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(sheet->width) * sheet->height);
}

// `sheet` mirrored about its diagonal: its rows become columns.
olc::Sprite Transposed(const olc::Sprite& sheet) {
  olc::Sprite out(sheet.height, sheet.width);
  for (int32_t y = 0; y < sheet.height; ++y)
    for (int32_t x = 0; x < sheet.width; ++x) out.SetPixel(y, x, sheet.GetPixel(x, y));
  return out;
}

void ReorderOnFreshCanvas(benchmark::State& state, Example* app, const olc::Sprite* sheet) {
  for (auto _ : state) {
    olc::Sprite canvas(sheet->width, sheet->height);
    app->ReorderSheet(*sheet, &canvas, RunGeometry(BlockAxis::kRows), false);
    benchmark::DoNotOptimize(canvas.GetData());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(sheet->width) * sheet->height);
}

// The row draws alone, every row of each block a whole-width partial draw to its slot: onto
// the lines drawn before, or with `clear` onto lines cleared as they are drawn, as the first
// copy to a line is. Of the RGBA sheet, or of `index_sheet`, the same pixels as indices.
struct RowDraws {
  const olc::IndexSprite* index_sheet;  // null: the RGBA sheet
  olc::Pixel::Mode mode;
  bool clear;
};

void DrawRows(benchmark::State& state, Example* app, const olc::Sprite* sheet, RowDraws how) {
  olc::Sprite canvas(sheet->width, sheet->height);
  olc::IndexSprite index_canvas(sheet->width, sheet->height);
  if (how.index_sheet) {
    index_canvas.palette = how.index_sheet->palette;
    index_canvas.blank = how.index_sheet->blank;
  }
  app->SetDrawTarget(&canvas);
  app->SetIndexDrawTarget(&index_canvas);
  app->SetPixelMode(how.mode);
  const int32_t blocks = sheet->height / frameHeight / 4;
  for (auto _ : state) {
    for (int32_t b = 0; b < blocks; ++b)
      for (int32_t c = 0; c < 4; ++c) {
        const int32_t source = c * frameHeight + b * frameHeight * 4;
        const olc::vi2d to{0, rowOffsets[c] * frameHeight + source}, from{0, source}, size{sheet->width, frameHeight};
        if (!how.index_sheet && how.clear) app->ClearAndDrawPartialSprite(to, sheet, from, size);
        else if (!how.index_sheet) app->DrawPartialSprite(to, sheet, from, size);
        else if (how.clear) app->ClearAndDrawPartialIndexSprite(to, how.index_sheet, from, size);
        else app->DrawPartialIndexSprite(to, how.index_sheet, from, size);
      }
    benchmark::DoNotOptimize(canvas.GetData());
    benchmark::DoNotOptimize(index_canvas.GetData());
  }
  app->SetDrawTarget(nullptr);
  app->SetIndexDrawTarget(nullptr);
  app->SetPixelMode(olc::Pixel::MASK);
  state.SetItemsProcessed(state.iterations() * int64_t(sheet->width) * sheet->height);
}

// `sheet` as indices, index 0 blank, or false when it has too many colours. With
// `one_left_out` every colour that is not opaque becomes the blank and the palette's unused
// entries are opaque, as the compact pass arranges, so that the mask leaves exactly one
// index out; else each colour keeps an index of its own and the unused entries stay blank,
// so that the mask leaves many out.
bool AsIndices(const olc::Sprite& sheet, bool one_left_out, olc::IndexSprite* out) {
  *out = olc::IndexSprite(sheet.width, sheet.height);
  out->blank = 0;
  std::map<uint32_t, uint8_t> indices{{olc::BLANK.word(), 0}};
  for (size_t i = 0; i < sheet.pColData.size(); ++i) {
    const olc::Pixel p = one_left_out && sheet.pColData[i].a != 255 ? olc::BLANK : sheet.pColData[i];
    auto [at, added] = indices.try_emplace(p.word(), uint8_t(indices.size()));
    if (added && indices.size() > 256) return false;
    out->palette[at->second] = p;
    out->indices[i] = at->second;
  }
  if (one_left_out) std::fill(out->palette.begin() + ptrdiff_t(indices.size()), out->palette.end(), olc::BLACK);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw_benchmark FILE FRAME_HEIGHT [--benchmark_... flags]\n");
    return 2;
  }
  std::string err;
  if (!ReadDirections("SWNE", "NESW", &err) || !ReadFrameSize(std::string(argv[2]) + "x" + argv[2], &err)) {
    std::fprintf(stderr, "draw_benchmark: %s\n", err.c_str());
    return 2;
  }
  Example app;  // installs the image loader
  app.SetPixelMode(olc::Pixel::MASK);
  olc::Sprite sheet;
  if (sheet.LoadFromFile(argv[1]) != olc::OK) {
    std::fprintf(stderr, "draw_benchmark: cannot read '%s'\n", argv[1]);
    return 1;
  }
  std::string size = std::to_string(sheet.width) + "x" + std::to_string(sheet.height);
  benchmark::RegisterBenchmark(("reorder/" + size).c_str(), Reorder, &app, &sheet)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("reorder_fresh_canvas/" + size).c_str(), ReorderOnFreshCanvas, &app, &sheet)
      ->Unit(benchmark::kMillisecond);
  olc::IndexSprite one_left_out, as_decoded;
  const bool indexed = AsIndices(sheet, true, &one_left_out) && AsIndices(sheet, false, &as_decoded);
  if (!indexed) std::fprintf(stderr, "draw_benchmark: more than 256 colours, so no index draws\n");
  struct Sheet {
    const char* name;
    const olc::IndexSprite* index_sheet;
  };
  std::vector<Sheet> row_sheets = {{"rgba", nullptr}};
  if (indexed) row_sheets.insert(row_sheets.end(), {{"index", &one_left_out}, {"index_listed", &as_decoded}});
  for (const Sheet& row_sheet : row_sheets)
    for (olc::Pixel::Mode mode : {olc::Pixel::MASK, olc::Pixel::NORMAL})
      for (bool clear : {false, true}) {
        // Every index is stored in normal mode: the palette makes no difference.
        if (row_sheet.index_sheet == &as_decoded && mode == olc::Pixel::NORMAL) continue;
        const std::string name = std::string("draw_rows/") + row_sheet.name +
                                 (mode == olc::Pixel::MASK ? "/mask" : "/normal") +
                                 (clear ? "/clear_and_draw/" : "/draw/") + size;
        benchmark::RegisterBenchmark(name.c_str(), DrawRows, &app, &sheet, RowDraws{row_sheet.index_sheet, mode, clear})
            ->Unit(benchmark::kMillisecond);
      }
  const olc::Sprite turned = Transposed(sheet);
  benchmark::RegisterBenchmark(
      ("reorder_columns/" + std::to_string(turned.width) + "x" + std::to_string(turned.height)).c_str(), ReorderColumns,
      &app, &turned)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
