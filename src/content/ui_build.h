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
// A wide button: its plate, with a localized label on it.
engine::Button* WideButton(const char* name, engine::Transform* parent, engine::Vector2 pos, engine::Vector2 size,
                           const engine::Sprite* plate, const GoogleSheetTable* table, std::string_view key);
// A round button: the plate and an icon on it.
engine::Button* RoundButton(const char* name, engine::Transform* parent, engine::Vector2 pos, float size,
                            const engine::Sprite* plate, const engine::Sprite* icon);

}  // namespace zumbly::ui_build
