// The settings popup's new rows as drawn under SDL's offscreen driver: every row inside the panel
// and the window from tall to wide windows, and a colour-vision choice repainting the pieces on
// the board, the next piece and the ring of evolution at once, and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "content/art.h"
#include "content/desktop_game.h"
#include "data/accessibility.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "ui/popup_settings.h"
#include "ui/popups.h"

using namespace zumbly;

namespace {

ScreenshotOptions Settings(int width, int height, const std::string& name) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 2;
  o.open = "PopupSettings";
  o.width = width;
  o.height = height;
  if (const char* dir = std::getenv("ZUMBLY_PICTURES")) o.path = std::string(dir) + "/Settings" + name + ".png";
  o.drops = 15;
  return o;
}

bool Inside(const engine::Rect& outer, const engine::Rect& r, float slack = 1.0f) {
  return r.x >= outer.x - slack && r.y >= outer.y - slack && r.x + r.width <= outer.x + outer.width + slack &&
         r.y + r.height <= outer.y + outer.height + slack;
}
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Share of the pixels in `r` (screen pixels, y up) that differ between two frames (RGBA, rows
// top first) by more than a trace in some channel.
float Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height, engine::Rect r) {
  int changed = 0, all = 0;
  for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(height, static_cast<int>(r.y + r.height)); ++y)
    for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(width, static_cast<int>(r.x + r.width)); ++x) {
      const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      ++all;
      for (int c = 0; c < 3; ++c)
        if (std::abs(a[i + c] - b[i + c]) > 24) {
          ++changed;
          break;
        }
    }
  return all ? static_cast<float>(changed) / static_cast<float>(all) : 0.0f;
}

}  // namespace

TEST(SettingsPicture, EveryRowFitsThePanelFromTallToWideWindows) {
  struct Shape {
    int w, h;
    const char* name;
  };
  for (Shape shape : {Shape{400, 960, "1x2.4"}, Shape{540, 960, "9x16"}, Shape{1280, 960, "4x3"}}) {
    SCOPED_TRACE(shape.name);
    std::string why;
    bool ran = RunScreenshot(Settings(shape.w, shape.h, shape.name), &why, [&](engine::SdlBackend&, const DesktopScene& scene) {
      PopupSettings* p = scene.popups.settings;
      ASSERT_TRUE(p->IsOpen());
      const engine::Rect window{0, 0, static_cast<float>(shape.w), static_cast<float>(shape.h)};
      const engine::Rect panel = p->closeButton->transform()->parent()->gameObject()->GetComponent<engine::RectTransform>()->ScreenRect();
      EXPECT_TRUE(Inside(window, panel));
      std::vector<engine::RectTransform*> parts(p->mirrored.begin(), p->mirrored.end());
      for (engine::Button* b : {p->playButton, p->retryButton, p->saveAndQuitButton, p->shareButton})
        parts.push_back(b->GetComponent<engine::RectTransform>());
      for (engine::RectTransform* rt : parts) {
        if (!rt->gameObject()->activeInHierarchy()) continue;  // the closed lists
        SCOPED_TRACE(rt->gameObject()->name());
        EXPECT_TRUE(Inside(panel, rt->ScreenRect()));
      }
      // Seven rows, one under the other: no two labels share a place.
      ASSERT_EQ(p->alignedStart.size(), 7u);
      for (size_t i = 0; i < p->alignedStart.size(); ++i)
        for (size_t j = i + 1; j < p->alignedStart.size(); ++j)
          EXPECT_FALSE(Overlap(p->alignedStart[i]->rectTransform()->ScreenRect(), p->alignedStart[j]->rectTransform()->ScreenRect()))
              << p->alignedStart[i]->text << " / " << p->alignedStart[j]->text;
      // The buttons stay under the last row.
      const engine::Rect last = p->alignedStart.back()->rectTransform()->ScreenRect();
      EXPECT_LT(p->playButton->GetComponent<engine::RectTransform>()->ScreenRect().y + 
                p->playButton->GetComponent<engine::RectTransform>()->ScreenRect().height, last.y);
    });
    ASSERT_TRUE(ran) << why;
  }
}

TEST(SettingsPicture, AColourVisionChoiceRepaintsTheBoardTheNextPieceAndTheRingAtOnce) {
  std::string why;
  bool ran = RunScreenshot(Settings(540, 960, "Palette"), &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    PopupSettings* p = scene.popups.settings;
    engine::Engine& engine = *engine::Engine::Current();
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60);
    };
    GameManager* gm = scene.board.controller;
    gm->Pause();  // the board stands still between the two pictures
    p->closeButton->Press();
    frames(30);
    ASSERT_FALSE(p->IsOpen());
    const std::vector<uint8_t> before = sdl.ReadPixels();

    PopupManager::Instance()->OpenPopup(PopupKind::PopupSettings);
    frames(30);
    p->colorVisionButton->Press();
    p->colorVisionOptions[static_cast<size_t>(ColorVision::RedGreen)]->Press();
    EXPECT_EQ(PiecePalette(), ColorVision::RedGreen);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ColorVision", -1), static_cast<int>(ColorVision::RedGreen));
    p->closeButton->Press();
    frames(30);
    const std::vector<uint8_t> after = sdl.ReadPixels();
    const int w = sdl.width(), h = sdl.height();

    EXPECT_GT(Changed(before, after, w, h, scene.hud.next->rectTransform()->ScreenRect()), 0.1f) << "the next piece";
    EXPECT_GT(Changed(before, after, w, h, scene.hud.blocks[6]->ScreenRect()), 0.05f) << "the ring of evolution";
    // Every piece whose kind the palette recolours (lilac One keeps its colour) shows it round its face.
    int pieces = 0;
    for (engine::Transform* piece : scene.board.pieces->transform()->children()) {
      const Fruit* fruit = piece->gameObject()->GetComponent<Fruit>();
      if (!fruit || !piece->gameObject()->activeInHierarchy()) continue;
      const int kind = static_cast<int>(fruit->Kind());
      if (KindColor(kind, ColorVision::RedGreen) == KindColor(kind)) continue;
      const engine::Vector3 at = scene.board.camera->WorldToScreenPoint(piece->position());
      ++pieces;
      EXPECT_GT(Changed(before, after, w, h, {at.x - 14, at.y - 14, 28, 28}), 0.1f) << "a piece of kind " << kind;
    }
    EXPECT_GT(pieces, 3);
    EXPECT_EQ(Changed(before, after, w, h, scene.hud.scoreText->rectTransform()->ScreenRect()), 0.0f) << "only pieces change";

    p->colorVision->SetValue(static_cast<int>(ColorVision::Off));
    EXPECT_EQ(PiecePalette(), ColorVision::Off);
    gm->Resume();
  });
  ASSERT_TRUE(ran) << why;
}
