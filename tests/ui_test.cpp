// Interface rectangles: anchors, pivots and scale, as the HUD's pop-ins rely on them.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

TEST(RectTransform, ChildrenScaleWithTheirParentAboutItsPivot) {
  engine::Engine e;
  engine::Screen::SetSize(1080, 1920);  // one screen pixel a canvas unit
  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  auto* parent = engine::GameObject::Create("Parent", canvas->transform());
  auto* prt = parent->AddComponent<engine::RectTransform>();
  prt->sizeDelta = {200, 200};  // centred on the canvas: (440, 860) .. (640, 1060)
  auto* child = engine::GameObject::Create("Child", parent->transform());
  auto* crt = child->AddComponent<engine::RectTransform>();
  crt->anchoredPosition = {50, 0};
  crt->sizeDelta = {20, 20};
  auto* stretch = engine::GameObject::Create("Stretch", parent->transform());
  auto* srt = stretch->AddComponent<engine::RectTransform>();
  srt->anchorMin = {0, 0};
  srt->anchorMax = {1, 1};
  srt->sizeDelta = {0, 0};

  EXPECT_EQ(crt->rect(), (engine::Rect{580, 950, 20, 20}));
  EXPECT_EQ(srt->rect(), prt->rect());

  parent->transform()->SetLocalScale({0.5f, 0.5f, 1});
  EXPECT_EQ(prt->rect(), (engine::Rect{490, 910, 100, 100}));
  EXPECT_EQ(crt->rect(), (engine::Rect{560, 955, 10, 10}));  // offset and size halve with the parent
  EXPECT_EQ(srt->rect(), prt->rect());                        // a stretched child is scaled once, not twice
}
