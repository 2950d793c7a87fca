// The shop and the settings as drawn under SDL's offscreen driver: the skin tab's twelve banners
// (each its own pack's picture, all different, inside the window at two window shapes), the coin
// tab, an alert over the shop, and the settings in Arabic (right to left) and in Chinese.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/font.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "presentation/tabs.h"
#include "ui/coin_shop.h"
#include "ui/popup_settings.h"
#include "ui/popup_shop.h"
#include "ui/popups.h"

using namespace zumbly;

namespace {

bool Near(engine::Pixel p, uint32_t texel, int tolerance) {
  return std::abs(p.r - static_cast<int>(texel & 0xFF)) <= tolerance && std::abs(p.g - static_cast<int>((texel >> 8) & 0xFF)) <= tolerance &&
         std::abs(p.b - static_cast<int>((texel >> 16) & 0xFF)) <= tolerance;
}
bool Dark(engine::Pixel p) { return p.r < 120 && p.g < 100 && p.b < 100; }

// 7x5 samples of a drawn image against its own texture (opaque texels only): how many match.
// A sample on a fine detail of the picture (a piece's sign, a face) is drawn as the scaled
// texels around it, so it matches when it is near the texel or its two neighbours either way.
int MatchesOwnTexture(engine::SdlBackend& sdl, const engine::Image* image, int* opaque) {
  const engine::Texture& t = *image->sprite->texture;
  engine::EnsurePixels(t);  // the draw may have given them back
  const engine::Rect area = image->rectTransform()->ScreenRect();
  int matched = 0;
  *opaque = 0;
  for (int j = 1; j < 6; ++j)
    for (int i = 1; i < 8; ++i) {
      const float u = i / 8.0f, v = j / 6.0f;
      const int tx = static_cast<int>(u * (t.width - 1)), ty = static_cast<int>((1.0f - v) * (t.height - 1));
      const uint32_t texel = t.pixels[static_cast<size_t>(ty) * t.width + tx];
      if ((texel >> 24) < 250) continue;
      ++*opaque;
      const engine::Pixel drawn = sdl.ReadPixel(static_cast<int>(area.x + u * area.width), static_cast<int>(area.y + v * area.height));
      bool near = false;
      for (int dy = -2; dy <= 2 && !near; ++dy)
        for (int dx = -2; dx <= 2 && !near; ++dx) {
          const int x = std::clamp(tx + dx, 0, t.width - 1), y = std::clamp(ty + dy, 0, t.height - 1);
          near = Near(drawn, t.pixels[static_cast<size_t>(y) * t.width + x], 40);
        }
      matched += near;
    }
  return matched;
}

// Where a label's ink lies across its rectangle (0..1 of its width); -1 when it has none.
struct Ink { float left = -1, right = -1; int count = 0; };
Ink InkOf(engine::SdlBackend& sdl, const engine::Text* label) {
  const engine::Rect r = label->rectTransform()->ScreenRect();
  Ink ink;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
      if (!Dark(sdl.ReadPixel(x, y))) continue;
      const float f = (static_cast<float>(x) - r.x) / r.width;
      if (ink.count++ == 0 || f < ink.left) ink.left = f;
      if (f > ink.right) ink.right = f;
    }
  return ink;
}

ScreenshotOptions Open(const std::string& kind) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 2;
  o.drops = 4;
  o.open = kind;
  if (const char* dir = std::getenv("ZUMBLY_PICTURES")) o.path = std::string(dir) + "/" + kind + ".png";
  return o;
}

}  // namespace

TEST(ShopPicture, TheSkinTabShowsTwelveDifferentBannersEachFromItsOwnPack) {
  for (int height : {960, 1200}) {
    SCOPED_TRACE(height);
    ScreenshotOptions o = Open("PopupShop");
    o.height = height;
    if (!o.path.empty()) o.path.insert(o.path.size() - 4, std::to_string(height));
    std::string why;
    bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
      PopupShop* shop = scene.popups.shop;
      ASSERT_TRUE(shop->IsOpen());
      ASSERT_EQ(shop->widgets().size(), 12u);
      std::vector<std::vector<int>> looks;
      for (engine::GameObject* w : shop->widgets()) {
        auto* product = w->GetComponent<CoinProductBehaviour>();
        const engine::Image* banner = product->banner;
        ASSERT_NE(banner->sprite, nullptr);
        EXPECT_EQ(banner->sprite->name, "shop/banner/" + std::to_string(static_cast<int>(product->kind)));
        const engine::Rect r = banner->rectTransform()->ScreenRect();
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, sdl.width());
        EXPECT_LE(r.y + r.height, sdl.height());
        EXPECT_GE(r.width, 120) << "a banner too small to see";
        int opaque = 0;
        const int matched = MatchesOwnTexture(sdl, banner, &opaque);
        EXPECT_GE(matched * 10, opaque * 8) << banner->sprite->name << ": " << matched << " of " << opaque;
        // What the player sees of it: a coarse grid of drawn colours.
        std::vector<int> look;
        for (int j = 1; j < 10; ++j)
          for (int i = 1; i < 16; ++i) {
            engine::Pixel p = sdl.ReadPixel(static_cast<int>(r.x + r.width * i / 16), static_cast<int>(r.y + r.height * j / 10));
            look.insert(look.end(), {p.r, p.g, p.b});
          }
        looks.push_back(look);
        // Its name is written under it.
        EXPECT_GT(InkOf(sdl, product->displayText).count, 40) << product->displayText->text;
      }
      for (size_t a = 0; a < looks.size(); ++a)
        for (size_t b = a + 1; b < looks.size(); ++b) {
          int differ = 0;
          for (size_t k = 0; k < looks[a].size(); k += 3)
            differ += std::abs(looks[a][k] - looks[b][k]) + std::abs(looks[a][k + 1] - looks[b][k + 1]) +
                          std::abs(looks[a][k + 2] - looks[b][k + 2]) > 45;
          // A tenth of the picture clearly different: more than the pieces' own patterns alone.
          EXPECT_GE(differ * 10, static_cast<int>(looks[a].size() / 3)) << "banners " << a << " and " << b << " look alike";
        }
    });
    ASSERT_TRUE(ran) << why;
  }
}

TEST(ShopPicture, TheCoinTabShowsTheGiftAndHidesThePacks) {
  ScreenshotOptions o = Open("PopupShop");
  if (!o.path.empty()) o.path.insert(o.path.size() - 4, "Coin");
  o.afterOpen = [](DesktopScene& s) { s.popups.shop->Navigate(ShopKind::Coin); };
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    PopupShop* shop = scene.popups.shop;
    EXPECT_EQ(shop->tabControl->current(), static_cast<int>(ShopKind::Coin));
    EXPECT_FALSE(shop->widgets()[0]->activeInHierarchy());
    // The gift's own picture is drawn on its plate.
    const engine::Image* icon = shop->coinRewardButton->gameObject()->transform()->GetChild(0)->gameObject()->GetComponent<engine::Image>();
    int opaque = 0;
    const int matched = MatchesOwnTexture(sdl, icon, &opaque);
    EXPECT_GE(matched * 10, opaque * 7) << matched << " of " << opaque;
    EXPECT_GT(InkOf(sdl, shop->coinText).count, 40);
  });
  ASSERT_TRUE(ran) << why;
}

TEST(ShopPicture, AnAlertDrawsOverTheShop) {
  ScreenshotOptions o = Open("PopupShop");
  if (!o.path.empty()) o.path.insert(o.path.size() - 4, "Alert");
  o.afterOpen = [](DesktopScene& s) {
    // The dearest pack with no coins: the not-enough-coins alert.
    for (engine::GameObject* w : s.popups.shop->widgets())
      if (auto* p = w->GetComponent<CoinProductBehaviour>(); p->kind == CoinProductKind::dungeon_skin) p->OnClickBuy();
  };
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    PopupAlert* alert = scene.popups.alert;
    ASSERT_TRUE(alert->IsOpen());
    EXPECT_TRUE(scene.popups.shop->IsOpen());
    EXPECT_FALSE(alert->noButton->gameObject()->activeSelf());
    // The alert's body text is drawn, in ink, on the alert's own panel over the packs.
    const Ink ink = InkOf(sdl, alert->text2);
    EXPECT_GT(ink.count, 200);
    const engine::Rect body = alert->text2->rectTransform()->ScreenRect();
    engine::Pixel p = sdl.ReadPixel(static_cast<int>(body.x + 4), static_cast<int>(body.y + 4));
    EXPECT_TRUE(p.r > 230 && p.g > 220 && p.b > 200) << int(p.r) << "," << int(p.g) << "," << int(p.b);
  });
  ASSERT_TRUE(ran) << why;
}

TEST(SettingsPicture, EnglishAndChineseReadFromTheLeftArabicFromTheRightEveryGlyphThere) {
  struct Case { Language language; const char* name; };
  for (Case c : {Case{Language::English, "English"}, Case{Language::Arabic, "Arabic"}, Case{Language::ChineseSimplified, "Chinese"}}) {
    SCOPED_TRACE(c.name);
    ScreenshotOptions o = Open("PopupSettings");
    if (!o.path.empty()) o.path.insert(o.path.size() - 4, c.name);
    o.afterOpen = [&c](DesktopScene& s) { s.popups.settings->language->SetValue(c.language); };
    std::string why;
    bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
      PopupSettings* p = scene.popups.settings;
      ASSERT_TRUE(p->IsOpen());
      EXPECT_EQ(p->rightToLeft(), c.language == Language::Arabic);
      for (engine::Text* label : p->alignedStart) {
        SCOPED_TRACE(label->text);
        EXPECT_EQ(engine::EncodeUtf8(engine::UiFontChain().Missing(label->text)), "");
        const Ink ink = InkOf(sdl, label);
        ASSERT_GT(ink.count, 60);
        // Right to left: the words end at the row's right edge; left to right, they start at its left.
        if (c.language == Language::Arabic) {
          EXPECT_GT(ink.right, 0.9f);
        } else {
          EXPECT_LT(ink.left, 0.1f);
        }
      }
      // The label stands on the reading side of its row.
      const float labelX = p->alignedStart[0]->rectTransform()->ScreenRect().x;
      const float switchX = p->bgmButton->GetComponent<engine::RectTransform>()->ScreenRect().x;
      EXPECT_EQ(labelX > switchX, c.language == Language::Arabic);
      EXPECT_GT(InkOf(sdl, p->dropdown->captionText).count, 40);
      // The name on its plate and the colour-vision choice are drawn, in every script.
      EXPECT_GT(InkOf(sdl, p->nameField->textComponent).count, 40);
      EXPECT_GT(InkOf(sdl, p->colorVisionCaption).count, 40);
      EXPECT_EQ(engine::EncodeUtf8(engine::UiFontChain().Missing(p->colorVisionCaption->text)), "");
    });
    ASSERT_TRUE(ran) << why;
  }
}
