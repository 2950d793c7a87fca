// A tab strip: TabControl owns a row of Tab buttons and their TabPages; exactly one page shows,
// and its tab wears the active colours. ScrollContent is the list inside a page that a tab can
// scroll to one entry.
//
// Lifetimes: tabs and pages are scene objects under the control's two parents; the control's
// lists hold plain pointers to them and Clear() destroys them (at the end of the frame).
#pragma once

#include <string>
#include <vector>

#include "engine/callback.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace zumbly {

class TabControl;
class TabPage;

// A vertical list whose content slides so that one entry sits at the top of its view.
class ScrollContent : public engine::Component {
 public:
  engine::RectTransform* content = nullptr;       // the sliding list; this object's when empty
  std::vector<engine::RectTransform*> entries;    // children of `content`, top first
  void Awake() override;
  // Brings entry `index` to the top; an index outside the list logs and changes nothing.
  void ScrollTo(int index);
};

class Tab : public engine::Component {
 public:
  TabControl* tabControl = nullptr;
  engine::Button* tabButton = nullptr;  // this object's when left empty
  engine::Image* tabImage = nullptr;    // this object's when left empty
  engine::Text* text = nullptr;
  int index = 0;
  TabPage* tabPage = nullptr;
  bool isActive = false;  // not changed by navigation

  TabControl* Control() const { return tabControl; }
  engine::Button* Button() const { return tabButton; }
  engine::Image* Image() const { return tabImage; }
  engine::Text* Text() const { return text; }
  int Index() const { return index; }
  bool IsActive() const { return isActive; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnClick();
  engine::Subscription click_;
};

class TabPage : public engine::Component {
 public:
  TabControl* tabControl = nullptr;
  Tab* tabButton = nullptr;
  int index = 0;
  void SetTab(Tab* tab) { tabButton = tab; }
};

class TabControl : public engine::Component {
 public:
  engine::Transform* tabTarget = nullptr;
  engine::Transform* tabPageTarget = nullptr;
  engine::Template tabPrefab;      // builds an object carrying a Tab
  engine::Template tabPagePrefab;  // builds an object carrying a TabPage
  engine::Image* tabLine = nullptr;
  engine::Color activeTabColor{1, 1, 1, 1};
  engine::Color inactiveTabColor{0.8f, 0.8f, 0.8f, 1};
  engine::Color activeTextColor{0, 0, 0, 1};
  engine::Color inactiveTextColor{0.4f, 0.4f, 0.4f, 1};
  std::vector<Tab*> tabs;
  std::vector<TabPage*> tabPages;
  int initialTabIndex = 0;
  std::vector<ScrollContent*> contents;  // one per tab (may be shorter, or hold nulls)

  void OnEnable() override;
  // Colours every tab by whether it is `index` and shows only page `index`; an index outside
  // the list hides every page.
  void Navigate(int index);
  // As Navigate(tabIndex), then scrolls that tab's content list to entry `contentIndex`.
  void Navigate(int tabIndex, int contentIndex);
  int current() const { return current_; }

  // Authoring: appends a tab and its page made from the two templates.
  void AddTab();
  // Authoring: destroys every tab and page and empties both lists.
  void Clear();
  // What the editor does when values change: the line and the tabs take their colours.
  void OnValidate();

 private:
  void Colour(Tab* tab, bool active) const;
  int current_ = -1;
};

}  // namespace zumbly
