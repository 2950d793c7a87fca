/*
 * Keeps one base font and one slot per language, links the filled ones as fallbacks and hands the
 * UI a combined font chain. Awake claims the single instance and sizes the creation list; Start
 * then fills the slots marked for preloading, links them and publishes the chain, in that order
 * because linking sees only slots already filled. A language change reloads no font: it only
 * publishes a freshly built chain. A component that did not get the instance does nothing in these
 * steps.
 */
#include "text/font_manager.h"

#include <algorithm>
#include <unordered_set>

#include "engine/log.h"

namespace zumbly {

void FontManager::Awake() {
  if (!engine::ClaimSingleInstance(this, instance)) return;
  NormalizeCreationData();
  if (!baseFont && !engine::DefaultFontChain().empty()) baseFont = engine::DefaultFontChain().fonts().front();
}

void FontManager::Start() {
  if (instance != this) return;
  // Only languages marked for preloading are built; by default none are and the content's fonts
  // (or the default chain behind them) serve.
  InitializeOSFonts();
  BuildFallbackChain();
  engine::SetUiFontChain(Chain());
}

void FontManager::OnEnable() {
  if (instance != this || !currentLanguage) return;
  languageChanged_ = currentLanguage->OnValueChanged().Subscribe<&FontManager::OnLanguageChanged>(this);
}

void FontManager::OnDisable() { languageChanged_.Reset(); }

void FontManager::OnDestroy() {
  // Only the holder of the instance empties the UI's chain, so destroying a duplicate leaves the
  // live manager's fonts in use.
  if (!engine::ReleaseSingleInstance(this, instance)) return;
  engine::SetUiFontChain({});
}

void FontManager::NormalizeCreationData() {
  // A list of 3 entries grows to 18, the 15 new ones with default settings and so not preloaded.
  // Existing entries keep their settings, but their language is overwritten to match their
  // position.
  fontAssetCreationDatas.resize(kLanguageCount);
  for (int i = 0; i < kLanguageCount; ++i) fontAssetCreationDatas[static_cast<size_t>(i)].language = static_cast<Language>(i);
}

const FontAssetCreationData& FontManager::GetFontAssetCreationData(Language language) const {
  // Throws std::out_of_range for Language::End, or for any language past the end of a list not yet
  // normalized.
  return fontAssetCreationDatas.at(static_cast<size_t>(language));
}

std::vector<Language> FontManager::GetFontLanguage(const engine::Font& fontAsset) {
  std::vector<Language> out;
  // Languages can share a probe, so one font may be listed for several: both Chinese entries test
  // U+4F60 and are reported together.
  for (int i = 0; i < kLanguageCount; ++i)
    if (fontAsset.HasOrCanAdd(kProbeCharacters[static_cast<size_t>(i)])) out.push_back(static_cast<Language>(i));
  return out;
}

bool FontManager::UpdateCharacters(std::string_view characters) {
  std::u32string chars = engine::DecodeUtf8(characters);
  if (baseFont && baseFont->TryAddCharacters(chars)) return true;
  for (const auto& font : fontAssets)
    if (font && font->TryAddCharacters(chars)) return true;
  engine::Log::Warning("FontManager: no font can show \"{}\"", characters);
  return false;
}

void FontManager::BuildFallbackChain() {
  std::shared_ptr<engine::Font> link = baseFont;
  for (const auto& font : fontAssets) {
    if (!font) continue;
    if (link) {
      // Clearing first keeps a single fallback per link when the chain is built again. With a base
      // font and slots 1 and 4 filled, the links run base, slot 1, slot 4.
      link->fallbackFontTable.clear();
      link->fallbackFontTable.push_back(font);
    }
    link = font;
  }
}

engine::CjkFace FontManager::CjkFaceFor(Language language) {
  switch (language) {
    case Language::ChineseSimplified: return engine::CjkFace::SimplifiedChinese;
    case Language::ChineseTraditional: return engine::CjkFace::TraditionalChinese;
    case Language::Korean: return engine::CjkFace::Korean;
    default: return engine::CjkFace::Japanese;
  }
}

void FontManager::OnLanguageChanged() {
  if (instance == this) engine::SetUiFontChain(Chain());
}

engine::FontChain FontManager::Chain() const {
  engine::FontChain chain = engine::FontChain::FromFallbacks(baseFont);
  // The base font may itself come from the default chain (see Awake), so fonts already present are
  // remembered by address and not added twice. Content fonts stay ahead of the defaults.
  std::unordered_set<const engine::Font*> have;
  for (const auto& f : chain.fonts()) have.insert(f.get());
  const Language language = currentLanguage ? currentLanguage->Value() : Language::English;
  for (const auto& f : engine::DefaultFontChain(CjkFaceFor(language)).fonts())
    if (have.insert(f.get()).second) chain.Add(f);
  return chain;
}

void FontManager::InitializeOSFont(int targetLanguage) {
  if (targetLanguage < 0 || targetLanguage >= kLanguageCount) return;
  if (fontAssetCreationDatas.size() != static_cast<size_t>(kLanguageCount)) NormalizeCreationData();
  const auto index = static_cast<size_t>(targetLanguage);
  const FontAssetCreationData& data = fontAssetCreationDatas[index];
  // A filled slot is kept, so calling this again loads nothing for it.
  if (!data.IsPreload || fontAssets[index]) return;
  std::vector<std::string> paths = systemFontPaths ? systemFontPaths() : std::vector<std::string>{};
  if (paths.empty()) return;
  const auto target = static_cast<Language>(targetLanguage);
  // The first path whose font loads and passes the target's probe wins, so the order of the list
  // decides.
  for (const std::string& path : paths) {
    std::shared_ptr<engine::Font> font = engine::Font::Load(path, data.FontSize);
    if (!font) continue;
    std::vector<Language> langs = GetFontLanguage(*font);
    if (std::find(langs.begin(), langs.end(), target) == langs.end()) continue;  // released with `font`
    // Named before the move, which leaves `font` null.
    font->name = std::string(LanguageName(target));
    fontAssets[index] = std::move(font);
    return;
  }
  engine::Log::Warning("FontManager: no system font has the {} probe character", LanguageName(target));
}

void FontManager::InitializeOSFonts() {
  for (int i = 0; i < kLanguageCount; ++i) InitializeOSFont(i);
}

void FontManager::DestroyOSFont(int targetLanguage) {
  if (targetLanguage < 0 || targetLanguage >= kLanguageCount) return;
  // An emptied slot can be filled again by InitializeOSFont.
  fontAssets[static_cast<size_t>(targetLanguage)].reset();
}

}  // namespace zumbly
