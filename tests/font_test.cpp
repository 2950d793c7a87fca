/*
 * Checks how text becomes pixels and which font supplies each character, using the fonts installed
 * on the machine. The first tests rasterize strings through the default chain and judge the
 * textures by width, height and alpha, so no reference images are needed. The fixture tests then
 * fill a manager's font slots by hand, activate its object and read back the links, characters and
 * slots that result. The scene test goes the whole way, from a language change through a frame to
 * the chain that labels draw with. The tests from the fixture on need certain Noto families to be
 * installed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/font.h"
#include "engine/log.h"
#include "support/ingame_fixture.h"
#include "text/font_manager.h"
#include "text/localization_table.h"
#include "text/text_keys.h"

namespace zumbly {
namespace {

// Counts the pixels whose alpha, the top byte, is above 64 of 255, so faint antialiased edges do
// not count and a blank texture gives 0.
int Ink(const engine::Texture& t) {
  return static_cast<int>(std::count_if(t.pixels.begin(), t.pixels.end(), [](uint32_t p) { return (p >> 24) > 64; }));
}

// Mean absolute alpha difference between a w-wide column band of `t` starting at x0 and `part`.
double BandDifference(const engine::Texture& t, int x0, const engine::Texture& part) {
  double sum = 0;
  // Only the overlap is compared: the shorter height, and no columns past the right edge of `t`.
  // The caller must pass an x0 of 0 or more.
  int h = std::min(t.height, part.height), w = std::min(part.width, t.width - x0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The cast to int comes before the subtraction, as unsigned alphas would wrap when `b` is
      // the larger.
      int a = static_cast<int>(t.pixels[static_cast<size_t>(y * t.width + x0 + x)] >> 24);
      int b = static_cast<int>(part.pixels[static_cast<size_t>(y * part.width + x)] >> 24);
      sum += std::abs(a - b);
    }
  // With no overlap the divisor becomes 1 and the result 0, the same as a perfect match, so a
  // comparison means something only when the bands overlap.
  return sum / std::max(1, w * h);
}

TEST(Font, EveryLanguageRastersWithRealGlyphs) {
  const engine::FontChain& chain = engine::DefaultFontChain();
  // Stops here rather than going on, since without fonts each language below would fail for the
  // same reason.
  ASSERT_FALSE(chain.empty()) << "no system fonts: run scripts/install-deps.sh";
  GoogleSheetTable table;
  ASSERT_TRUE(LoadLocalizationTable(table));
  for (int i = 0; i < kLanguageCount; ++i) {
    const auto language = static_cast<Language>(i);
    const std::string column(LanguageName(language));
    SCOPED_TRACE(column);
    std::string probe;
    engine::AppendUtf8(probe, FontManager::kProbeCharacters[static_cast<size_t>(i)]);
    // Three samples per language: its probe character, its own name as its column spells it, and a
    // longer interface label.
    for (const std::string& text : {probe, table.Row(std::string(keys::kLanguageName))->Data()[column],
                                    table.Row(std::string(keys::kGameoverWatchAd))->Data()[column]}) {
      // Every character has a real glyph somewhere in the chain (never the .notdef box).
      EXPECT_EQ(engine::EncodeUtf8(chain.Missing(text)), "") << text;
      auto texture = engine::RasterizeText(text, chain, engine::Color::White());
      EXPECT_GT(texture->width, 0) << text;
      EXPECT_GT(Ink(*texture), 10) << text;
    }
  }
}

TEST(Font, CharactersNoFontHasAreSkippedNotBoxed) {
  // Emptied first, so the warning found below can only come from this test's own drawing.
  engine::Log::Clear();
  const engine::FontChain& chain = engine::DefaultFontChain();
  // U+FFFF is a Unicode noncharacter, so fonts are not expected to map a glyph to it.
  auto texture = engine::RasterizeText("\uFFFF", chain, engine::Color::White());
  EXPECT_EQ(Ink(*texture), 0);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "no font of the chain has"));
  EXPECT_EQ(engine::RasterizeText("", chain, engine::Color::White())->width, 0);
  // An empty chain still returns a texture, of width 0, not a null pointer.
  EXPECT_EQ(engine::RasterizeText("abc", engine::FontChain{}, engine::Color::White())->width, 0);
}

TEST(Font, HebrewRunsReadRightToLeft) {
  const engine::FontChain& chain = engine::DefaultFontChain();
  auto alef = engine::RasterizeText("\u05D0", chain, engine::Color::White());
  auto bet = engine::RasterizeText("\u05D1", chain, engine::Color::White());
  auto word = engine::RasterizeText("\u05D0\u05D1", chain, engine::Color::White());  // alef, then bet
  // Keeps the right-hand band's start above 0. With a word 30 wide and an alef 14 wide, the bands
  // compared below start at columns 16 and 0; at equal widths they would be the same band.
  ASSERT_GT(word->width, alef->width);
  // The first letter stands on the right.
  EXPECT_LT(BandDifference(*word, word->width - alef->width, *alef), BandDifference(*word, 0, *alef));
  // The mirror check: bet, second in the string, must match the left end better than the right.
  EXPECT_LT(BandDifference(*word, 0, *bet), BandDifference(*word, word->width - bet->width, *bet));
}

TEST(Font, ArabicLettersJoin) {
  const engine::FontChain& chain = engine::DefaultFontChain();
  auto one = engine::RasterizeText("\u0628", chain, engine::Color::White());
  // The same letter three times, so without joining the width would be about three times the
  // single one.
  auto three = engine::RasterizeText("\u0628\u0628\u0628", chain, engine::Color::White());
  // Joined initial/medial/final forms are narrower than three isolated letters.
  EXPECT_LT(three->width, 3 * one->width);
}

TEST(Font, WrapsAtTheWidthAndBreaksLines) {
  const engine::FontChain& chain = engine::DefaultFontChain();
  auto single = engine::RasterizeText("Watch an ad to get 500 coins", chain, engine::Color::White());
  auto wrapped = engine::RasterizeText("Watch an ad to get 500 coins", chain, engine::Color::White(), single->width / 2);
  EXPECT_LE(wrapped->width, single->width / 2 + 1);
  // Text that fills one line at full width cannot fit one line at half of it, so at least two line
  // heights are due.
  EXPECT_GE(wrapped->height, 2 * single->height);
  // Sixteen characters without a space: the limit can be kept only by breaking between characters.
  auto cjk = engine::RasterizeText("観看広告獲得金幣観看広告獲得金幣", chain, engine::Color::White(), 200);
  EXPECT_LE(cjk->width, 200);
  auto twoLines = engine::RasterizeText("a\nb", chain, engine::Color::White());
  EXPECT_EQ(twoLines->height, 2 * engine::RasterizeText("a", chain, engine::Color::White())->height);
}

// ------------------------------------------------------------------ FontManager

std::shared_ptr<engine::Font> SystemFont(const char* family) {
  int index = 0;
  std::string path = engine::FindSystemFont(family, &index);
  // One font file may hold several faces, so the index found with the path must go to Load too. A
  // missing family gives null, which the fixture's SetUp turns into a failure.
  return path.empty() ? nullptr : engine::Font::Load(path, 24, index);
}

// Gives each test a manager with only its base font set, on an object that is not yet active.
// Tests fill the slots or font list first and then call SetActive(true), because the chain is
// built on first activation.
class FontManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    latin = SystemFont("Noto Sans");
    cjk = SystemFont("Noto Sans CJK JP");
    arabic = SystemFont("Noto Sans Arabic");
    ASSERT_TRUE(latin && cjk && arabic);
    engine::GameObject* obj = engine::GameObject::Create("FontManager", nullptr, false);
    manager = obj->AddComponent<FontManager>();
    manager->baseFont = latin;
  }

  // Declared first, so it exists before SetUp creates the object and is destroyed after the font
  // pointers below.
  engine::Engine engine;
  std::shared_ptr<engine::Font> latin, cjk, arabic;
  FontManager* manager = nullptr;
};

TEST_F(FontManagerTest, ChainLinksBaseToEachLanguageFontInIndexOrder) {
  latin->fallbackFontTable = {arabic, arabic};  // stale links from an earlier set-up are replaced
  // Slots 1 and 4 are filled and the rest left empty: gaps are passed over, so the links run
  // latin, cjk, arabic, each font holding just the next one.
  manager->fontAssets[1] = cjk;
  manager->fontAssets[4] = arabic;
  manager->gameObject()->SetActive(true);
  engine.Frame(0.02f);  // the chain is built when first active
  EXPECT_EQ(latin->fallbackFontTable, (std::vector<std::shared_ptr<engine::Font>>{cjk}));
  EXPECT_EQ(cjk->fallbackFontTable, (std::vector<std::shared_ptr<engine::Font>>{arabic}));
  EXPECT_TRUE(arabic->fallbackFontTable.empty());
  // Following the links from the base alone must reach all three fonts.
  engine::FontChain chain = engine::FontChain::FromFallbacks(latin);
  ASSERT_EQ(chain.fonts().size(), 3u);
  EXPECT_EQ(chain.fonts()[2], arabic);
  // Labels now draw with that chain (defaults behind it).
  EXPECT_EQ(engine::UiFontChain().fonts().front(), latin);
  EXPECT_EQ(manager->FontAssetCreationDatas().size(), static_cast<size_t>(kLanguageCount));
  EXPECT_EQ(manager->GetFontAssetCreationData(Language::Hebrew).language, Language::Hebrew);
}

TEST_F(FontManagerTest, UpdateCharactersPrefersTheBaseFont) {
  manager->fontAssets[1] = cjk;
  manager->gameObject()->SetActive(true);
  EXPECT_TRUE(manager->UpdateCharacters("Zoë"));
  EXPECT_TRUE(latin->characters().count(U'ë'));
  EXPECT_TRUE(cjk->characters().empty());  // never touched
  EXPECT_TRUE(manager->UpdateCharacters("たろう"));  // the base cannot: the first language font that can
  EXPECT_FALSE(latin->characters().count(U'た'));
  EXPECT_TRUE(cjk->characters().count(U'た'));
  // False means that neither the base nor a language font could take the character.
  EXPECT_FALSE(manager->UpdateCharacters("\uFFFF"));
}

TEST_F(FontManagerTest, FontLanguagesFollowTheProbes) {
  // The base font must be reported for languages in Latin and Cyrillic script, and not for those
  // whose probes it lacks.
  std::vector<Language> latinLangs = FontManager::GetFontLanguage(*latin);
  for (Language l : {Language::English, Language::German, Language::Russian, Language::Turkish, Language::Polish})
    EXPECT_NE(std::find(latinLangs.begin(), latinLangs.end(), l), latinLangs.end()) << LanguageName(l);
  for (Language l : {Language::Japanese, Language::Korean, Language::Arabic, Language::Hindi, Language::Hebrew})
    EXPECT_EQ(std::find(latinLangs.begin(), latinLangs.end(), l), latinLangs.end()) << LanguageName(l);
  std::vector<Language> cjkLangs = FontManager::GetFontLanguage(*cjk);
  for (Language l : {Language::Japanese, Language::ChineseSimplified, Language::ChineseTraditional, Language::Korean})
    EXPECT_NE(std::find(cjkLangs.begin(), cjkLangs.end(), l), cjkLangs.end()) << LanguageName(l);
}

TEST_F(FontManagerTest, SystemFontIsTheFirstListedThatHasTheProbe) {
  // The order matters: Arabic passes over the first path and takes the second, while Korean passes
  // over two and takes the third.
  manager->systemFontPaths = [this] { return std::vector<std::string>{latin->path(), arabic->path(), cjk->path()}; };
  manager->gameObject()->SetActive(true);
  manager->InitializeOSFont(Language::Arabic);  // not marked for preloading: skipped
  EXPECT_EQ(manager->fontAssets[static_cast<size_t>(Language::Arabic)], nullptr);

  manager->fontAssetCreationDatas[static_cast<size_t>(Language::Arabic)].IsPreload = true;
  manager->fontAssetCreationDatas[static_cast<size_t>(Language::Korean)].IsPreload = true;
  manager->InitializeOSFonts();
  // A reference to the manager's own slots, so the checks after each DestroyOSFont call see the
  // change.
  auto& fonts = manager->FontAssets();
  ASSERT_NE(fonts[static_cast<size_t>(Language::Arabic)], nullptr);
  EXPECT_EQ(fonts[static_cast<size_t>(Language::Arabic)]->path(), arabic->path());
  // The loaded font is named after its language, not its family.
  EXPECT_EQ(fonts[static_cast<size_t>(Language::Arabic)]->name, "Arabic");
  EXPECT_EQ(fonts[static_cast<size_t>(Language::Korean)]->path(), cjk->path());
  EXPECT_EQ(fonts[static_cast<size_t>(Language::Japanese)], nullptr);

  // Indexes just outside both ends of the range must be accepted without effect, like the empty
  // slot below.
  manager->DestroyOSFont(-1);
  manager->DestroyOSFont(kLanguageCount);
  manager->DestroyOSFont(Language::Hindi);  // an empty slot
  manager->DestroyOSFont(Language::Arabic);
  EXPECT_EQ(fonts[static_cast<size_t>(Language::Arabic)], nullptr);

  manager->systemFontPaths = [] { return std::vector<std::string>{}; };  // a device that lists none
  // Arabic is still marked for preloading, so the slot stays empty because no path was listed, not
  // because the language was skipped.
  manager->InitializeOSFont(Language::Arabic);
  EXPECT_EQ(fonts[static_cast<size_t>(Language::Arabic)], nullptr);
}

TEST(FontManagerScene, TheInGameSceneHasOneAndEachCjkLanguageGetsItsOwnFace) {
  zumbly::testing::InGameFixture game(1);
  ASSERT_NE(FontManager::Instance(), nullptr) << "the scene made no font manager";
  struct Case {
    Language language;
    const char* family;
  };
  // The same Han character (and hangul) is drawn by the language's own regional face.
  for (Case c : {Case{Language::English, "Noto Sans CJK JP"}, {Language::ChineseSimplified, "Noto Sans CJK SC"},
                 {Language::ChineseTraditional, "Noto Sans CJK TC"}, {Language::Korean, "Noto Sans CJK KR"},
                 {Language::Japanese, "Noto Sans CJK JP"}}) {
    SCOPED_TRACE(std::string(LanguageName(c.language)));
    // Read before the language changes, to tell afterwards whether the chain was replaced.
    const uint64_t before = engine::UiFontChainGeneration();
    game.assets.language.SetValue(c.language);
    // The frame lets the language change reach the label chain before it is read.
    game.Frames(1);
    const engine::FontChain& chain = engine::UiFontChain();
    for (char32_t ch : {U'\u76F4', U'\uAC00'}) {
      engine::Font* f = chain.FontFor(ch);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->familyName(), c.family);
    }
    EXPECT_EQ(chain.FontFor(U'a')->familyName(), "Noto Sans") << "Latin stays with the base font";
    // English, the first case, is left out, as the scene may already be using its chain. Japanese
    // expects the same CJK face as English but follows Korean, so its chain does have to change.
    if (c.language != Language::English) {
      EXPECT_NE(engine::UiFontChainGeneration(), before) << "labels redraw";
    }
  }
  // Setting the same fonts again keeps the labels' rasters.
  const uint64_t now = engine::UiFontChainGeneration();
  engine::SetUiFontChain(FontManager::Instance()->Chain());
  EXPECT_EQ(engine::UiFontChainGeneration(), now);
}

TEST(SystemFonts, FontconfigListsTheInstalledFonts) {
  std::vector<std::string> paths = engine::SystemFontPaths();
  EXPECT_FALSE(paths.empty());
  // Fontconfig matching normally offers the nearest font for an unknown name; this lookup must
  // return an empty path instead, which SystemFont relies on to detect a missing family.
  EXPECT_EQ(engine::FindSystemFont("No Such Family Anywhere"), "");
  EXPECT_EQ(engine::Font::Load("/nonexistent.ttf", 12), nullptr);
}

}  // namespace
}  // namespace zumbly
