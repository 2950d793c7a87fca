/*
 * Builds interface objects by layering: Rect makes the object and its transform, Picture and Label
 * add a drawing component through it, and the panel, ribbon and button builders compose those two.
 * Each builder attaches its object to the given parent at once and hands back a pointer to one of
 * its parts, except Ribbon, which returns nothing. No state is kept between calls.
 */
#include "content/ui_build.h"

#include "presentation/screen_fit.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/popup_settings.h"

namespace zumbly::ui_build {

engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                            engine::Vector2 anchor, bool active) {
  engine::GameObject* g = engine::GameObject::Create(name, parent, active);
  auto* rt = g->AddComponent<engine::RectTransform>();
  // Both anchors sit on one point, so sizeDelta is the element's own size and not an addition to
  // the parent's.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = kCentre;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

engine::RectTransform* Stretch(const char* name, engine::Transform* parent) {
  engine::RectTransform* rt = Rect(name, parent, {0, 0}, {0, 0});
  // Rect put both anchors on the centre; moving them to opposite corners makes the zero size mean
  // "exactly as large as the parent".
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  return rt;
}

engine::Image* Picture(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                       const engine::Sprite* sprite, bool hit) {
  auto* image = Rect(name, parent, pos, size)->gameObject()->AddComponent<engine::Image>();
  image->sprite = sprite;
  image->raycastTarget = hit;
  return image;
}

engine::Text* Label(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size, int fontSize,
                    engine::Color colour) {
  auto* t = Rect(name, parent, pos, size)->gameObject()->AddComponent<engine::Text>();
  t->fontSize = fontSize;
  t->bold = true;
  t->color = colour;
  t->alignment = engine::TextAnchor::MiddleCenter;
  // Text never takes taps, so a label lying on a button's plate leaves them to the plate.
  t->raycastTarget = false;
  return t;
}

engine::Text* LocalizedLabel(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                             int fontSize, const GoogleSheetTable* table, std::string_view key, engine::Color colour) {
  engine::Text* t = Label(name, parent, pos, size, fontSize, colour);
  // Without a table the label comes back with no text set and no LocalizedString; the caller may
  // fill it.
  if (!table) return t;
  auto* ls = t->gameObject()->AddComponent<LocalizedString>();
  ls->textComponent = t;
  ls->table = table;
  ls->SetText(keys::KeyRef(key));
  ls->UpdateString();
  return t;
}

engine::RectTransform* Panel(engine::Transform* root, engine::Vector2 size, const engine::Sprite* sprite,
                             engine::Vector2 margin) {
  engine::Image* panel = Picture("Panel", root, {0, 0}, size, sprite, true);
  auto* fit = panel->gameObject()->AddComponent<FitToCanvas>();
  // The fit covers panel and margin together: a 900x1200 panel with a 60x80 margin asks for
  // 960x1280.
  fit->width = size.x + margin.x;
  fit->height = size.y + margin.y;
  return panel->rectTransform();
}

engine::Text* OneLine(engine::Text* label) {
  // Returns the label it was given, so the call can wrap a builder as in Ribbon and WideButton.
  label->gameObject()->AddComponent<FitTextWidth>()->label = label;
  return label;
}

void Ribbon(engine::Transform* panel, float y, engine::Vector2 size, const SpriteLibrary& lib, const GoogleSheetTable* table,
            std::string_view key) {
  engine::Image* ribbon = Picture("Ribbon", panel, {0, y}, size, lib.Get("ui/ribbon"));
  // The title's width follows the ribbon, 30 units in from each end, but its height and font size
  // are fixed whatever size.y is.
  OneLine(LocalizedLabel("Title", ribbon->transform(), {0, 4}, {size.x - 60, 110}, 60, table, key, kWhite));
}

engine::Button* WideButton(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                           const engine::Sprite* plate, const GoogleSheetTable* table, std::string_view key) {
  engine::Image* p = Picture(name, parent, pos, size, plate, true);
  // Font size follows the height, with the fraction dropped: a plate 150 high gets a label 130
  // high and a font of 54.
  OneLine(LocalizedLabel("Label", p->transform(), {0, 4}, {size.x - 40, size.y - 20}, static_cast<int>(size.y * 0.36f), table,
                         key, {1, 1, 1, 1}));
  // The button goes on the plate's object, whose image was made to take taps.
  return p->gameObject()->AddComponent<engine::Button>();
}

engine::Button* RoundButton(const char* name, engine::Transform* parent, engine::Vector2 pos, float size,
                            const engine::Sprite* plate, const engine::Sprite* icon) {
  engine::Image* p = Picture(name, parent, pos, {size, size}, plate, true);
  // The icon takes no taps and scales with the plate: size 100 gives a 62x62 icon.
  Picture("Icon", p->transform(), {0, 2}, {size * 0.62f, size * 0.62f}, icon);
  return p->gameObject()->AddComponent<engine::Button>();
}

}  // namespace zumbly::ui_build
