/*
 * Keeps a strip of tabs and their pages in step. A click reaches Tab::OnClick, which passes the
 * tab's `index` to TabControl::Navigate, and that colours tabs and toggles pages by their place in
 * the lists. A tab's `index` must therefore equal its position in `tabs`, as AddTab makes it.
 * Enabling the control selects `initialTabIndex` again, so an earlier choice is not kept across a
 * disable.
 */
#include "presentation/tabs.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/sfx.h"

namespace zumbly {

// ------------------------------------------------------------------ scroll content

void ScrollContent::Awake() {
  if (!content) content = GetComponent<engine::RectTransform>();
}

void ScrollContent::ScrollTo(int index) {
  if (!content || index < 0 || index >= static_cast<int>(entries.size()) || !entries[static_cast<size_t>(index)]) {
    engine::Log::Warning("ScrollContent: no entry {} among {} to scroll to", index, entries.size());
    return;
  }
  // Entries hang down from the content's top edge: the content rises by the entry's depth.
  content->anchoredPosition = {content->anchoredPosition.x, -entries[static_cast<size_t>(index)]->anchoredPosition.y};
}

// ------------------------------------------------------------------ tab

void Tab::Awake() {
  if (!tabButton) tabButton = GetComponent<engine::Button>();
  if (!tabImage) tabImage = GetComponent<engine::Image>();
}

void Tab::OnEnable() {
  if (!tabButton) return;
  // The subscription is kept in `click_` so that OnDisable can end it; the handler is bound to
  // this very object.
  click_ = tabButton->onClick().Subscribe<&Tab::OnClick>(this);
}

void Tab::OnDisable() { click_.Reset(); }

void Tab::OnClick() {
  if (tabControl) tabControl->Navigate(index);
  PlaySfx("button");
}

// ------------------------------------------------------------------ control

void TabControl::OnEnable() { Navigate(initialTabIndex); }

void TabControl::Colour(Tab* tab, bool active) const {
  if (!tab) return;
  if (tab->tabImage) tab->tabImage->color = active ? activeTabColor : inactiveTabColor;
  if (tab->text) tab->text->color = active ? activeTextColor : inactiveTextColor;
}

// The two lists are walked separately, so they may differ in length or hold nulls. `current_` is
// checked against `tabs` alone and becomes -1 for an index outside it.
void TabControl::Navigate(int index) {
  for (size_t i = 0; i < tabs.size(); ++i) Colour(tabs[i], static_cast<int>(i) == index);
  for (size_t i = 0; i < tabPages.size(); ++i) {
    if (!tabPages[i]) continue;
    bool show = static_cast<int>(i) == index;
    // Compares the page's own flag, not its visibility, so the choice is also right while a parent
    // is hidden.
    if (tabPages[i]->gameObject()->activeSelf() != show) tabPages[i]->gameObject()->SetActive(show);
  }
  current_ = index >= 0 && index < static_cast<int>(tabs.size()) ? index : -1;
}

void TabControl::Navigate(int tabIndex, int contentIndex) {
  // The page switches first, and stays switched even if there is no list to scroll.
  Navigate(tabIndex);
  if (tabIndex < 0 || tabIndex >= static_cast<int>(contents.size()) || !contents[static_cast<size_t>(tabIndex)]) {
    engine::Log::Warning("TabControl: tab {} has no content list to scroll", tabIndex);
    return;
  }
  contents[static_cast<size_t>(tabIndex)]->ScrollTo(contentIndex);
}

void TabControl::AddTab() {
  if (!tabPrefab || !tabPagePrefab) {
    engine::Log::Warning("TabControl: AddTab needs both templates");
    return;
  }
  engine::Engine* e = engine::Engine::Current();
  // Taken before the lists grow, so it is the new pair's index as well as the number in both
  // names; only pair 0 starts out active.
  const int n = static_cast<int>(tabs.size());
  engine::GameObject* tabObj = e->Instantiate(tabPrefab, tabTarget);
  engine::GameObject* pageObj = e->Instantiate(tabPagePrefab, tabPageTarget);
  Tab* tab = tabObj ? tabObj->GetComponent<Tab>() : nullptr;
  TabPage* page = pageObj ? pageObj->GetComponent<TabPage>() : nullptr;
  // Tab and page are added together or not at all: whatever half was made is destroyed, so the two
  // lists stay aligned.
  if (!tab || !page) {
    engine::Log::Warning("TabControl: a template made no Tab or no TabPage; nothing added");
    if (tabObj) engine::GameObject::Destroy(tabObj);
    if (pageObj) engine::GameObject::Destroy(pageObj);
    return;
  }
  page->SetTab(tab);
  tab->tabPage = page;
  if (!tabObj->activeSelf()) tabObj->SetActive(true);
  if (tab->tabImage) tab->tabImage->color = n == 0 ? activeTabColor : inactiveTabColor;
  pageObj->SetActive(n == 0);
  tab->index = page->index = n;
  tabObj->SetName(fmt::format("Tab{0}", n));
  pageObj->SetName(fmt::format("TabPage{0}", n));
  tab->tabControl = page->tabControl = this;
  tabs.push_back(tab);
  tabPages.push_back(page);
}

void TabControl::Clear() {
  for (Tab* t : tabs)
    if (t) engine::GameObject::Destroy(t->gameObject());
  for (TabPage* p : tabPages)
    if (p) engine::GameObject::Destroy(p->gameObject());
  // Emptied at once, because the destroyed objects' pointers must not be followed later;
  // `contents` is left as it is.
  tabs.clear();
  tabPages.clear();
  current_ = -1;
}

void TabControl::OnValidate() {
  // Searches only when the list is empty, so one filled by hand is kept.
  if (contents.empty()) engine::Engine::Current()->FindObjectsOfType<ScrollContent>(contents, true);
  if (tabLine) tabLine->color = activeTabColor;
  for (Tab* t : tabs)
    if (t) Colour(t, t->index == initialTabIndex);
}

}  // namespace zumbly
