// The popups' titles, buttons, shop cards and game-over captions read on one line in every
// language, as the window draws them at the reference size and at half of it: a long word of
// some language shrinks a little, none wraps out of its ribbon, button or card.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ui.h"
#include "support/popups_fixture.h"
#include "text/language.h"
#include "ui/popup.h"
#include "ui/popup_gameover.h"
#include "ui/popup_last_chance.h"
#include "ui/popup_ranking.h"
#include "ui/popup_settings.h"
#include "ui/popup_shop.h"
#include "ui/popups.h"

namespace zumbly {
namespace {

TEST(PopupLabels, TitlesButtonsAndCardsFitOnOneLineInEveryLanguage) {
  testing::PopupsFixture s(3);
  const Popups& p = s.popups;
  // Those that once wrapped: "Nochmal spielen", "¡Última oportunidad!", "Tidak, terima kasih",
  // "Sepanjang masa", "Ruang bawah tanah", "Бесплатные монеты".
  const std::vector<engine::Component*> popups = {p.gameover, p.lastChance, p.shop, p.ranking, p.review, p.networkStatus, p.quit};
  for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}}) {
    engine::Screen::SetSize(w, h);
    for (int l = 0; l < kLanguageCount; ++l) {
      s.assets.language.SetValue(static_cast<Language>(l));
      s.Frames(1);
      for (engine::Component* popup : popups) {
        std::vector<FitTextWidth*> fits;
        popup->gameObject()->GetComponentsInChildren<FitTextWidth>(fits, true);
        ASSERT_FALSE(fits.empty()) << popup->gameObject()->name();
        for (FitTextWidth* fit : fits) {
          engine::Text* t = fit->label;
          if (t->text.empty()) continue;
          SCOPED_TRACE(popup->gameObject()->name() + ": " + t->text);
          fit->Fit();
          const testing::LabelWidths widths = testing::MeasureLabel(*t);
          ASSERT_GE(widths.drawn, 0);
          EXPECT_LE(widths.drawn, widths.box) << "language " << l << " at " << w << "x" << h;
          EXPECT_GE(t->fontSize, 20);
        }
      }
    }
  }
  // The wide buttons' labels are among them.
  for (engine::Button* b : {p.gameover->restartButton, p.lastChance->continueButton, p.lastChance->noThanksButton})
    EXPECT_NE(b->gameObject()->GetComponentInChildren<FitTextWidth>(true), nullptr) << b->gameObject()->name();
}

}  // namespace
}  // namespace zumbly
