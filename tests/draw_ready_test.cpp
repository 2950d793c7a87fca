// Pictures given back and made ready: the draw cache converts a library picture, gives its source
// pixels back, and a reader that asks for them later gets the same bytes; a board readied at its
// start (and again on a change of skin or palette) shows every kind popping in, merging, bumping
// and worrying without the cache asking for memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/art.h"
#include "content/desktop_game.h"
#include "content/ingame_scene.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/sdl_draw.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/object_pool.h"

using namespace zumbly;

namespace {

// The converted texels of an image, row by row, with the clear column and row that pad it.
std::vector<uint32_t> Rows(const engine::TexelImage& img, int width, int height) {
  std::vector<uint32_t> out;
  for (int y = 0; y <= height; ++y)
    out.insert(out.end(), img.texels + static_cast<ptrdiff_t>(y) * img.pitch, img.texels + static_cast<ptrdiff_t>(y) * img.pitch + width + 1);
  return out;
}

// A picture converted by the cache gives its pixels back; asked for, they come back as a freshly
// drawn library draws them, the cache's copy stays as it was (no conversion, no redraw), and a
// new version is converted again, to the same texels, giving the pixels back once more.
void ExpectGivenBackAndRedrawn(const SpriteLibrary& lib, const std::string& name) {
  SCOPED_TRACE(name);
  const engine::Sprite* soon = lib.FindSoon(name);
  ASSERT_NE(soon, nullptr);
  const std::shared_ptr<engine::Texture>& t = soon->texture;
  SpriteLibrary fresh;
  const std::vector<uint32_t> expected = fresh.Find(name)->texture->pixels;
  ASSERT_EQ(expected.size(), static_cast<size_t>(t->width) * static_cast<size_t>(t->height));

  engine::SdlDrawCache cache;
  const engine::TexelImage first = cache.Texels(t);
  ASSERT_NE(first.texels, nullptr);
  const std::vector<uint32_t> converted = Rows(first, t->width, t->height);
  // Converted in the pixels' own memory, as a copy of the same pixels is converted beside them.
  auto copy = std::make_shared<engine::Texture>();
  copy->width = t->width, copy->height = t->height, copy->pixels = expected;
  EXPECT_TRUE(Rows(cache.Texels(copy), t->width, t->height) == converted);
  EXPECT_TRUE(t->pixels.empty()) << "the source pixels are given back once converted";
  EXPECT_TRUE(t->makePixels) << "and can be asked for";
  const uint32_t version = t->version;

  // Drawing on, at full size and halved, neither converts again nor draws the pixels again.
  const uint64_t asks = cache.asks();
  int w = 0, h = 0;
  const engine::TexelImage halved = cache.Reduced(t, 2, w, h);
  EXPECT_NE(halved.texels, nullptr);
  EXPECT_EQ(w, (t->width + 3) / 4);
  EXPECT_EQ(cache.Texels(t).stamp, first.stamp);
  EXPECT_TRUE(t->pixels.empty());

  // A reader's turn: the same bytes, the same version, and the cache's copy untouched.
  engine::EnsurePixels(*t);
  EXPECT_TRUE(t->pixels == expected);
  EXPECT_EQ(t->version, version);
  EXPECT_FALSE(t->makePixels);
  const uint64_t withHalved = cache.asks();
  EXPECT_GT(withHalved, asks);
  EXPECT_EQ(cache.Texels(t).stamp, first.stamp);
  EXPECT_EQ(cache.asks(), withHalved);
  EXPECT_FALSE(t->pixels.empty()) << "the reader's pixels stay while the conversion is current";

  // Pixels that changed (a new version): converted again, to the same texels here.
  ++t->version;
  const engine::TexelImage again = cache.Texels(t);
  EXPECT_NE(again.stamp, first.stamp);
  EXPECT_TRUE(Rows(again, t->width, t->height) == converted);
  EXPECT_TRUE(t->pixels.empty());
  engine::EnsurePixels(*t);
  EXPECT_TRUE(t->pixels == expected);
}

}  // namespace

TEST(PixelsGivenBack, AConvertedPictureComesBackTheSameWhenAReaderAsksForIt) {
  SpriteLibrary lib;
  for (const char* name : {"fruit/0/3/body",            // a body of the game's own skin
                           "fruit/0/7/face_alarm",      // one of its faces, each kind its own
                           "fruit/4/2/face_collision",  // a face every kind of a skin shares
                           "fruit/2/glasses",           //
                           "fx/cloud/1",                // a picture drawn on its own
                           "ui/popup_panel",            //
                           "shop/banner/3"})            // composed from its pack's pieces
    ExpectGivenBackAndRedrawn(lib, name);

  // A banner composed from given-back pieces of its pack gives them back again.
  engine::SdlDrawCache cache;
  const std::shared_ptr<engine::Texture>& body = lib.FindSoon("fruit/0/6/body")->texture;
  cache.Texels(body);
  ASSERT_TRUE(body->pixels.empty());
  ASSERT_NE(cache.Texels(lib.FindSoon("shop/banner/0")->texture).texels, nullptr);
  EXPECT_TRUE(body->pixels.empty());

  // A picture that cannot be drawn again (a label, a capture) keeps its pixels.
  auto own = std::make_shared<engine::Texture>();
  own->width = own->height = 4;
  own->pixels.assign(16, 0xFF336699u);
  cache.Texels(own);
  EXPECT_EQ(own->pixels.size(), 16u);
}

TEST(PixelsGivenBack, ABodyComesBackInThePaletteItWasLastPaintedIn) {
  const SpriteLibrary& lib = SpriteLibrary::Shared();
  const std::shared_ptr<engine::Texture>& t = lib.Piece(5, 4, PiecePart::Body)->texture;
  UsePiecePalette(ColorVision::RedGreen);
  engine::SdlDrawCache cache;
  cache.Texels(t);
  ASSERT_TRUE(t->pixels.empty());
  const std::vector<uint32_t> expected = SpriteLibrary().Find("fruit/5/4/body")->texture->pixels;  // drawn in it
  engine::EnsurePixels(*t);
  EXPECT_TRUE(t->pixels == expected);
  UsePiecePalette(ColorVision::Off);
  cache.Texels(t);  // repainted: converted again, given back again
  EXPECT_TRUE(t->pixels.empty());
  engine::EnsurePixels(*t);
  EXPECT_TRUE(t->pixels == SpriteLibrary().Find("fruit/5/4/body")->texture->pixels);
  EXPECT_FALSE(t->pixels == expected);
}

// Every kind pops in from a merge, bumps into something and worries at the line, in the equipped
// skin; the merges puff and sparkle. Made ready at the board's start, and again when the skin or
// the palette changes during play, none of it makes the draw cache ask for memory.
TEST(DrawReady, EveryKindPopsInMergesAndMakesItsFacesWithoutTheCacheAskingForMemory) {
  struct Case {
    const char* what;
    int skin = -1;  // put on during play; -1 keeps the equipped one
    int palette = -1;
  };
  const Case cases[] = {
      {"the skin equipped at the board's start"},
      {"a skin with glasses put on during play", 2},
      {"the pieces repainted for red-green eyes during play", -1, static_cast<int>(ColorVision::RedGreen)},
  };
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr int kChange = 30, kStep = 24, kFirstCelebrated = 8;
    uint64_t asks = 0, asksAtEnd = 0;
    std::vector<int> popped;
    std::vector<std::pair<engine::Text*, std::string>> shown;
    ScreenshotOptions o;
    o.drops = 2;
    o.drawEveryFrame = true;
    o.paintThreads = 1;
    o.frameLimit = 2000;
    o.eachFrame = [&](engine::SdlBackend& sdl, const DesktopScene& scene, int frame) {
      // The HUD's labels warmed first as a few frames of play warm them: every digit shown once
      // by the counters drawn glyph by glyph, and the score's rasters given their room by a few
      // changes. Labels are first drawn when first shown; this is about the pieces and effects.
      if (frame >= 7 && frame < 11) scene.assets->score.SetValue(frame == 10 ? 0 : (frame - 6) * 111);
      if (frame == 5)
        for (engine::Text* label : scene.hud.labels)
          if (label->glyphRun) shown.emplace_back(label, label->text), label->SetText("0123456789");
      if (frame == 6)
        for (auto& [label, text] : shown) label->SetText(text);
      if (frame < kChange) return true;
      if (frame == kChange) {
        if (c.skin >= 0) scene.assets->currentSkin.SetValue(c.skin);
        if (c.palette >= 0) scene.assets->colorVision.SetValue(c.palette);
        asks = sdl.drawCacheAsks();
        return true;
      }
      const int step = (frame - kChange) / kStep, at = (frame - kChange) % kStep;
      if (step >= kPieceKindCount) {
        asksAtEnd = sdl.drawCacheAsks();
        return false;
      }
      GameManager* gm = scene.board.controller;
      if (at == 1) {
        // The board cleared but for the held piece, then two of a kind laid over each other,
        // which merge into the next kind as soon as they may. The biggest kinds are made as
        // they are (growing in all the same): made by a merge they set off a celebration, whose
        // characters are first drawn when first shown.
        for (Fruit* f : std::vector<Fruit*>(Fruit::ActivatedFruits()))
          if (f != gm->CurrentFruit()) scene.board.pool->Free(f->gameObject());
        const bool merged = step > 0 && step < kFirstCelebrated;
        const auto kind = static_cast<FruitKind>(merged ? step - 1 : step);
        gm->CreateFruit(kind, {-0.1f, -2.5f, 0}, {});
        if (merged) gm->CreateFruit(kind, {0.1f, -2.3f, 0}, {});
      }
      for (Fruit* f : Fruit::ActivatedFruits()) {
        if (f == gm->CurrentFruit()) continue;
        if (at == 12 && static_cast<int>(f->kind) == step && (popped.empty() || popped.back() != step)) popped.push_back(step);
        if (at == 14) f->SetState(FruitState::Collision);
        if (at == 20) f->SetState(FruitState::Deadline);
      }
      return true;
    };
    std::string why;
    ASSERT_TRUE(RunScreenshot(o, &why)) << why;
    EXPECT_EQ(popped.size(), static_cast<size_t>(kPieceKindCount)) << "every kind popped in";
    EXPECT_GT(asks, 0u);
    EXPECT_EQ(asksAtEnd, asks) << "the cache asked for memory during play";
    UsePiecePalette(ColorVision::Off);
  }
}

// The big merges' celebrations (the characters, the fanfares, the fireworks, the flash) first
// show long after the board's start: their art is readied with the pieces', so setting every one
// off at once makes the draw cache ask for no memory.
TEST(DrawReady, EveryCelebrationPlaysWithoutTheCacheAskingForMemory) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  constexpr int kStart = 40, kEnd = kStart + 240;
  uint64_t asks = 0, asksAtEnd = 0;
  ScreenshotOptions o;
  o.drops = 0;
  o.drawEveryFrame = true;
  o.paintThreads = 1;
  o.frameLimit = kEnd + 10;
  o.eachFrame = [&](engine::SdlBackend& sdl, const DesktopScene& scene, int frame) {
    if (frame < kStart) return true;
    GameManager* gm = scene.board.controller;
    if (frame == kStart) {
      asks = sdl.drawCacheAsks();
      gm->AnimateDoge01();
      gm->AnimateDoge02();
      gm->AnimateDoge03();
      gm->AnimateDoge04();
      gm->AnimateFanfare01();
      gm->AnimateFanfare02();
      gm->AnimateFanfare03();
      gm->AnimateFireworks();
      gm->Flash();
    }
    if (frame == kStart + 120) gm->AnimateFanfare03();  // once more, late in the first one
    if (frame < kEnd) return true;
    asksAtEnd = sdl.drawCacheAsks();
    return false;
  };
  std::string why;
  ASSERT_TRUE(RunScreenshot(o, &why)) << why;
  EXPECT_GT(asks, 0u);
  EXPECT_EQ(asksAtEnd, asks) << "the cache asked for memory as the celebrations played";
}

// A shop banner of a pack not drawn yet is made from the few pictures it shows, each drawn on its
// own: the pack stays undrawn, and the banner has the bytes of one made from the whole pack (its
// bodies in the palette of the moment, its glasses too).
TEST(PixelsGivenBack, ABannerOfAPackNotDrawnDrawsOnlyWhatItShows) {
  struct Case {
    int skin;
    ColorVision palette;
  };
  const Case cases[] = {{0, ColorVision::Off}, {2, ColorVision::Off}, {7, ColorVision::Off}, {4, ColorVision::RedGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    UsePiecePalette(c.palette);
    const std::string banner = "shop/banner/" + std::to_string(c.skin);
    SpriteLibrary alone, whole;
    const std::vector<uint32_t> pixels = alone.Find(banner)->texture->pixels;
    EXPECT_FALSE(alone.SkinDrawn(c.skin)) << "the banner drew the whole pack";
    ASSERT_NE(whole.Piece(c.skin, 0, PiecePart::Body), nullptr);
    ASSERT_TRUE(whole.SkinDrawn(c.skin));
    EXPECT_TRUE(whole.Find(banner)->texture->pixels == pixels);
    EXPECT_FALSE(pixels.empty());
  }
  UsePiecePalette(ColorVision::Off);
}
