// How long the reorder itself takes on one sheet, with the codec left out, under mask mode:
// Example::ReorderSheet on a canvas kept from the sheet before, as the pass's workers hand it
// to the engine thread; the same with a fresh canvas made for every sheet; and the partial
// draws alone, without the clearing. And the reorder of the same pixels turned on their
// side with --columns, frame columns as wide as the rows were high.
//
//   draw_benchmark FILE FRAME_HEIGHT [--benchmark_... flags]
//
// The rows are drawn in SWNE order, as the driver's runs do.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

void DrawRowsOnly(benchmark::State& state, Example* app, const olc::Sprite* sheet) {
  olc::Sprite canvas(sheet->width, sheet->height);
  app->SetDrawTarget(&canvas);
  int32_t blocks = sheet->height / frameHeight / 4;
  for (auto _ : state) {
    for (int32_t b = 0; b < blocks; ++b)
      for (int32_t c = 0; c < 4; ++c) {
        int32_t source = c * frameHeight + b * frameHeight * 4;
        app->DrawPartialSprite({0, rowOffsets[c] * frameHeight + source}, sheet, {0, source},
                               {sheet->width, frameHeight});
      }
    benchmark::DoNotOptimize(canvas.GetData());
  }
  app->SetDrawTarget(nullptr);
  state.SetItemsProcessed(state.iterations() * int64_t(sheet->width) * sheet->height);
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
  benchmark::RegisterBenchmark(("draw_rows/" + size).c_str(), DrawRowsOnly, &app, &sheet)
      ->Unit(benchmark::kMillisecond);
  const olc::Sprite turned = Transposed(sheet);
  benchmark::RegisterBenchmark(
      ("reorder_columns/" + std::to_string(turned.width) + "x" + std::to_string(turned.height)).c_str(), ReorderColumns,
      &app, &turned)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
