#include "content/art.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "content/art_canvas.h"
#include "engine/log.h"
#include "engine/tasks.h"

namespace zumbly {

namespace {

// Cool and soft for the small kinds, warm and deep for the big ones; neighbours differ in hue
// so that two kinds side by side are never confused.
constexpr std::array<Rgba8, kArtKindCount> kKindColors{{
    {196, 170, 242, 255},  // One: lilac
    {112, 190, 250, 255},  // Two: sky blue
    {64, 206, 192, 255},   // Three: teal
    {118, 208, 84, 255},   // Four: green
    {206, 224, 52, 255},   // Five: lime
    {255, 206, 40, 255},   // Six: sunflower
    {255, 148, 30, 255},   // Seven: orange
    {250, 92, 150, 255},   // Eight: hot pink
    {242, 72, 36, 255},    // Nine: vermilion
    {204, 22, 48, 255},    // Ten: crimson
    {168, 36, 176, 255},   // Eleven: royal purple
}};

// For red-green deficiencies: what stays is lightness and the blue-yellow axis, so kinds close
// in size alternate between blues, yellows and darks.
constexpr std::array<Rgba8, kArtKindCount> kRedGreenColors{{
    {196, 170, 242, 255},  // One: lilac
    {90, 150, 255, 255},   // Two: blue
    {255, 235, 120, 255},  // Three: pale yellow
    {40, 70, 160, 255},    // Four: deep blue
    {230, 170, 40, 255},   // Five: amber
    {150, 200, 255, 255},  // Six: light sky
    {120, 80, 20, 255},    // Seven: brown
    {255, 220, 60, 255},   // Eight: yellow
    {70, 90, 230, 255},    // Nine: royal blue
    {250, 250, 210, 255},  // Ten: ivory
    {70, 30, 60, 255},     // Eleven: dark plum
}};

// For blue-yellow deficiencies: what stays is lightness and the red-cyan axis.
constexpr std::array<Rgba8, kArtKindCount> kBlueYellowColors{{
    {196, 170, 242, 255},  // One: lilac
    {255, 120, 130, 255},  // Two: coral
    {60, 200, 210, 255},   // Three: turquoise
    {200, 30, 60, 255},    // Four: crimson
    {170, 240, 240, 255},  // Five: pale cyan
    {255, 70, 70, 255},    // Six: red
    {0, 120, 130, 255},    // Seven: deep teal
    {255, 190, 200, 255},  // Eight: light pink
    {110, 15, 35, 255},    // Nine: maroon
    {100, 230, 220, 255},  // Ten: aqua
    {255, 90, 190, 255},   // Eleven: pink-magenta
}};

// Where a skin-0 piece shows its face, in the piece's local units (the piece's own table).
constexpr std::array<engine::Vector2, kArtKindCount> kZumblyFaceOffsets{{
    {0.48f, 0.43f},
    {0.0f, 0.18f},
    {-0.187f, 1.17f},
    {0.19f, 0.98f},
    {0.54f, 0.79f},
    {-0.19f, 0.58f},
    {0.88f, 0.41f},
    {0.107f, 0.659f},
    {0.12f, 0.645f},
    {-0.287f, 0.876f},
    {-0.88f, 0.5f},
}};

constexpr std::array<std::string_view, 5> kPartNames{"body", "face_open", "face_closed", "face_collision",
                                                     "face_alarm"};

bool ValidKind(int kind) { return kind >= 0 && kind < kArtKindCount; }

}  // namespace

Rgba8 KindColor(int kind) {
  if (!ValidKind(kind)) {
    engine::Log::Warning("art: no colour for piece kind {}, using grey", kind);
    return {128, 128, 128, 255};
  }
  return kKindColors[static_cast<size_t>(kind)];
}

Rgba8 KindColor(int kind, ColorVision palette) {
  if (!ValidKind(kind)) return KindColor(kind);
  switch (palette) {
    case ColorVision::RedGreen: return kRedGreenColors[static_cast<size_t>(kind)];
    case ColorVision::BlueYellow: return kBlueYellowColors[static_cast<size_t>(kind)];
    default: return kKindColors[static_cast<size_t>(kind)];
  }
}

namespace {
ColorVision g_piecePalette = ColorVision::Off;
}

ColorVision PiecePalette() { return g_piecePalette; }

void UsePiecePalette(ColorVision palette) {
  if (static_cast<int>(palette) < 0 || static_cast<int>(palette) >= kColorVisionCount) {
    engine::Log::Warning("art: no piece palette {}, using the game's own colours", static_cast<int>(palette));
    palette = ColorVision::Off;
  }
  if (palette == g_piecePalette) return;
  g_piecePalette = palette;
  SpriteLibrary::Shared().PaintBodies(palette);
}

engine::Vector2 ZumblyFaceOffset(int kind) {
  return ValidKind(kind) ? kZumblyFaceOffsets[static_cast<size_t>(kind)] : engine::Vector2{};
}

std::string_view PiecePartName(PiecePart part) { return kPartNames[static_cast<size_t>(part)]; }

std::string PieceSpriteName(int skin, int kind, PiecePart part) {
  return fmt::format("fruit/{}/{}/{}", skin, kind, PiecePartName(part));
}

// The skin sets as they are drawn: not yet, on their way (DrawSoon), or in.
struct SpriteLibrary::SkinState {
  std::mutex mutex;
  std::array<bool, kArtSkinCount> drawn{};
  std::array<ColorVision, kArtSkinCount> palette{};  // the colours a drawn set's bodies are in
  std::array<std::future<std::vector<art::NamedArt>>, kArtSkinCount> coming;
};

// The pictures drawn one at a time, as they are first needed: their recipes and their textures.
struct SpriteLibrary::OneOffs {
  std::mutex mutex;
  std::vector<art::ArtRecipe> recipes;
  std::vector<engine::Texture*> textures;
};

SpriteLibrary::SpriteLibrary() : skins_(std::make_unique<SkinState>()), oneOffs_(std::make_unique<OneOffs>()) {
  // Every skin's sprites now, at their sizes, with textures that wait for their pixels.
  for (int skin = 0; skin < kArtSkinCount; ++skin) {
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    for (const art::ArtLayout& l : art::SkinSetLayout(skin)) {
      if (l.picture >= static_cast<int>(pictures.size())) pictures.resize(static_cast<size_t>(l.picture) + 1);
      auto& t = pictures[static_cast<size_t>(l.picture)];
      if (!t) {
        t = std::make_shared<engine::Texture>();
        t->width = l.width;
        t->height = l.height;
        t->makePixels = [this, skin] { EnsureSkin(skin); };
        // Once the set is in, each picture given back is drawn again on its own.
        t->redrawPixels = [this, skin, l, raw = t.get()] { RedrawSkinPicture(skin, l, *raw); };
      }
      Add(l.name, t);
    }
  }
  // The board, interface, popup, ranking, ad, shop and celebration art, in that order, each picture
  // waiting for its pixels.
  for (auto list : {art::BoardArt, art::InterfaceArt, art::PopupArt, art::RankingArt, art::AdArt, art::ShopArt,
                    art::CelebrationArt})
    for (art::ArtRecipe& r : list()) {
      auto t = std::make_shared<engine::Texture>();
      t->width = r.width;
      t->height = r.height;
      const size_t index = oneOffs_->recipes.size();
      t->makePixels = [this, index] { DrawOneOff(index, false); };
      t->redrawPixels = [this, index] { DrawOneOff(index, true); };
      oneOffs_->textures.push_back(t.get());
      Add(r.name, std::move(t));
      oneOffs_->recipes.push_back(std::move(r));
    }
  // The shop's banners are composed from the finished piece pictures of each pack, when a banner
  // is first shown (which draws that pack's pieces then, not at start).
  for (int skin = 0; skin < kArtSkinCount; ++skin) {
    auto banner = std::make_shared<engine::Texture>();
    banner->width = art::kBannerWidth;
    banner->height = art::kBannerHeight;
    engine::Texture* raw = banner.get();
    banner->makePixels = [this, skin, raw] { DrawBanner(skin, *raw, false); };
    banner->redrawPixels = [this, skin, raw] { DrawBanner(skin, *raw, true); };
    Add(fmt::format("shop/banner/{}", skin), std::move(banner));
  }
}

SpriteLibrary::~SpriteLibrary() {
  for (auto& f : skins_->coming)
    if (f.valid()) f.wait();  // a set still being drawn writes nothing after this
  // A texture still held elsewhere keeps the pixels it has and no longer asks this library.
  for (auto& [name, sprite] : sprites_)
    if (sprite->texture) {
      sprite->texture->makePixels = nullptr;
      sprite->texture->redrawPixels = nullptr;
    }
}

void SpriteLibrary::DrawBanner(int skin, engine::Texture& t, bool again) const {
  // The pack's pieces lent for it go back as they were: given back, they are given back again.
  std::vector<engine::Texture*> lent;
  // A pack not drawn yet lends only the few pictures the banner shows, each drawn on its own and
  // gone with the banner: opening the shop does not draw every pack whole.
  const bool drawn = SkinDrawn(skin);
  const std::vector<art::ArtLayout> layout = drawn ? std::vector<art::ArtLayout>{} : art::SkinSetLayout(skin);
  std::map<int, std::shared_ptr<engine::Texture>> alone;  // by picture: the faces of a pack share one
  auto piece = [&](int kind, std::string_view part) -> const engine::Texture* {
    const std::string name = part == "glasses" ? fmt::format("fruit/{}/glasses", skin)
                                               : (ValidKind(kind) ? fmt::format("fruit/{}/{}/{}", skin, kind, part) : "");
    if (!drawn) {
      auto l = std::find_if(layout.begin(), layout.end(), [&](const art::ArtLayout& a) { return a.name == name; });
      if (l == layout.end()) return nullptr;
      std::shared_ptr<engine::Texture>& own = alone[l->picture];
      if (!own) own = art::DrawSkinPicture(skin, *l, PiecePalette());
      return own.get();
    }
    const engine::Sprite* soon = FindSoon(name);
    if (!soon || !soon->texture) return nullptr;
    const bool givenBack = soon->texture->pixels.empty();
    const engine::Sprite* s = Find(name);
    if (givenBack) lent.push_back(s->texture.get());
    return s->texture.get();
  };
  std::shared_ptr<engine::Texture> banner = art::SkinBanner(skin, piece);
  if (banner->width == t.width && banner->height == t.height) t.pixels = std::move(banner->pixels);
  for (engine::Texture* p : lent) engine::GivePixelsBack(*p);
  t.makePixels = nullptr;
  if (!again) ++t.version;
}

void SpriteLibrary::RedrawSkinPicture(int skin, const art::ArtLayout& l, engine::Texture& t) const {
  ColorVision palette = ColorVision::Off;
  {
    std::lock_guard<std::mutex> lock(skins_->mutex);
    palette = skins_->palette[static_cast<size_t>(skin)];
  }
  std::shared_ptr<engine::Texture> drawn = art::DrawSkinPicture(skin, l, palette);
  if (drawn && drawn->width == t.width && drawn->height == t.height)
    t.pixels = std::move(drawn->pixels);
  else
    t.pixels.assign(static_cast<size_t>(t.width) * static_cast<size_t>(t.height), 0u);  // as laid out, clear
  t.makePixels = nullptr;
}

void SpriteLibrary::PaintBodies(ColorVision palette) const {
  std::vector<std::pair<int, std::future<std::vector<art::NamedArt>>>> sets;
  for (int skin = 0; skin < kArtSkinCount; ++skin)
    if (SkinDrawn(skin)) sets.emplace_back(skin, std::async(engine::kBackgroundLaunch, art::DrawBodies, skin, palette));
  // Skin sets not drawn yet take the palette when they are drawn.
  for (auto& [skin, set] : sets) {
    for (auto& a : set.get()) {
      const engine::Sprite* sprite = FindSoon(a.name);
      if (!sprite || !sprite->texture) continue;
      sprite->texture->pixels = std::move(a.texture->pixels);
      sprite->texture->makePixels = nullptr;  // they are in, whether or not they had been given back
      ++sprite->texture->version;
    }
    std::lock_guard<std::mutex> lock(skins_->mutex);
    skins_->palette[static_cast<size_t>(skin)] = palette;
  }
}

void SpriteLibrary::Install(int skin, std::vector<art::NamedArt> set) const {
  for (art::NamedArt& a : set) {
    auto it = sprites_.find(a.name);
    if (it == sprites_.end() || !a.texture) continue;
    engine::Sprite& sp = *it->second;
    engine::Texture& t = *sp.texture;
    if (!t.pixels.empty() && t.makePixels == nullptr) continue;  // a shared picture, already in
    if (a.texture->width != t.width || a.texture->height != t.height) {
      engine::Log::Warning("art: \"{}\" drawn at {}x{}, laid out at {}x{}; using the drawing", a.name, a.texture->width,
                           a.texture->height, t.width, t.height);
      t.width = a.texture->width;
      t.height = a.texture->height;
      sp.rect = {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)};
    }
    t.pixels = std::move(a.texture->pixels);
    t.makePixels = nullptr;
    ++t.version;
  }
  // The bodies in the palette chosen meanwhile, if it is not the game's own.
  skins_->palette[static_cast<size_t>(skin)] = PiecePalette();
  if (PiecePalette() != ColorVision::Off)
    for (art::NamedArt& a : art::DrawBodies(skin, PiecePalette()))
      if (auto it = sprites_.find(a.name); it != sprites_.end() && a.texture) {
        it->second->texture->pixels = std::move(a.texture->pixels);
        ++it->second->texture->version;
      }
  // Pictures the drawing did not hand out (none should be) stop asking for it.
  for (const art::ArtLayout& l : art::SkinSetLayout(skin))
    if (auto it = sprites_.find(l.name); it != sprites_.end()) it->second->texture->makePixels = nullptr;
  skins_->drawn[static_cast<size_t>(skin)] = true;
}

void SpriteLibrary::DrawOneOff(size_t index, bool again) const {
  std::lock_guard<std::mutex> lock(oneOffs_->mutex);
  engine::Texture& t = *oneOffs_->textures[index];
  if (!t.makePixels || !t.pixels.empty()) return;  // drawn already
  const art::ArtRecipe& r = oneOffs_->recipes[index];
  std::shared_ptr<engine::Texture> drawn = r.draw();
  if (drawn && drawn->width == t.width && drawn->height == t.height) {
    t.pixels = std::move(drawn->pixels);
  } else {
    // A recipe whose size is not its drawing's: an empty picture of the promised size, so that
    // every sprite stays as laid out.
    engine::Log::Warning("art: \"{}\" drawn at {}x{}, laid out at {}x{}; left clear", r.name, drawn ? drawn->width : 0,
                         drawn ? drawn->height : 0, t.width, t.height);
    t.pixels.assign(static_cast<size_t>(t.width) * static_cast<size_t>(t.height), 0u);
  }
  t.makePixels = nullptr;
  if (!again) ++t.version;  // drawn again: the same pixels
}

void SpriteLibrary::EnsureSkin(int skin) const {
  if (skin < 0 || skin >= kArtSkinCount) return;
  std::unique_lock<std::mutex> lock(skins_->mutex);
  if (skins_->drawn[static_cast<size_t>(skin)]) return;
  std::future<std::vector<art::NamedArt>> coming = std::move(skins_->coming[static_cast<size_t>(skin)]);
  std::vector<art::NamedArt> set = coming.valid() ? coming.get() : art::DrawSkinSet(skin);
  Install(skin, std::move(set));
}

void SpriteLibrary::DrawSoon(int skin) const {
  if (skin < 0 || skin >= kArtSkinCount) return;
  std::lock_guard<std::mutex> lock(skins_->mutex);
  auto& coming = skins_->coming[static_cast<size_t>(skin)];
  if (skins_->drawn[static_cast<size_t>(skin)] || coming.valid()) return;
  coming = std::async(engine::kBackgroundLaunch, art::DrawSkinSet, skin);
}

bool SpriteLibrary::SkinDrawn(int skin) const {
  if (skin < 0 || skin >= kArtSkinCount) return false;
  std::lock_guard<std::mutex> lock(skins_->mutex);
  return skins_->drawn[static_cast<size_t>(skin)];
}

std::vector<const engine::Sprite*> SpriteLibrary::SkinSprites(int skin) const {
  std::vector<const engine::Sprite*> out;
  if (skin < 0 || skin >= kArtSkinCount) return out;
  for (const art::ArtLayout& l : art::SkinSetLayout(skin))
    if (const engine::Sprite* s = FindSoon(l.name)) out.push_back(s);
  return out;
}

const std::vector<std::string>& SpriteLibrary::Names() const {
  for (int skin = 0; skin < kArtSkinCount; ++skin) EnsureSkin(skin);
  return names_;
}

const SpriteLibrary& SpriteLibrary::Shared() {
  static const SpriteLibrary library;
  return library;
}

void SpriteLibrary::Add(std::string name, std::shared_ptr<engine::Texture> texture, float pixelsPerUnit) {
  auto sprite = std::make_unique<engine::Sprite>();
  sprite->name = name;
  sprite->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  sprite->texture = std::move(texture);
  sprite->pixelsPerUnit = pixelsPerUnit;
  names_.push_back(name);
  sprites_[std::move(name)] = std::move(sprite);
}

const engine::Sprite* SpriteLibrary::FindDrawn(std::string_view name, bool draw) const {
  // "fruit/<skin>/...": that skin's set is drawn first.
  if (draw && name.starts_with("fruit/")) {
    int skin = -1;
    std::from_chars(name.data() + 6, name.data() + name.size(), skin);
    EnsureSkin(skin);
  }
  auto it = sprites_.find(name);  // the map itself never changes after the constructor
  if (it == sprites_.end()) return nullptr;
  // Any other picture asked for by name is drawn then and there, as a skin set is.
  if (draw) engine::EnsurePixels(*it->second->texture);
  return it->second.get();
}

const engine::Sprite* SpriteLibrary::Find(std::string_view name) const { return FindDrawn(name, true); }

const engine::Sprite* SpriteLibrary::Get(std::string_view name) const {
  if (const engine::Sprite* s = FindSoon(name)) return s;
  engine::Log::Warning("art: no sprite named \"{}\", showing the stand-in", name);
  return FindSoon("missing");
}

const engine::Sprite* SpriteLibrary::Piece(int skin, int kind, PiecePart part) const {
  if (skin < 0 || skin >= kArtSkinCount || !ValidKind(kind)) return nullptr;
  return Find(PieceSpriteName(skin, kind, part));
}

const engine::Sprite* SpriteLibrary::PieceSoon(int skin, int kind, std::string_view part) const {
  for (size_t i = 0; i < kPartNames.size(); ++i)
    if (kPartNames[i] == part && skin >= 0 && skin < kArtSkinCount && ValidKind(kind))
      return FindDrawn(PieceSpriteName(skin, kind, static_cast<PiecePart>(i)), false);
  return nullptr;
}

const engine::Sprite* SpriteLibrary::Piece(int skin, int kind, std::string_view part) const {
  for (size_t i = 0; i < kPartNames.size(); ++i)
    if (kPartNames[i] == part) return Piece(skin, kind, static_cast<PiecePart>(i));
  return nullptr;
}

}  // namespace zumbly
