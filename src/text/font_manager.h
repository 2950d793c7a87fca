// Makes every label able to show all eighteen languages and any player name: one base font,
// one optional font per language chained behind it as fallbacks, characters added on demand,
// and language fonts built from the device's own fonts when asked.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/font.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "text/language.h"

namespace zumbly {

// How a dynamic atlas samples glyphs. Our rasterizer always draws anti-aliased coverage; the mode
// is kept with the creation data for the content's sake.
enum class GlyphRenderMode { Smooth, Raster, SDF, SDFAA };

struct FontAssetCreationData {
  Language language = Language::English;
  int FontSize = 90;
  int Padding = 9;
  int AtlasWidth = 1024;
  int AtlasHeight = 1024;
  GlyphRenderMode glyphRenderMode = GlyphRenderMode::SDFAA;
  bool IsPreload = false;  // build this language's font from the system fonts
  bool IsTargetOnly = false;
  std::vector<engine::Text*> Target;
};

class FontManager : public engine::Component {
 public:
  // A character each language needs: a font "supports" the language when it has or can add it.
  static constexpr std::array<char32_t, kLanguageCount> kProbeCharacters = {
      U'\u0061', U'\u306B', U'\u4F60', U'\u4F60', U'\uAC00', U'\u00E4', U'\u00E9', U'\u00E7', U'\u00E0',
      U'\u00EA', U'\u0434', U'\u0644', U'\u0909', U'\u011F', U'\u0061', U'\u05EA', U'\u0061', U'\u0061'};

  VariableLanguage* currentLanguage = nullptr;
  std::shared_ptr<engine::Font> baseFont;  // DefaultFontChain's first font when left empty
  std::vector<FontAssetCreationData> fontAssetCreationDatas;
  std::array<std::shared_ptr<engine::Font>, kLanguageCount> fontAssets;  // by Language value
  Language oldLanguage = Language::English;
  // Where the device's fonts are listed; tests give their own list.
  std::function<std::vector<std::string>()> systemFontPaths = engine::SystemFontPaths;

  static FontManager* Instance() { return instance; }
  const std::vector<FontAssetCreationData>& FontAssetCreationDatas() const { return fontAssetCreationDatas; }
  std::array<std::shared_ptr<engine::Font>, kLanguageCount>& FontAssets() { return fontAssets; }
  const FontAssetCreationData& GetFontAssetCreationData(Language language) const;

  // The languages whose probe the font has or can add, in Language order.
  static std::vector<Language> GetFontLanguage(const engine::Font& fontAsset);

  // Adds the characters (UTF-8) to the base font, else to the first language font that takes
  // them all. False when no font could.
  bool UpdateCharacters(std::string_view characters);

  void InitializeOSFont(int targetLanguage);
  void InitializeOSFont(Language targetLanguage) { InitializeOSFont(static_cast<int>(targetLanguage)); }
  void InitializeOSFonts();  // every language, 0 to 17
  void DestroyOSFont(int targetLanguage);
  void DestroyOSFont(Language targetLanguage) { DestroyOSFont(static_cast<int>(targetLanguage)); }

  // Base font -> first language font -> next language font ..., each with exactly one fallback.
  void BuildFallbackChain();
  // What labels are drawn with: the fallback chain, then the default fonts for anything it lacks,
  // with the CJK face of the current language.
  engine::FontChain Chain() const;
  // The CJK face a language's labels use: Chinese (either script) and Korean their own, every
  // other language the Japanese one.
  static engine::CjkFace CjkFaceFor(Language language);

  // The creation list grown or cut to eighteen entries, entry i for Language i.
  void NormalizeCreationData();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // The fonts serve every language at once; only the CJK face follows the language.
  void OnLanguageChanged();

  static inline FontManager* instance = nullptr;
  engine::Subscription languageChanged_;
};

}  // namespace zumbly
