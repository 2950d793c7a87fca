#include "content/celebration_content.h"

#include <cmath>
#include <string>

#include "content/ui_build.h"
#include "engine/engine.h"
#include "presentation/animator.h"
#include "presentation/fanfare.h"
#include "presentation/fireworks.h"
#include "presentation/skeleton.h"
#include "presentation/tween.h"

namespace zumbly {

namespace {

using engine::Vector2;
using ui_build::Rect;
using ui_build::Stretch;

// The cheer: a bounce in time with the animation state while the character is shown; none with
// reduced motion.
class CheerWobble : public engine::Component {
 public:
  Animator* animator = nullptr;
  const VariableBool* reducedMotion = nullptr;
  void Update() override {
    if (!animator) return;
    const bool calm = reducedMotion && reducedMotion->Value();
    float s = calm ? 1.0f : 1.0f + 0.07f * std::sin(animator->stateTime() * 14.0f);
    transform()->SetLocalScale({2.0f - s, s, 1});
  }
};

engine::Image* Part(const char* name, engine::Transform* parent, const engine::Sprite* sprite, Vector2 size, Vector2 pivot,
                    Vector2 at = {}) {
  engine::RectTransform* rt = Rect(name, parent, at, size);
  rt->pivot = pivot;
  auto* image = rt->gameObject()->AddComponent<engine::Image>();
  image->sprite = sprite;
  image->raycastTarget = false;
  return image;
}

// A character's run: up from under the bottom edge, a moment on show, back down.
Tween* CharacterTween(engine::GameObject* g, Animator* animator, float x, float top) {
  auto* t = g->AddComponent<Tween>();
  t->animator = animator;
  t->animName = "Cheer";
  const Vector2 down{x, -300}, up{x, top};
  t->positions = {{0.3f, down, up}, {0.9f, up, up}, {0.3f, up, down}};
  t->eventDuration = 1.6f;
  t->preloadPositionOffset = {-5000, 0};
  return t;
}

// The fourth character's bones: hips, the body on them, a crown on the body, and each arm
// (upper arm, forearm, mitten) from a shoulder. Canvas units, y up, from the figure's centre.
enum BoneIndex { kHips, kBody, kCrown, kUpperL, kForeL, kHandL, kUpperR, kForeR, kHandR };

SkeletalAnimation* BuildSkeleton(engine::Transform* parent, const SpriteLibrary& lib, const VariableBool* reducedMotion) {
  engine::RectTransform* rt = Rect("Skeleton", parent, {0, 0}, {440, 440});
  engine::Transform* s = rt->transform();
  auto* skel = rt->gameObject()->AddComponent<SkeletalAnimation>();
  skel->reducedMotion = reducedMotion;
  // Drawn back to front: the arms behind the body, the crown on top. Each picture's pivot is its
  // bone's joint.
  const Vector2 limb{48, 120}, limbPivot{0.5f, 0.14f};
  engine::Image* upperL = Part("UpperArmL", s, lib.Get("fx/cheer4/limb"), limb, limbPivot);
  engine::Image* upperR = Part("UpperArmR", s, lib.Get("fx/cheer4/limb"), limb, limbPivot);
  engine::Image* foreL = Part("ForearmL", s, lib.Get("fx/cheer4/limb"), limb, limbPivot);
  engine::Image* foreR = Part("ForearmR", s, lib.Get("fx/cheer4/limb"), limb, limbPivot);
  engine::Image* handL = Part("HandL", s, lib.Get("fx/cheer4/hand"), {66, 66}, {0.5f, 0.25f});
  engine::Image* handR = Part("HandR", s, lib.Get("fx/cheer4/hand"), {66, 66}, {0.5f, 0.25f});
  engine::Image* body = Part("Body", s, lib.Get("fx/cheer4/body"), {300, 300}, {0.5f, 0.5f});
  engine::Image* crown = Part("Crown", s, lib.Get("fx/cheer4/crown"), {140, 105}, {0.5f, 0.1f});
  const float bone = 72.0f * 1.2f;  // a limb's joints, 72 px apart on the 100 px picture shown 120 high
  skel->bones = {
      {"Hips", -1, {0, -40}, 0, nullptr},
      {"Body", kHips, {0, 0}, 0, body->rectTransform()},
      {"Crown", kBody, {0, 96}, 0, crown->rectTransform()},
      {"UpperArmL", kBody, {-100, 10}, 40, upperL->rectTransform()},
      {"ForearmL", kUpperL, {0, bone}, 15, foreL->rectTransform()},
      {"HandL", kForeL, {0, bone}, 0, handL->rectTransform()},
      {"UpperArmR", kBody, {100, 10}, -40, upperR->rectTransform()},
      {"ForearmR", kUpperR, {0, bone}, -15, foreR->rectTransform()},
      {"HandR", kForeR, {0, bone}, 0, handR->rectTransform()},
  };
  // "Cheer", 0.8 s round: the body bounces and sways, the arms wave in turn (each forearm
  // whipping a beat behind its upper arm), the mittens flap, the crown bobs.
  SkeletonClip cheer;
  cheer.name = "Cheer";
  cheer.duration = 0.8f;
  cheer.loop = true;
  auto rot = [](int b, std::initializer_list<std::pair<float, float>> keys) {
    BoneTrack t{b, {}};
    for (auto [time, deg] : keys) t.keys.push_back({time, deg, {}, {1, 1}});
    return t;
  };
  BoneTrack hips{kHips, {{0.0f, 0, {0, 0}, {1, 1}}, {0.2f, 0, {0, 22}, {1, 1}}, {0.4f, 0, {0, 0}, {1, 1}},
                         {0.6f, 0, {0, 22}, {1, 1}}, {0.8f, 0, {0, 0}, {1, 1}}}};
  BoneTrack bodyTrack{kBody, {{0.0f, -6, {}, {1.05f, 0.95f}}, {0.2f, 0, {}, {0.97f, 1.04f}}, {0.4f, 6, {}, {1.05f, 0.95f}},
                              {0.6f, 0, {}, {0.97f, 1.04f}}, {0.8f, -6, {}, {1.05f, 0.95f}}}};
  BoneTrack crownTrack{kCrown, {{0.0f, 8, {0, 0}, {1, 1}}, {0.2f, -4, {0, 14}, {1, 1}}, {0.4f, -8, {0, 0}, {1, 1}},
                                {0.6f, 4, {0, 14}, {1, 1}}, {0.8f, 8, {0, 0}, {1, 1}}}};
  cheer.tracks = {hips, bodyTrack, crownTrack,
                  rot(kUpperL, {{0.0f, 25}, {0.4f, -20}, {0.8f, 25}}),
                  rot(kForeL, {{0.0f, -10}, {0.1f, -10}, {0.5f, 35}, {0.8f, -10}}),
                  rot(kHandL, {{0.0f, 20}, {0.2f, -20}, {0.4f, 20}, {0.6f, -20}, {0.8f, 20}}),
                  rot(kUpperR, {{0.0f, 20}, {0.4f, -25}, {0.8f, 20}}),
                  rot(kForeR, {{0.0f, -35}, {0.1f, -35}, {0.5f, 10}, {0.8f, -35}}),
                  rot(kHandR, {{0.0f, -20}, {0.2f, 20}, {0.4f, -20}, {0.6f, 20}, {0.8f, -20}})};
  skel->clips = {std::move(cheer)};
  skel->Sample(0);
  return skel;
}

// A fanfare: two trumpets under the top edge, `notes` notes, `flakes` flakes of confetti.
engine::GameObject* BuildFanfare(int level, engine::Transform* parent, const SpriteLibrary& lib,
                                 const VariableBool* reducedMotion) {
  const std::string name = "Fanfare0" + std::to_string(level);
  engine::RectTransform* rt = Rect(name.c_str(), parent, {0, -430}, {1080, 400}, {0.5f, 1}, false);
  engine::Transform* f = rt->transform();
  auto* fanfare = rt->gameObject()->AddComponent<Fanfare>();
  fanfare->reducedMotion = reducedMotion;
  // The bigger the merge, the bigger the horns, the more notes and the more confetti.
  const float size = 1.0f + 0.12f * static_cast<float>(level - 1);
  const Vector2 trumpet{300 * size, 150 * size};
  const float x = 330, y = 20.0f * static_cast<float>(level - 1);
  fanfare->trumpets = {Part("TrumpetL", f, lib.Get("fx/trumpet/0"), trumpet, {0.1f, 0.5f}, {-x - 60, y}),
                       Part("TrumpetR", f, lib.Get("fx/trumpet/1"), trumpet, {0.9f, 0.5f}, {x + 60, y})};
  const engine::Color tints[] = {{1.0f, 0.86f, 0.3f, 1}, {0.55f, 0.85f, 1.0f, 1}, {1.0f, 0.55f, 0.7f, 1}, {0.7f, 1.0f, 0.6f, 1}};
  const int notes = 2 + 2 * level, flakes = level == 1 ? 0 : 14 * (level - 1);
  for (int i = 0; i < notes; ++i) {
    engine::Image* n = Part("Note", f, lib.Get("fx/note"), {64, 64}, {0.5f, 0.5f});
    n->color = tints[i % 4];
    fanfare->notes.push_back(n);
  }
  for (int i = 0; i < flakes; ++i) {
    engine::Image* c = Part("Confetti", f, lib.Get("fx/confetti"), {30, 15}, {0.5f, 0.5f});
    c->color = tints[(i + 1) % 4];
    fanfare->confetti.push_back(c);
  }
  fanfare->width = 1000;
  fanfare->height = 900;
  return rt->gameObject();
}

engine::GameObject* BuildFireworks(engine::Transform* parent, const SpriteLibrary& lib, const VariableBool* reducedMotion) {
  engine::RectTransform* rt = Rect("Fireworks", parent, {0, -760}, {1080, 900}, {0.5f, 1}, false);
  auto* fw = rt->gameObject()->AddComponent<Fireworks>();
  fw->reducedMotion = reducedMotion;
  fw->spark = lib.Get("fx/particle");
  fw->glow = lib.Get("fx/particle2");
  fw->shells = {{{-260, 180}, 0.0f, {1.0f, 0.45f, 0.4f, 1}},  {{240, 260}, 0.25f, {0.45f, 0.8f, 1.0f, 1}},
                {{20, 60}, 0.5f, {1.0f, 0.85f, 0.3f, 1}},      {{-180, -120}, 0.8f, {0.6f, 1.0f, 0.5f, 1}},
                {{280, -40}, 1.05f, {1.0f, 0.55f, 0.9f, 1}}};
  fw->sparks = 20;
  fw->sparkSize = 60;
  fw->sparkSpeed = 640;
  fw->glowSize = 340;
  fw->duration = 2.6f;
  return rt->gameObject();
}

}  // namespace

Celebrations BuildCelebrations(const SpriteLibrary& lib, const VariableBool* reducedMotion) {
  Celebrations out;
  engine::GameObject* root = engine::GameObject::Create("Celebrations");
  out.canvas = root->AddComponent<engine::Canvas>();
  out.canvas->sortingOrder = 15;
  engine::Transform* c = root->transform();

  // Under everything else here: the flash lights the board and the HUD, not the characters.
  engine::RectTransform* flashRt = Stretch("Flash", c);
  out.flash = flashRt->gameObject()->AddComponent<engine::Image>();
  out.flash->color = {1, 1, 1, 0};
  out.flash->raycastTarget = false;  // a flash never takes a tap meant for the board
  flashRt->gameObject()->SetActive(false);

  out.fireworks = BuildFireworks(c, lib, reducedMotion);
  for (int i = 0; i < 3; ++i) out.fanfare[i] = BuildFanfare(i + 1, c, lib, reducedMotion);

  // Eight's and Nine's characters come up on the left and the right, Ten's in the middle; the
  // fourth (two Elevens) in the middle too, over Ten's and higher.
  const float xs[4] = {-250, 250, 0, 0};
  const float tops[4] = {330, 330, 380, 640};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "Doge0" + std::to_string(i + 1);
    engine::RectTransform* rt = Rect(name.c_str(), c, {xs[i], -300}, {440, 440}, {0.5f, 0});
    engine::GameObject* g = rt->gameObject();
    if (i == 3) out.skeleton = BuildSkeleton(rt->transform(), lib, reducedMotion);  // its first child
    auto* animator = g->AddComponent<Animator>();
    if (i < 3) {
      auto* image = g->AddComponent<engine::Image>();
      image->sprite = lib.Get("fx/cheer/" + std::to_string(i));
      image->raycastTarget = false;
      auto* wobble = g->AddComponent<CheerWobble>();
      wobble->animator = animator;
      wobble->reducedMotion = reducedMotion;
    }
    out.doge[i] = CharacterTween(g, animator, xs[i], tops[i]);
    g->SetActive(false);
  }
  return out;
}

}  // namespace zumbly
