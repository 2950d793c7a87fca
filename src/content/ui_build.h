// Small builders for interface content laid out in the canvas's 1080x1920 reference space: the
// popups and the overlays use them. Every element's pivot is centred.
#pragma once

#include <string_view>

#include "content/art.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"

namespace zumbly::ui_build {

inline const engine::Color kInk{0.30f, 0.18f, 0.12f, 1.0f};
inline const engine::Color kWhite{1, 1, 1, 1};
inline const engine::Color kBackdrop{0.12f, 0.06f, 0.10f, 0.62f};  // the veil that dims the board under a popup
inline constexpr engine::Vector2 kCentre{0.5f, 0.5f};

engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                            engine::Vector2 anchor = kCentre, bool active = true);
// Covers the whole parent.
engine::RectTransform* Stretch(const char* name, engine::Transform* parent);
engine::Image* Picture(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                       const engine::Sprite* sprite, bool hit = false);
engine::Text* Label(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size, int fontSize,
                    engine::Color colour = kInk);
// The label shows `key` of the table in the current language (and follows language changes).
engine::Text* LocalizedLabel(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                             int fontSize, const GoogleSheetTable* table, std::string_view key, engine::Color colour = kInk);
// A popup's root: it covers the screen with the dim veil, which also takes the taps meant for
// the board, and carries the popup component.
template <typename P>
P* PopupRoot(const char* name, engine::Transform* canvas) {
  engine::RectTransform* rt = Stretch(name, canvas);
  rt->gameObject()->AddComponent<engine::Image>()->color = kBackdrop;
  return rt->gameObject()->AddComponent<P>();
}
// A popup's panel in the middle (it takes taps), shrunk to fit a canvas smaller than its size
// and `margin` together.
engine::RectTransform* Panel(engine::Transform* root, engine::Vector2 size, const engine::Sprite* sprite,
                             engine::Vector2 margin);
// The ribbon across a panel's top at height `y`, with the localized title on it in white.
void Ribbon(engine::Transform* panel, float y, engine::Vector2 size, const SpriteLibrary& lib, const GoogleSheetTable* table,
            std::string_view key);
// Keeps the label on one line, shrinking its text where a language's words are too wide for it.
engine::Text* OneLine(engine::Text* label);
// A wide button: its plate, with a localized label on it.
engine::Button* WideButton(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                           const engine::Sprite* plate, const GoogleSheetTable* table, std::string_view key);
// A round button: the plate and an icon on it.
engine::Button* RoundButton(const char* name, engine::Transform* parent, engine::Vector2 pos, float size,
                            const engine::Sprite* plate, const engine::Sprite* icon);

}  // namespace zumbly::ui_build
