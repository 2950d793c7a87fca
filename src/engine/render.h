// Rendering state kept as data: sprites, sprite renderers, the orthographic camera. A backend
// (null or SDL) reads it to draw; tests read it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

// Pixels in RGBA order, row 0 at the top. A backend may attach its own texture handle.
struct Texture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAABBGGRR (bytes R, G, B, A in memory)
  mutable std::shared_ptr<void> backendHandle;
  mutable uint32_t version = 0;  // bump when pixels change so backends re-upload
  // A texture whose pixels are made on first use: whoever needs the pixels while `pixels` is
  // empty calls this (a copy of it) first; it fills `pixels`, bumps `version` and clears itself.
  // What it captures must outlive the texture, or clear `makePixels` before it goes.
  mutable std::function<void()> makePixels;
  // A texture whose pixels can be drawn again, byte for byte (a library picture made from its
  // recipe): whoever has what it needs from them may give them back (GivePixelsBack), and then
  // makePixels is this refill, which fills `pixels` with the same bytes, leaves `version` as it
  // is (nothing changed) and clears makePixels. Empty for pixels that cannot be remade: labels,
  // captures, pixels changed in place. The same lifetime rule as makePixels.
  mutable std::function<void()> redrawPixels;
};

// Makes the texture's pixels when they are not there (makePixels): a first drawing, or pixels
// given back drawn again. Any reader of `pixels` calls this first.
void EnsurePixels(const Texture& t);
// Moves the pixels of a texture that can draw them again into `into`, their memory with them, and
// leaves makePixels to refill them when a reader needs them: for a reader that turns them into
// something of its own in the same memory (the draw cache converts them in place). Returns
// whether it did; `into` is left as it was when not.
bool TakePixels(Texture& t, std::vector<uint32_t>& into);
// Gives the texture's pixels back when it can draw them again (redrawPixels): their memory is
// freed, and whoever needs them next refills them through makePixels. Returns whether it did.
bool GivePixelsBack(Texture& t);

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;  // may be empty for metadata-only sprites
  Rect rect;                         // pixel rectangle in the texture
  float pixelsPerUnit = 100.0f;
  Vector2 pivot{0.5f, 0.5f};         // normalised
  float width() const { return rect.width; }
  float height() const { return rect.height; }
  Vector2 sizeInUnits() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

// What a renderer's material reads: a colour added to the sprite and an opacity.
struct MaterialPropertyBlock {
  Color additionalColor{0, 0, 0, 1};
  float alpha = 1.0f;
};

class SpriteRenderer : public Component {
 public:
  const Sprite* sprite = nullptr;  // borrowed: the sprite must outlive the renderer's use of it
  Color color = Color::White();
  int sortingOrder = 0;
  bool flipX = false;
  // Sprites the renderer switches to by itself, drawn at the same size (a face's blink): the
  // backend readies them with the one it shows, so a switch finds them ready to draw.
  const Sprite* readyAlso[3] = {nullptr, nullptr, nullptr};
  // The backend's note of the texture and copy size it readied them for.
  mutable const void* readiedFor = nullptr;
  mutable int readiedLevel = -1;

  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  void SetPropertyBlock(const MaterialPropertyBlock& b) { block_ = b; }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }

 private:
  MaterialPropertyBlock block_;
};

class Camera : public Component {
 public:
  float orthographicSize = 5.0f;
  Color backgroundColor{0.1f, 0.1f, 0.12f, 1};
  bool transparencySortOrthographic = false;

  static Camera* main();  // the first enabled camera named or tagged main, else the first
  bool isMain = false;

  void Awake() override;
  void OnDestroy() override;

  // Screen space is pixels, origin at the bottom left (as touch positions are).
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  float aspect() const;
};

// The screen (window or offscreen target) size in pixels.
class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int w, int h);
  static bool fullScreen();
  static void SetFullScreen(bool on);
  static Rect safeArea();
};

}  // namespace engine
