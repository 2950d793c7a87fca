#include "content/hud_content.h"

#include <string>

#include "content/ingame_scene.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "presentation/safe_area.h"
#include "presentation/tween.h"
#include "text/localized_string.h"
#include "text/text_keys.h"

namespace zumbly {

namespace {
const engine::Color kInk{0.30f, 0.18f, 0.12f, 1.0f};
const engine::Vector2 kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottom{0.5f, 0},
    kBottomRight{1, 0}, kCentre{0.5f, 0.5f};

engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 anchor, engine::Vector2 pos,
                            engine::Vector2 size, bool active = true) {
  engine::GameObject* g = engine::GameObject::Create(name, parent, active);
  auto* rt = g->AddComponent<engine::RectTransform>();
  // Pivots are centred, so the pop-in, the hanger swing and the pulse grow from the middle.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = kCentre;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

engine::Image* Picture(const char* name, engine::Transform* parent, engine::Vector2 anchor, engine::Vector2 pos,
                       engine::Vector2 size, const engine::Sprite* sprite, bool hit = false) {
  auto* image = Rect(name, parent, anchor, pos, size)->gameObject()->AddComponent<engine::Image>();
  image->sprite = sprite;
  image->raycastTarget = hit;
  return image;
}

engine::Text* Label(const char* name, engine::Transform* parent, engine::Vector2 anchor, engine::Vector2 pos,
                    engine::Vector2 size, int fontSize, engine::TextAnchor align) {
  auto* t = Rect(name, parent, anchor, pos, size)->gameObject()->AddComponent<engine::Text>();
  t->fontSize = fontSize;
  t->bold = true;
  t->color = kInk;
  t->alignment = align;
  t->raycastTarget = false;
  return t;
}

// A label whose text is one key of the localization table.
void Localize(engine::Text* label, const GoogleSheetTable* table, std::string_view key) {
  if (!table) return;
  auto* ls = label->gameObject()->AddComponent<LocalizedString>();
  ls->textComponent = label;
  ls->table = table;
  ls->SetText(keys::KeyRef(key));
  ls->UpdateString();
}

// A round button: the plate takes the taps, the icon sits on it.
engine::Button* IconButton(const char* name, engine::Transform* parent, engine::Vector2 anchor, engine::Vector2 pos,
                           float size, const SpriteLibrary& lib, const char* icon) {
  engine::Image* plate = Picture(name, parent, anchor, pos, {size, size}, lib.Get("ui/next_frame"), true);
  Picture("Icon", plate->transform(), kCentre, {0, 0}, {size * 0.72f, size * 0.72f}, lib.Get(icon));
  return plate->gameObject()->AddComponent<engine::Button>();
}

// A body picture with its face as a child, so scaling the body scales both.
FruitDisplay PiecePicture(const char* name, engine::Transform* parent, engine::Vector2 anchor, engine::Vector2 pos,
                          float size) {
  FruitDisplay d;
  d.ImageTarget = Picture(name, parent, anchor, pos, {size, size}, nullptr);
  d.ImageTarget->preserveAspect = true;
  d.FaceTarget = Picture("Face", d.ImageTarget->transform(), kCentre, {0, 0}, {size, size}, nullptr);
  d.FaceTarget->preserveAspect = true;
  return d;
}
}  // namespace

Hud BuildHud(GameAssets& assets, const SpriteLibrary& lib, const GoogleSheetTable* table) {
  Hud h;
  engine::GameObject* root = engine::GameObject::Create("InGame");
  h.canvas = root->AddComponent<engine::Canvas>();
  h.canvas->sortingOrder = 10;
  // The layout below is for 1080 x 1920. A narrower window gets a taller canvas rather than a
  // squeezed row, and a wider one keeps the HUD in a 1080-wide column over the board, inside the
  // safe area, so nothing overlaps and every label sits on the backdrop.
  h.canvas->fitReferenceInside = true;
  engine::RectTransform* column = Rect("SafeArea", root->transform(), {0, 0}, {0, 0}, {1080, 1920});
  h.safeArea = column->gameObject()->AddComponent<SafeAreaColumn>();
  h.safeArea->maxWidth = 1080;
  engine::Transform* c = column->transform();

  // Top band: best score, score, next piece. It stays clear of the held piece under it, and the
  // three never share a pixel: best 44..304, score 340..740, the next piece's frame 870..1040.
  engine::Text* bestCaption = Label("BestCaption", c, kTopLeft, {174, -58}, {260, 56}, 40, engine::TextAnchor::MiddleLeft);
  Localize(bestCaption, table, keys::kBest);
  h.maxScoreText = Label("MaxScoreText", c, kTopLeft, {174, -132}, {260, 90}, 64, engine::TextAnchor::MiddleLeft);
  h.scoreText = Label("ScoreText", c, kTop, {0, -111}, {400, 150}, 110, engine::TextAnchor::MiddleCenter);

  // The next piece hangs in its frame under the swinging lamp.
  engine::Image* light = Picture("HangerLight", c, kTopRight, {-125, -100}, {230, 230}, lib.Get("ui/hanger_light"));
  light->ambient = true;  // it breathes for ever: a resting game may leave it as it stands
  engine::Image* nextFrame = Picture("NextFrame", c, kTopRight, {-125, -115}, {170, 170}, lib.Get("ui/next_frame"));
  FruitDisplay nextPicture = PiecePicture("Next", c, kTopRight, {-125, -115}, 120);
  h.next = nextPicture.ImageTarget;
  h.face = nextPicture.FaceTarget;
  engine::Text* nextCaption = Label("NextCaption", c, kTopRight, {-125, -222}, {170, 44}, 34, engine::TextAnchor::MiddleCenter);
  Localize(nextCaption, table, keys::kNext);

  // Under the box: two buttons each side and the ring of evolution between them, smallest kind
  // on the left, along the upper half of an ellipse.
  engine::Button* settings = IconButton("SettingsButton", c, kBottomLeft, {66, 88}, 100, lib, "ui/settings");
  engine::Button* ranking = IconButton("RankingButton", c, kBottomLeft, {178, 88}, 100, lib, "ui/ranking");
  engine::Button* skinShop = IconButton("SkinShopButton", c, kBottomRight, {-178, 88}, 100, lib, "ui/skin");
  engine::Button* shop = IconButton("ShopButton", c, kBottomRight, {-66, 88}, 100, lib, "ui/shop");
  // The coin counter over the two right-hand buttons. It reaches up over the box's wooden floor
  // on tall windows, where the dark ink would not stand out: a pale plate keeps it readable.
  Picture("CoinPlate", c, kBottomRight, {-124, 172}, {236, 62}, lib.Get("ui/panel"));
  Picture("CoinIcon", c, kBottomRight, {-210, 172}, {50, 50}, lib.Get("ui/coin"));
  engine::Text* coinText = Label("CoinText", c, kBottomRight, {-100, 172}, {170, 56}, 42, engine::TextAnchor::MiddleLeft);
  coinText->glyphRun = true;  // it counts up frame by frame as coins land
  engine::Image* redDot = Picture("RedDot", shop->transform(), kTopRight, {-14, -14}, {36, 36}, lib.Get("ui/red_dot"));
  redDot->gameObject()->SetActive(false);
  // A coin landing on the shop button swells it to 1.25 and back in 0.3 s of game time.
  auto* pulse = shop->gameObject()->AddComponent<TweenUI>();
  pulse->scaleDuration = 0.3f;
  pulse->scaleX = pulse->scaleY = Curve{{{0.0f, 1.0f}, {0.5f, 1.25f}, {1.0f, 1.0f}}};
  pulse->scaleZ = Curve::Constant(1.0f);

  // Pictures grow with the kind and sit side by side along a shallow arch.
  constexpr float kRingWidth = 600, kGap = 3;
  engine::RectTransform* ring = Rect("Ring", c, kBottom, {0, 85}, {kRingWidth, 170});
  std::vector<float> sizes;
  float total = 0;
  for (int k = 0; k < kPieceKindCount; ++k) total += sizes.emplace_back(34.0f + 3.0f * static_cast<float>(k));
  total += kGap * (kPieceKindCount - 1);
  std::vector<FruitDisplay> displays;
  float x = -total * 0.5f;
  for (int k = 0; k < kPieceKindCount; ++k) {
    const float size = sizes[static_cast<size_t>(k)];
    const float u = (x + size * 0.5f) / (total * 0.5f);  // -1 .. 1 across the ring
    const engine::Vector2 at{x + size * 0.5f, 8.0f + 22.0f * (1.0f - u * u) - (size - 34.0f) * 0.25f};
    displays.push_back(PiecePicture(("Display" + std::to_string(k)).c_str(), ring->transform(), kCentre, at, size));
    x += size + kGap;
  }

  engine::Button* debug = IconButton("DebugButton", c, kTopLeft, {72, -215}, 56, lib, "ui/settings");

  InGame* g = root->AddComponent<InGame>();
  g->next = h.next;
  g->face = h.face;
  g->scoreText = h.scoreText;
  g->maxScoreText = h.maxScoreText;
  g->shopButton = shop;
  g->rankingButton = ranking;
  g->settingsButton = settings;
  g->table = table;
  g->shareSubjectID = std::string(keys::kShareSubject);
  g->shareUrlID = std::string(keys::kShareUrl);
  g->cloudData = &assets.cloudData;
  g->debugButton = debug;
  g->score = &assets.score;
  g->redDot = redDot->gameObject();
  g->tween = pulse;
  g->skinShopButton = skinShop;
  g->hangerLight = light->transform();
  g->displays = std::move(displays);
  g->coin = &assets.coin;
  g->coinPrev = &assets.coinPrev;
  g->coinText = coinText;
  h.inGame = g;
  h.blocks = {bestCaption->rectTransform(), h.maxScoreText->rectTransform(), h.scoreText->rectTransform(),
              nextFrame->rectTransform(),   settings->GetComponent<engine::RectTransform>(),
              ranking->GetComponent<engine::RectTransform>(), ring,
              skinShop->GetComponent<engine::RectTransform>(), shop->GetComponent<engine::RectTransform>()};
  h.hangerLight = light;
  h.labels = {bestCaption, h.maxScoreText, h.scoreText, nextCaption, coinText};
  return h;
}

}  // namespace zumbly
