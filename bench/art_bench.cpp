// What drawing the art costs: every sprite at once (as a session that shows them all pays, over
// its course: each picture is drawn when it is first needed), one skin set, and the board's and
// the interface's pictures (what a first board frame draws).
#include <benchmark/benchmark.h>

#include "content/art.h"
#include "content/art_canvas.h"

static void BM_DrawAllSprites(benchmark::State& state) {
  for (auto _ : state) {
    zumbly::SpriteLibrary library;
    benchmark::DoNotOptimize(library.Names().size());
  }
}
BENCHMARK(BM_DrawAllSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

// One skin set on one thread: where the time goes.
static void BM_DrawSkinSet(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zumbly::art::DrawSkinSet(static_cast<int>(state.range(0))).size());
}
BENCHMARK(BM_DrawSkinSet)->DenseRange(0, zumbly::kArtSkinCount - 1)->Unit(benchmark::kMillisecond);

static void BM_DrawBoardArt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zumbly::art::DrawBoardArt().size());
}
BENCHMARK(BM_DrawBoardArt)->Unit(benchmark::kMillisecond);

static void BM_DrawInterfaceArt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zumbly::art::DrawInterfaceArt().size());
}
BENCHMARK(BM_DrawInterfaceArt)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
