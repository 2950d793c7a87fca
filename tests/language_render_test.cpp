// Labels in every display language, drawn by the real renderer on the offscreen driver: each
// language's own name and a longer button text leave ink inside the label, so no language
// falls back to empty boxes or nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine.h"
#include "engine/font.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "text/language.h"
#include "text/localization_table.h"
#include "text/text_keys.h"

using namespace zumbly;

TEST(LanguageRender, EveryLanguageDrawsItsTextWithGlyphs) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GoogleSheetTable table;
  ASSERT_TRUE(LoadLocalizationTable(table));
  engine::Engine eng;
  std::string why;
  auto sdl = engine::SdlBackend::Create(eng, {}, &why);
  ASSERT_NE(sdl, nullptr) << why;
  engine::GameObject* canvasObj = engine::GameObject::Create("Canvas");
  canvasObj->AddComponent<engine::Canvas>();
  canvasObj->AddComponent<engine::RectTransform>();
  engine::GameObject* g = engine::GameObject::Create("Label", canvasObj->transform());
  auto* rt = g->AddComponent<engine::RectTransform>();
  rt->sizeDelta = {1000, 300};  // 500 x 150 screen pixels around the middle
  auto* label = g->AddComponent<engine::Text>();
  label->fontSize = 64;
  label->color = engine::Color::White();
  const engine::Rect box = rt->ScreenRect();

  for (int i = 0; i < kLanguageCount; ++i) {
    const std::string column(LanguageName(static_cast<Language>(i)));
    for (std::string_view key : {keys::kLanguageName, keys::kGameoverWatchAd}) {
      const GoogleSheetRow* row = table.Row(std::string(key));
      ASSERT_NE(row, nullptr) << key;
      const std::string text = row->Data()[column];
      SCOPED_TRACE(column + ": " + text);
      // Every character has a real glyph in the chain the labels draw with.
      EXPECT_EQ(engine::EncodeUtf8(engine::UiFontChain().Missing(text)), "");
      label->SetText(text);
      eng.Frame(1.0f / 60.0f);
      int ink = 0;
      for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height); ++y)
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x) {
          engine::Pixel p = sdl->ReadPixel(x, y);
          ink += (p.r > 128 && p.g > 128 && p.b > 128) ? 1 : 0;
        }
      EXPECT_GT(ink, 60);
    }
  }
}
