// The interface layer: rectangles anchored in their parent, images, text labels, buttons and
// drop-downs, drawn over the world. Positions are canvas units (the reference resolution), with
// the origin at the bottom left; the canvas maps them to screen pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/callback.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"

namespace engine {

class Canvas : public Component {
 public:
  Vector2 referenceResolution{1080, 1920};
  int sortingOrder = 0;
  // Off: the canvas matches the screen's height (a wider screen gets a wider canvas). On: the
  // whole reference rectangle fits inside the screen, so a narrower screen gets a taller canvas
  // instead of cutting off or squeezing what was laid out side by side.
  bool fitReferenceInside = false;
  // Screen pixels per canvas unit: the screen height over the reference height, or the smaller
  // of width and height ratios when fitReferenceInside.
  float scaleFactor() const;
  Rect canvasRect() const;  // in canvas units
  void Awake() override;
  void OnDestroy() override;
  static const std::vector<Canvas*>& All();
  // The canvases in drawing order (sorting order, then creation), into `out`; no allocation once
  // `out` has grown to hold them all.
  static void InDrawingOrder(std::vector<Canvas*>& out);
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  // The rectangle in canvas units (scale of this and parent transforms applied about the pivot).
  Rect rect() const;
  Rect ScreenRect() const;  // in screen pixels
  Canvas* canvas() const;
  Vector2 size() const { return {rect().width, rect().height}; }
  // Where the pivot sits, in canvas units and in screen pixels.
  Vector2 pivotPosition() const;
  Vector3 ScreenPosition() const;
  void SetScreenPosition(Vector3 screen);  // moves anchoredPosition so the pivot lands there
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  // Decoration that moves for ever by itself (a lamp's glow breathing): a backend that rests
  // while nothing else changes may leave it standing where it was drawn last.
  bool ambient = false;
  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
};

class Image : public Graphic {
 public:
  const Sprite* sprite = nullptr;
  bool preserveAspect = false;
  float fillAmount = 1.0f;
  // The sprite's own size in canvas units (pixels of the sprite).
  Vector2 PreferredSize() const;
  void SetNativeSize();
};

class Text : public Graphic {
 public:
  std::string text;  // UTF-8
  int fontSize = 48;
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  void SetText(std::string t) { text = std::move(t); ++version; }
  uint32_t version = 0;  // bumped on changes that need a new raster
  // Drawn glyph by glyph from rasters the backend keeps: for a short single-line label that
  // changes every second (a countdown), so no frame makes a new raster.
  bool glyphRun = false;
};

class Selectable : public Component {
 public:
  bool interactable = true;
  void OnDisable() override;
};

class Button : public Selectable {
 public:
  Event<>& onClick() { return onClick_; }
  void Press();  // what a completed tap does

 private:
  Event<> onClick_;
};

class Dropdown : public Selectable {
 public:
  std::vector<std::string> options;
  int value() const { return value_; }
  void SetValue(int v);
  void SetValueWithoutNotify(int v) { value_ = v; }
  void ClearOptions() { options.clear(); }
  void AddOptions(const std::vector<std::string>& o) { options.insert(options.end(), o.begin(), o.end()); }
  void RefreshShownValue();
  Text* captionText = nullptr;
  Event<int>& onValueChanged() { return onValueChanged_; }

 private:
  int value_ = 0;
  Event<int> onValueChanged_;
};

// Pointer hit tests and taps on the interface layer.
class EventSystem {
 public:
  // The top-most raycast target under a screen position, or nullptr.
  static Graphic* Raycast(Vector2 screenPos);
  static bool IsPointerOverGameObject();            // the current touch
  static bool IsPointerOverGameObject(Vector2 screenPos);
  static GameObject* currentSelectedGameObject();
  static void SetSelectedGameObject(GameObject* g);
  // Called by the engine each frame after input is polled: presses buttons on completed taps.
  static void Process();
  static void Reset();
};

}  // namespace engine
