// How long the software renderer takes for a full board: an opaque backdrop over the whole view,
// 80 turning pieces of about 100 pixels and a dozen interface elements in a 540 x 960 offscreen window, and how long the first frame
// takes from a cold start (SDL, window, fonts, first draw).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"

namespace {

using Clock = std::chrono::steady_clock;

// A soft-edged disc with a darker rim, as a piece's body looks.
std::shared_ptr<engine::Texture> Disc(int size, engine::Color c) {
  auto t = std::make_shared<engine::Texture>();
  t->width = t->height = size;
  t->pixels.resize(static_cast<size_t>(size) * static_cast<size_t>(size));
  float r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      float a = std::clamp(r - d, 0.0f, 1.0f);
      float shade = d > r - 6 ? 0.7f : 1.0f;
      auto b = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
      t->pixels[static_cast<size_t>(y * size + x)] = b(c.r * shade) | b(c.g * shade) << 8 | b(c.b * shade) << 16 | b(a) << 24;
    }
  return t;
}

struct Board {
  engine::Engine eng;
  std::unique_ptr<engine::SdlBackend> sdl;
  std::vector<std::unique_ptr<engine::Sprite>> sprites;
  std::vector<engine::Transform*> pieces;
  engine::Text* score = nullptr;
  int frame = 0;

  bool Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    engine::SdlOptions options;
    if (const char* f = std::getenv("ZUMBLY_BENCH_NEAREST")) options.linearFiltering = f[0] != '1';
    if (const char* n = std::getenv("ZUMBLY_BENCH_THREADS")) options.paintThreads = std::atoi(n);
    sdl = engine::SdlBackend::Create(eng, options, &why);
    if (!sdl) std::fprintf(stderr, "render_bench: %s\n", why.c_str());
    return sdl != nullptr;
  }

  const engine::Sprite* Keep(std::shared_ptr<engine::Texture> t, float ppu) {
    auto s = std::make_unique<engine::Sprite>();
    s->rect = {0, 0, static_cast<float>(t->width), static_cast<float>(t->height)};
    s->texture = std::move(t);
    s->pixelsPerUnit = ppu;
    sprites.push_back(std::move(s));
    return sprites.back().get();
  }

  void Build() {
    engine::Random::InitState(7);
    auto* camObj = engine::GameObject::Create("Main Camera");
    camObj->transform()->SetLocalPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->isMain = true;
    cam->orthographicSize = 5;

    // The board's backdrop: an opaque picture over the whole view, as the game draws first. Left
    // out with ZUMBLY_BENCH_BACKGROUND=0, for numbers comparable with runs before it was drawn.
    const char* bg = std::getenv("ZUMBLY_BENCH_BACKGROUND");
    if (!bg || bg[0] != '0') {
      auto t = std::make_shared<engine::Texture>();
      t->width = 270, t->height = 480;  // drawn at twice its size, as the art library's backdrop is
      for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x)
          t->pixels.push_back(0xFF000000u | static_cast<uint32_t>(200 + y / 12) << 16 | static_cast<uint32_t>(180 + x / 6) << 8 | 160u);
      auto* g = engine::GameObject::Create("background");
      auto* r = g->AddComponent<engine::SpriteRenderer>();
      r->sprite = Keep(std::move(t), 48);
      r->sortingOrder = -100;
    }

    std::vector<const engine::Sprite*> kinds;
    for (int k = 0; k < 8; ++k)
      kinds.push_back(Keep(Disc(64 + k * 12, {0.3f + 0.08f * k, 0.9f - 0.1f * k, 0.4f, 1}), 100));
    for (int i = 0; i < 80; ++i) {
      auto* g = engine::GameObject::Create("piece");
      g->transform()->SetLocalPosition({engine::Random::Range(-2.4f, 2.4f), engine::Random::Range(-4.0f, 3.0f), 0});
      g->transform()->SetLocalEulerAngles({0, 0, engine::Random::Range(0.0f, 360.0f)});
      auto* r = g->AddComponent<engine::SpriteRenderer>();
      r->sprite = kinds[static_cast<size_t>(i) % kinds.size()];
      r->sortingOrder = i % 3;
      if (i % 10 == 0) {  // a few pieces flashing, as merges and the deadline make them
        engine::MaterialPropertyBlock b;
        b.additionalColor = {0.5f, 0.2f, 0.2f, 1};
        r->SetPropertyBlock(b);
      }
      pieces.push_back(g->transform());
    }

    auto* canvasObj = engine::GameObject::Create("Canvas");
    canvasObj->AddComponent<engine::Canvas>();
    canvasObj->AddComponent<engine::RectTransform>();
    const engine::Sprite* panel = Keep(Disc(128, {1, 1, 1, 1}), 100);
    auto widget = [&](engine::Vector2 pos, engine::Vector2 size) {
      auto* g = engine::GameObject::Create("widget", canvasObj->transform());
      auto* rt = g->AddComponent<engine::RectTransform>();
      rt->anchoredPosition = pos;
      rt->sizeDelta = size;
      return g;
    };
    widget({0, 880}, {1080, 160})->AddComponent<engine::Image>()->color = {0.1f, 0.1f, 0.2f, 0.8f};
    for (int i = 0; i < 4; ++i) {
      auto* img = widget({-390.0f + i * 260.0f, -860}, {140, 140})->AddComponent<engine::Image>();
      img->sprite = panel;
      img->preserveAspect = true;
    }
    auto* next = widget({420, 700}, {160, 160})->AddComponent<engine::Image>();
    next->sprite = kinds[3];
    auto* bar = widget({0, 600}, {800, 30})->AddComponent<engine::Image>();
    bar->color = {1, 0.8f, 0.2f, 1};
    bar->fillAmount = 0.6f;
    const char* labels[] = {"BEST 48210", "NEXT", "1234", "Shop"};
    for (int i = 0; i < 4; ++i) {
      auto* t = widget({-300.0f + i * 200.0f, 800}, {300, 80})->AddComponent<engine::Text>();
      t->fontSize = 40;
      t->SetText(labels[i]);
    }
    score = widget({0, 700}, {600, 120})->AddComponent<engine::Text>();
    score->fontSize = 72;
    score->SetText("0");
  }

  // What changes on a board frame to frame: the pieces turn and fall a little, the score grows
  // now and then.
  void Step() {
    ++frame;
    for (size_t i = 0; i < pieces.size(); ++i) {
      engine::Transform* t = pieces[i];
      t->SetLocalEulerAngles({0, 0, t->localEulerAngles().z + 1.5f + static_cast<float>(i % 5)});
    }
    if (frame % 30 == 0) score->SetText(std::to_string(frame * 7));
    eng.Frame(1.0f / 60.0f);
  }
};

Board* g_board = nullptr;

void BM_BoardFrame(benchmark::State& state) {
  for (auto _ : state) g_board->Step();
  state.SetLabel("backdrop, 80 pieces + 12 interface elements, 540x960 software");
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(true, false);
  // Cold start first, before anything else has touched SDL or the fonts.
  auto t0 = Clock::now();
  Board board;
  if (!board.Open()) return 1;
  board.Build();
  board.eng.Frame(1.0f / 60.0f);
  double firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  g_board = &board;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Fewer timed frames under a profiler: ZUMBLY_BENCH_FRAMES=20 valgrind --tool=callgrind ...
  int frames = 600;
  if (const char* n = std::getenv("ZUMBLY_BENCH_FRAMES")) frames = std::max(1, std::atoi(n));
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    auto a = Clock::now();
    board.Step();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  auto median = ms.begin() + frames / 2;
  std::nth_element(ms.begin(), median, ms.end());
  std::printf("frame ms at 80 pieces, software renderer 540x960: %.2f\n", *median);
  std::printf("ms to first frame: %.1f\n", firstFrameMs);
  if (const char* shot = std::getenv("ZUMBLY_BENCH_SCREENSHOT")) board.sdl->SaveScreenshot(shot);
  return 0;
}
