// How much memory a played game holds at its peak, under SDL's offscreen driver: a 60-drop bot game
// of the desktop scene with every frame drawn (whatever art, fonts and sounds the game makes as it
// goes, the board, its HUD, effects and labels), then a full board of 80 pieces with their faces
// drawn every frame under labels in every script the game speaks (so the Arabic, Indic and CJK
// fonts are opened too). Nothing is made ahead for the benchmark: what the game makes lazily
// counts when the game makes it. The resident set after each stage is printed as well, to show
// which one grows it.
//
//   memory_bench            prints `peak memory of a played game, MB: X`
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/art.h"
#include "content/desktop_game.h"
#include "content/sounds.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"

namespace {

// Kilobytes from a "Name:   123 kB" line of /proc/self/status; 0 when the line is missing.
double StatusMB(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(name) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
  return 0;
}

double PeakMB() {
  double hwm = StatusMB("VmHWM");
  if (hwm > 0) return hwm;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void Stage(const char* what) { std::printf("  after %-44s resident %6.1f MB, peak %6.1f MB\n", what, StatusMB("VmRSS"), PeakMB()); }

// 80 pieces of every kind, bodies and faces, turning, drawn every frame under labels in many
// scripts; the score label changes every frame, so the label cache turns over as in play.
bool FullBoard(int frames) {
  engine::Engine eng;
  std::string why;
  engine::SdlOptions so;
  so.offscreen = true;
  so.resizable = false;
  auto sdl = engine::SdlBackend::Create(eng, so, &why);
  if (!sdl) {
    std::fprintf(stderr, "memory_bench: %s\n", why.c_str());
    return false;
  }
  const zumbly::SpriteLibrary& lib = zumbly::SpriteLibrary::Shared();
  engine::Random::InitState(3);
  auto* camObj = engine::GameObject::Create("Main Camera");
  camObj->transform()->SetLocalPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->isMain = true;
  cam->orthographicSize = 5;
  engine::GameObject::Create("Background")->AddComponent<engine::SpriteRenderer>()->sprite = lib.Get("board/background");

  std::vector<engine::Transform*> pieces;
  for (int i = 0; i < 80; ++i) {
    int kind = i % 11;
    const engine::Sprite* body = lib.Piece(0, kind, zumbly::PiecePart::Body);
    if (!body) body = lib.Piece(0, i % 5, zumbly::PiecePart::Body);
    if (!body) continue;
    auto* g = engine::GameObject::Create("piece");
    g->transform()->SetLocalPosition({engine::Random::Range(-2.4f, 2.4f), engine::Random::Range(-4.0f, 3.0f), 0});
    g->transform()->SetLocalScale({0.5f, 0.5f, 1});
    auto* r = g->AddComponent<engine::SpriteRenderer>();
    r->sprite = body;
    r->sortingOrder = 1;
    if (const engine::Sprite* face = lib.Piece(0, kind, zumbly::PiecePart::FaceOpen)) {
      auto* f = engine::GameObject::Create("face", g->transform());
      auto* fr = f->AddComponent<engine::SpriteRenderer>();
      fr->sprite = face;
      fr->sortingOrder = 2;
    }
    pieces.push_back(g->transform());
  }

  auto* canvasObj = engine::GameObject::Create("Canvas");
  canvasObj->AddComponent<engine::Canvas>();
  canvasObj->AddComponent<engine::RectTransform>();
  auto label = [&](engine::Vector2 pos, const char* text) {
    auto* g = engine::GameObject::Create("label", canvasObj->transform());
    auto* rt = g->AddComponent<engine::RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = {900, 90};
    auto* t = g->AddComponent<engine::Text>();
    t->fontSize = 50;
    t->SetText(text);
    return t;
  };
  const char* scripts[] = {"Best score", "أفضل نتيجة", "सर्वश्रेष्ठ", "ベストスコア", "最高分",
                           "최고 점수", "שיא", "Лучший счёт", "คะแนนสูงสุด"};
  for (int i = 0; i < 9; ++i) label({0, 860.0f - i * 95.0f}, scripts[i]);
  engine::Text* score = label({0, -860}, "0");

  for (int f = 0; f < frames; ++f) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      engine::Transform* t = pieces[i];
      t->SetLocalEulerAngles({0, 0, t->localEulerAngles().z + 1.5f + static_cast<float>(i % 5)});
    }
    score->SetText(std::to_string(f * 7));
    eng.Frame(1.0f / 60.0f);
  }
  return true;
}

}  // namespace

int main() {
  engine::Log::SetEcho(false, false);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::printf("memory of a played game (offscreen, 540x960):\n");
  Stage("start");

  zumbly::ScreenshotOptions game;
  game.drops = 60;
  game.drawEveryFrame = true;
  std::string why;
  if (!zumbly::RunScreenshot(game, &why)) {
    std::fprintf(stderr, "memory_bench: no game played: %s\n", why.c_str());
    return 1;
  }
  Stage("a 60-drop bot game, every frame drawn");
  if (!FullBoard(600)) return 1;
  Stage("600 frames of 80 pieces and 10 labels");
  std::printf("peak memory of a played game, MB: %.1f\n", PeakMB());
  return 0;
}
