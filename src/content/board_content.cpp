/*
 * Builds a board out of engine objects: shared variables and catalogue, the box's static
 * colliders, the deadline's trigger areas, and templates for pieces, effects and coins. Each
 * template is a closure that makes one new object under a given parent; BoardPoolElements lists
 * them with a parent and a count of dormant copies. A BoardAssets comes first, since the piece
 * templates hold its address and the pool list takes its effect sprites. The deadline heights
 * derive from a BoxLayout, so pass the one the box was built from.
 */
#include "content/board_content.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "game/deadline.h"
#include "game/coin.h"
#include "game/effect.h"
#include "game/fruit.h"
#include "game/fruit_shader.h"
#include "game/warning_line.h"
#include "presentation/effects.h"
#include "presentation/sprite_animation.h"

namespace zumbly {

// The order matters: the catalogue must be loaded before its skin count is read, and the settings
// must point at the skin variables before BuildFruitData receives them. A catalogue of 3 skins
// gives flags true, false, false.
BoardAssets::BoardAssets(const PieceSpriteSource& sprites, const std::string& cataloguePath) : spriteSource(sprites) {
  LoadCatalogue(cataloguePath, catalogue);
  for (int i = 0; i < catalogue.skins; ++i) hasSkins.push_back(std::make_unique<VariableBool>(i == 0));
  fruitSettings.currentSkin = &currentSkin;
  for (auto& h : hasSkins) fruitSettings.hasSkins.push_back(h.get());
  BuildFruitData(fruitSettings, catalogue, spriteSource);
}

// Works through the common base class on a list written out by hand, so a variable added to
// BoardAssets is reset only once it is named here too.
void BoardAssets::ResetVariables() {
  for (VariableBase* v : std::initializer_list<VariableBase*>{&score, &coin, &coinPrev, &currentSkin, &vibration,
                                                              &reducedMotion, &colorVision})
    v->OnEnable();
  for (auto& h : hasSkins) h->OnEnable();
}

void SetUpLayers() {
  engine::LayerMask::SetLayerName(0, "Default");
  engine::LayerMask::SetLayerName(5, "UI");
  engine::LayerMask::SetLayerName(kFruitLayer, "Fruit");
}

namespace {
engine::GameObject* StaticBox(const char* name, engine::Transform* parent, engine::Vector2 center, engine::Vector2 size) {
  engine::GameObject* g = engine::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition({center.x, center.y, 0});
  auto* c = g->AddComponent<engine::BoxCollider2D>();
  c->SetSize(size);
  c->friction = 0.4f;
  return g;
}
}  // namespace

// Positions are centres, so each part is pushed out by half a thickness to put its inner face on
// the layout's line. With the defaults the floor's centre is at y -6.5 and its top at -6; the left
// wall's centre is at x -4 and its inner face at -3.5.
Box BuildBox(const BoxLayout& l, engine::Transform* parent) {
  Box b;
  b.root = engine::GameObject::Create("Box", parent);
  engine::Transform* t = b.root->transform();
  float w = l.innerWidth, th = l.thickness;
  // Wider than the opening by one thickness on either side, so the floor also closes the corners
  // under the walls.
  b.floor = StaticBox("Floor", t, {0, l.floorY - th * 0.5f}, {w + 2 * th, th});
  b.leftWall = StaticBox("WallLeft", t, {l.left() - th * 0.5f, l.floorY + l.wallHeight * 0.5f}, {th, l.wallHeight});
  b.rightWall = StaticBox("WallRight", t, {l.right() + th * 0.5f, l.floorY + l.wallHeight * 0.5f}, {th, l.wallHeight});
  return b;
}

namespace {
// A static trigger spanning the box's inner width between two heights.
engine::GameObject* TriggerArea(const char* name, engine::Transform* parent, float width, float bottom, float top) {
  engine::GameObject* g = engine::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition({0, (bottom + top) * 0.5f, 0});
  auto* c = g->AddComponent<engine::BoxCollider2D>();
  c->SetSize({width, top - bottom});
  c->SetTrigger(true);
  return g;
}

// A sprite stretched across the box at a height; a missing sprite leaves the renderer empty.
engine::SpriteRenderer* BandSprite(engine::GameObject* g, const engine::Sprite* sprite, float width, int order) {
  auto* sr = g->AddComponent<engine::SpriteRenderer>();
  sr->sprite = sprite;
  sr->sortingOrder = order;
  // Only x is scaled, so the line keeps its own thickness: a sprite 3.5 units wide gets scale 2
  // over a width of 7. The width test also prevents a division by zero.
  if (sprite && sprite->sizeInUnits().x > 0) g->transform()->SetLocalScale({width / sprite->sizeInUnits().x, 1, 1});
  return sr;
}
}  // namespace

DeadlineAreas BuildDeadlineAreas(const BoxLayout& box, const DeadlineLayout& l, engine::Transform* parent,
                                 const engine::Sprite* lineSprite, const engine::Sprite* warningSprite) {
  engine::Engine::BuildScope scope;  // the components wake with their links set
  DeadlineAreas a;
  // Heights are local to the parent and count from the top of the walls. The defaults give wallTop
  // -6 + 11 = 5, the line at 5 - 2 = 3 and the areas' top at 5 + 3 = 8.
  const float wallTop = box.floorY + box.wallHeight;
  const float lineY = wallTop - l.lineBelowTop;
  const float top = wallTop + l.areaAboveTop;

  a.deadlinePosition = engine::GameObject::Create("DeadlinePosition", parent);
  a.deadlinePosition->transform()->SetLocalPosition({0, lineY, 0});
  BandSprite(a.deadlinePosition, lineSprite, box.innerWidth, 5);

  a.deadline = TriggerArea("Deadline", parent, box.innerWidth, lineY - l.areaBelowLine, top);
  a.deadlineComponent = a.deadline->AddComponent<Deadline>();
  a.deadlineComponent->boxCollider = a.deadline->GetComponent<engine::BoxCollider2D>();
  a.deadlineComponent->deadlinePosition = a.deadlinePosition;

  // Reaches lower than the deadline area, from 1.5 instead of 2.75 with the defaults, so a rising
  // pile enters this one first.
  a.warning = TriggerArea("WarningLine", parent, box.innerWidth, lineY - l.warningDepth, top);
  // The blinking sprite sits on the line, on its own object so that its scale leaves the area alone.
  engine::GameObject* glow = engine::GameObject::Create("Warning", parent);
  glow->transform()->SetLocalPosition({0, lineY, 0});
  engine::SpriteRenderer* sr = BandSprite(glow, warningSprite, box.innerWidth, 4);
  sr->color.a = 0.0f;
  a.warningLine = a.warning->AddComponent<WarningLine>();
  a.warningLine->deadline = sr;
  return a;
}

// The closure keeps the address of the assets, not a copy, and uses it on each call, so the assets
// must outlive the template and whatever pool holds it.
engine::Template PieceTemplate(FruitKind kind, BoardAssets& assets) {
  BoardAssets* a = &assets;
  return [kind, a](engine::Transform* parent) -> engine::GameObject* {
    engine::GameObject* root = engine::GameObject::Create(std::string(FruitKindName(kind)), parent);
    root->SetLayer(kFruitLayer);
    auto* rb = root->AddComponent<engine::Rigidbody2D>();
    auto* circle = root->AddComponent<engine::CircleCollider2D>();
    circle->SetRadius(1.0f);
    circle->friction = 0.3f;
    circle->bounciness = 0.05f;
    // Both colliders are made up front with only the circle enabled. The Fruit gets links to both,
    // so changing shape needs no new component.
    auto* box = root->AddComponent<engine::BoxCollider2D>();
    box->SetEnabled(false);
    box->friction = 0.3f;

    // Makes one picture layer with a FruitShader tied to its own renderer. Orders 10, 11 and 12
    // stack body, face and glasses above the deadline's bands (4 and 5) and below the merge
    // effects (20).
    auto sprite = [](const char* name, engine::Transform* under, int order) {
      engine::GameObject* g = engine::GameObject::Create(name, under);
      auto* sr = g->AddComponent<engine::SpriteRenderer>();
      sr->sortingOrder = order;
      g->AddComponent<FruitShader>()->spriteRenderer = sr;
      return g;
    };
    engine::GameObject* bodyObj = sprite("Body", root->transform(), 10);
    engine::GameObject* faceObj = sprite("Face", root->transform(), 11);
    engine::GameObject* glassesObj = sprite("Glasses", root->transform(), 12);
    glassesObj->SetActive(false);

    auto* f = root->AddComponent<Fruit>();
    f->kind = kind;
    f->rigid = rb;
    f->circleCollider = circle;
    f->boxCollider = box;
    f->body = bodyObj;
    f->face = faceObj;
    f->glasses = glassesObj;
    f->spriteRenderer = bodyObj->GetComponent<engine::SpriteRenderer>();
    f->faceSpriteRenderer = faceObj->GetComponent<engine::SpriteRenderer>();
    f->screenSizeChangedEvent = &a->screenSizeChanged;
    for (engine::GameObject* g : {bodyObj, faceObj, glassesObj}) f->fruitShaders.push_back(g->GetComponent<FruitShader>());
    return root;
  };
}

engine::Template EffectTemplate(float duration) {
  return [duration](engine::Transform* parent) -> engine::GameObject* {
    engine::GameObject* g = engine::GameObject::Create("Effect", parent);
    g->AddComponent<engine::SpriteRenderer>()->sortingOrder = 20;
    g->AddComponent<Effect>()->duration = duration;
    return g;
  };
}

engine::Template CloudTemplate(const EffectSprites& sprites, float duration) {
  // The template owns this copy of the frame list, so `sprites` may go away after the call; the
  // sprites the list points to may not.
  std::vector<const engine::Sprite*> frames = sprites.cloud;
  return [frames, duration](engine::Transform* parent) -> engine::GameObject* {
    engine::GameObject* g = engine::GameObject::Create("Effect", parent);
    g->AddComponent<engine::SpriteRenderer>()->sortingOrder = 20;
    auto* e = g->AddComponent<SpriteEffect>();
    e->sprites = frames;
    e->duration = duration;
    return g;
  };
}

engine::Template BurstTemplate(const engine::Sprite* sprite, engine::Color color, float speed, float duration) {
  return [=](engine::Transform* parent) -> engine::GameObject* {
    engine::GameObject* g = engine::GameObject::Create("Effect", parent);
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->sprite = sprite;
    ps->count = 3;
    ps->size = 0.6f;
    ps->speed = speed;
    // The particles end a little before their object: with a duration of 0.6 s they live 0.54 s,
    // so none is cut off when the Effect's time is up.
    ps->lifetime = duration * 0.9f;
    ps->color = color;
    g->AddComponent<Effect>()->duration = duration;
    ps->Build();  // the particles last: the ids of a burst keep the order the update order relies on
    return g;
  };
}

engine::Template CoinTemplate(const engine::Sprite* sprite) {
  return [sprite](engine::Transform* parent) -> engine::GameObject* {
    engine::GameObject* g = engine::GameObject::Create("Coin", parent);
    auto* rt = g->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {72, 72};
    auto* image = g->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->raycastTarget = false;
    image->SetEnabled(sprite != nullptr);
    g->AddComponent<Coin>();
    return g;
  };
}

engine::Template CoinTextTemplate() {
  return [](engine::Transform* parent) -> engine::GameObject* {
    engine::GameObject* g = engine::GameObject::Create("CoinText", parent);
    auto* rt = g->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {360, 100};
    auto* label = g->AddComponent<engine::Text>();
    label->fontSize = 72;
    label->bold = true;
    label->color = {1.0f, 0.78f, 0.16f, 1};
    label->raycastTarget = false;
    g->AddComponent<Animator>();
    auto* ct = g->AddComponent<CoinText>();
    ct->text = label;
    return g;
  };
}

namespace {
// Dormant instances per kind (pieces smallest first): a little over the most of each that bot
// games of many seeds had in use at once (13 of the smallest piece, 48 of each burst while
// chains of merges run, 10 coins), so that play builds nothing.
constexpr int kDormantPieces[kPieceKindCount] = {16, 14, 14, 13, 11, 8, 6, 5, 3, 2, 1};
// The burst count applies to each of the two burst elements, so 96 burst objects lie dormant in
// all.
constexpr int kDormantClouds = 20, kDormantBursts = 48, kDormantCoins = 12, kDormantCoinTexts = 3;
}  // namespace

// Element k makes FruitKind k for the pieces, and the five others follow from index
// kPieceKindCount on, so inserting an element shifts those behind it.
std::vector<ObjectPoolElement> BoardPoolElements(BoardAssets& assets, engine::GameObject* piecesParent) {
  std::vector<ObjectPoolElement> out;
  for (int k = 0; k < kPieceKindCount; ++k)
    out.push_back({PieceTemplate(static_cast<FruitKind>(k), assets), piecesParent, kDormantPieces[k]});
  // The closures capture these sprites now, so effectSprites has to be filled in before this call;
  // a later change does not reach templates already made.
  const EffectSprites& fx = assets.effectSprites;
  out.push_back({CloudTemplate(fx, 0.5f), nullptr, kDormantClouds});                                        // CloudEffect
  out.push_back({BurstTemplate(fx.particle, {1.0f, 0.93f, 0.55f, 1}, 3.0f, 0.6f), nullptr, kDormantBursts});  // Particle
  out.push_back({BurstTemplate(fx.particle2, {1, 1, 1, 0.8f}, 1.8f, 0.6f), nullptr, kDormantBursts});        // Particle2
  out.push_back({CoinTemplate(fx.coin), nullptr, kDormantCoins});
  out.push_back({CoinTextTemplate(), nullptr, kDormantCoinTexts});
  return out;
}

}  // namespace zumbly
