#include "content/board_content.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "game/effect.h"
#include "game/fruit.h"
#include "game/fruit_shader.h"

namespace zumbly {

BoardAssets::BoardAssets(const PieceSpriteSource& sprites, const std::string& cataloguePath) {
  LoadCatalogue(cataloguePath, catalogue);
  for (int i = 0; i < catalogue.skins; ++i) hasSkins.push_back(std::make_unique<VariableBool>(i == 0));
  fruitSettings.currentSkin = &currentSkin;
  for (auto& h : hasSkins) fruitSettings.hasSkins.push_back(h.get());
  BuildFruitData(fruitSettings, catalogue, sprites);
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

Box BuildBox(const BoxLayout& l, engine::Transform* parent) {
  Box b;
  b.root = engine::GameObject::Create("Box", parent);
  engine::Transform* t = b.root->transform();
  float w = l.innerWidth, th = l.thickness;
  b.floor = StaticBox("Floor", t, {0, l.floorY - th * 0.5f}, {w + 2 * th, th});
  b.leftWall = StaticBox("WallLeft", t, {l.left() - th * 0.5f, l.floorY + l.wallHeight * 0.5f}, {th, l.wallHeight});
  b.rightWall = StaticBox("WallRight", t, {l.right() + th * 0.5f, l.floorY + l.wallHeight * 0.5f}, {th, l.wallHeight});
  return b;
}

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
    auto* box = root->AddComponent<engine::BoxCollider2D>();
    box->SetEnabled(false);
    box->friction = 0.3f;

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

std::vector<ObjectPoolElement> BoardPoolElements(BoardAssets& assets, engine::GameObject* piecesParent) {
  std::vector<ObjectPoolElement> out;
  for (int k = 0; k < kPieceKindCount; ++k) out.push_back({PieceTemplate(static_cast<FruitKind>(k), assets), piecesParent});
  out.push_back({EffectTemplate(0.5f), nullptr});  // CloudEffect
  out.push_back({EffectTemplate(0.6f), nullptr});  // Particle
  out.push_back({EffectTemplate(0.6f), nullptr});  // Particle2
  out.push_back({EffectTemplate(1.2f), nullptr});  // Coin (its flight replaces this timer)
  out.push_back({EffectTemplate(1.5f), nullptr});  // CoinText
  return out;
}

}  // namespace zumbly
