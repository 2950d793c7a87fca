// A piece made by a merge grows in from a fifth of its size: its face must grow with it and stay
// on the body at every moment, never floating full-size beside a small body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "content/art.h"
#include "content/ingame_scene.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "support/scratch_dir.h"

using namespace zumbly;

TEST(FaceGrow, TheFaceStaysOnTheBodyWhileAMergedPieceGrowsIn) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::PlayerPrefs::SetStore(nullptr);
  const SpriteLibrary* lib = &SpriteLibrary::Shared();
  GameAssets assets([lib](int skin, int kind, std::string_view part) { return lib->Piece(skin, kind, part); });
  assets.ResetVariables();
  {
    engine::Engine eng;
    engine::Random::InitState(3);
    engine::SdlOptions so;
    so.resizable = false;
    std::string why;
    std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(eng, so, &why);
    ASSERT_TRUE(sdl) << why;
    InGameScene scene;
    {
      engine::Engine::BuildScope build;
      BuildServices(assets);
      scene = BuildInGameScene(assets);
    }
    scene.camera->backgroundColor = engine::Color::White();  // nothing dark but the faces
    for (int i = 0; i < 40; ++i) eng.Frame(1.0f / 60);

    // A big kind, as a merge of two smaller ones makes it, in the middle of the box.
    Fruit* f = scene.controller->CreateFruit(FruitKind::Eight, {0, -2, 0}, {0, 0, 0});
    ASSERT_NE(f, nullptr);
    f->Rigid()->SetGravityScale(0);
    int checkedFrames = 0;
    for (int frame = 0; frame < 14; ++frame) {
      eng.Frame(1.0f / 60);
      // Where the body's disc is now: its drawn size, from the body object's world scale.
      engine::Vector3 c = f->transform()->position();
      engine::Vector3 centre = scene.camera->WorldToScreenPoint(c);
      const engine::Sprite* bodySprite = f->spriteRenderer->sprite;
      float bodyWorldRadius = 0.5f * bodySprite->sizeInUnits().x * f->body->transform()->lossyScale().x;
      float r = scene.camera->WorldToScreenPoint({c.x + bodyWorldRadius, c.y, 0}).x - centre.x;
      int ink = 0, stray = 0;
      // Only round the new piece: the held piece at the top has a face of its own.
      for (int y = 0; y < sdl->height() * 2 / 3; ++y)
        for (int x = 0; x < sdl->width(); ++x) {
          engine::Pixel p = sdl->ReadPixel(x, y);
          if (p.r + p.g + p.b > 150) continue;  // not the face's dark ink
          ++ink;
          if (std::hypot(x - centre.x, y - centre.y) > r + 2) ++stray;
        }
      if (frame == 5) sdl->SaveScreenshot(test::PicturePath("face_grow.png"));
      ASSERT_GT(ink, 0) << "frame " << frame << ": the face is drawn";
      EXPECT_EQ(stray, 0) << "frame " << frame << ": " << stray << " of " << ink
                          << " face pixels lie off the body (radius " << r << " px)";
      ++checkedFrames;
    }
    EXPECT_EQ(checkedFrames, 14);
    eng.SetBackend(nullptr);
  }
}
