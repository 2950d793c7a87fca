// A big merge as drawn under SDL's offscreen driver: two Tens merge on the board, and the frames
// after it show the screen flash and the camera shake, or, with reduced motion, neither: the
// frame keeps its darker parts and the box's wall stays on the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/recorder.h"
#include "support/scratch_dir.h"

using namespace zumbly;

namespace {

bool Flashed() {
  for (const std::string& c : Recorder::Celebrations())
    if (c == "flash") return true;
  return false;
}

// How dark the darker parts of the frame are: the 5th percentile of brightness over the whole
// window (the HUD's ink, the wood of the box). A white flash lifts it far; pieces and puffs
// coming and going barely move it.
double DarkParts(engine::SdlBackend& sdl) {
  std::vector<double> v;
  for (int y = 2; y < sdl.height() - 2; y += 5)
    for (int x = 2; x < sdl.width() - 2; x += 5) {
      engine::Pixel p = sdl.ReadPixel(x, y);
      v.push_back(0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b);
    }
  std::sort(v.begin(), v.end());
  return v[v.size() / 20];
}

// One row of pixels across the box's left wall, low on the board.
std::vector<engine::Pixel> WallRow(engine::SdlBackend& sdl, const DesktopScene& scene) {
  engine::Camera* cam = scene.board.camera;
  engine::Vector3 wall = scene.board.box.leftWall->transform()->position();
  engine::Vector3 at = cam->WorldToScreenPoint({wall.x, -4.5f, 0});
  std::vector<engine::Pixel> row;
  for (int x = static_cast<int>(at.x) - 30; x <= static_cast<int>(at.x) + 30; ++x) row.push_back(sdl.ReadPixel(x, static_cast<int>(at.y)));
  return row;
}

struct Seen {
  bool merged = false;
  double darkBefore = 0, darkAfter = 0;
  bool cameraMoved = false, wallMoved = false;
};

Seen PlayABigMerge(bool reduced, const std::string& png) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 4;
  o.drops = 0;
  o.drawEveryFrame = true;
  Seen seen;
  std::vector<engine::Pixel> wallBefore;
  engine::Vector3 cameraBefore{};
  int mergeFrame = -1;
  o.eachFrame = [&](engine::SdlBackend& sdl, const DesktopScene& scene, int frame) {
    GameManager* gm = scene.board.controller;
    if (frame == 20) {
      scene.assets->reducedMotion.SetValue(reduced);
      seen.darkBefore = DarkParts(sdl);
      wallBefore = WallRow(sdl, scene);
      cameraBefore = scene.board.camera->transform()->position();
      // Two Tens, one resting on the floor and one just touching it from above.
      const float r = scene.assets->fruitSettings.data[static_cast<size_t>(FruitKind::Ten)].Radius * Fruit::WEIGHT;
      gm->CreateFruit(FruitKind::Ten, {0, -6 + r, 0}, {});
      gm->CreateFruit(FruitKind::Ten, {0.3f, -6 + 3 * r - 0.05f, 0}, {});
      return true;
    }
    if (frame < 20) return true;
    if (mergeFrame < 0) {
      if (!Flashed()) return frame < 200;
      mergeFrame = frame;
      seen.merged = true;
      seen.darkAfter = DarkParts(sdl);  // the frame the merge happened on
      if (!png.empty()) sdl.SaveScreenshot(png + "_flash.png");
    }
    engine::Vector3 cam = scene.board.camera->transform()->position();
    seen.cameraMoved |= cam.x != cameraBefore.x || cam.y != cameraBefore.y;
    seen.wallMoved |= WallRow(sdl, scene) != wallBefore;
    if (frame == mergeFrame + 12 && !png.empty()) sdl.SaveScreenshot(png + "_later.png");
    return frame < mergeFrame + 20;  // the shake lasts 0.4 s; this sees its first third
  };
  std::string why;
  EXPECT_TRUE(RunScreenshot(o, &why)) << why;
  return seen;
}

}  // namespace

TEST(CelebrationPicture, ABigMergeFlashesAndShakesTheScreen) {
  Seen s = PlayABigMerge(false, (test::PictureDir() / "big_merge").string());
  ASSERT_TRUE(s.merged);
  EXPECT_GT(s.darkAfter, s.darkBefore + 40) << s.darkBefore << " -> " << s.darkAfter;
  EXPECT_TRUE(s.cameraMoved);
  EXPECT_TRUE(s.wallMoved);
}

TEST(CelebrationPicture, WithReducedMotionABigMergeNeitherFlashesNorMovesTheCamera) {
  Seen s = PlayABigMerge(true, (test::PictureDir() / "big_merge_calm").string());
  ASSERT_TRUE(s.merged);
  EXPECT_LT(std::abs(s.darkAfter - s.darkBefore), 15) << s.darkBefore << " -> " << s.darkAfter;
  EXPECT_FALSE(s.cameraMoved);
  EXPECT_FALSE(s.wallMoved);
}
