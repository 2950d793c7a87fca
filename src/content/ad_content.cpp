/*
 * Builds the ad screen in code and keeps it in step with the ad services. BuildAdManager puts the
 * manager and a HouseAdScreen on one object, gives the services to the manager and leaves the
 * screen plain pointers to two of them. Each HouseAdScreen::Update then ticks bidding and ads,
 * reads their state and switches the card, close button, countdown and banner to match. Control
 * goes the other way through the close button, whose click reaches the ads service; the card
 * itself is hidden by a later Update once no ad is current.
 */
#include "content/ad_content.h"

#include <memory>
#include <string>

#include "content/art.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "services/ad_manager.h"
#include "services/event_log.h"
#include "services/services.h"

namespace zumbly {

namespace {
// Over everything the game draws, popups included: an ad owns the screen while it shows.
constexpr int kAdCanvasOrder = 10000;
const engine::Vector2 kCentre{0.5f, 0.5f};

// The pivot is the centre, so `pos` places the middle of the rectangle relative to its anchors,
// not a corner. Edges therefore lie half of `size` away from it.
engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 pos, engine::Vector2 size, bool active = true) {
  engine::GameObject* g = engine::GameObject::Create(name, parent, active);
  auto* rt = g->AddComponent<engine::RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = kCentre;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

engine::Image* Picture(const char* name, engine::Transform* parent, engine::Vector2 anchor, engine::Vector2 pos,
                       engine::Vector2 size, const engine::Sprite* sprite, engine::Color plain, bool hit = false) {
  auto* image = Rect(name, parent, anchor, anchor, pos, size)->gameObject()->AddComponent<engine::Image>();
  image->sprite = sprite;
  // White leaves a sprite's own colours unchanged; `plain` makes the element visible when there is
  // no art.
  image->color = sprite ? engine::Color::White() : plain;
  image->raycastTarget = hit;
  return image;
}

engine::Text* Label(const char* name, engine::Transform* parent, engine::Vector2 size, int fontSize, engine::Color c) {
  auto* t = Rect(name, parent, kCentre, kCentre, {0, 0}, size)->gameObject()->AddComponent<engine::Text>();
  t->fontSize = fontSize;
  t->bold = true;
  t->color = c;
  // The text lets taps through to what it labels, such as the close button under its X.
  t->raycastTarget = false;
  return t;
}

// A null library gives a null sprite, which Picture replaces with its plain colour, so the screen
// can be built without art.
const engine::Sprite* Art(const SpriteLibrary* lib, const char* name) { return lib ? lib->FindSoon(name) : nullptr; }
}  // namespace

// ------------------------------------------------------------------ the screen

void HouseAdScreen::OnEnable() {
  // The button must be set by the time the screen is enabled: a null one is passed over, and
  // Update does not subscribe later. `close_` holds the subscription so that OnDisable can drop
  // it.
  if (closeButton) close_ = closeButton->onClick().Subscribe<&HouseAdScreen::OnClose>(this);
}

void HouseAdScreen::OnDisable() { close_.Reset(); }

void HouseAdScreen::OnClose() {
  if (ads) ads->Close();
}

void HouseAdScreen::Update() {
  const double now = engine::Time::realtimeSinceStartup();
  // Bidding is ticked even when `ads` is null, and both ticks get the same reading of the clock.
  if (bidding) bidding->Tick(now);
  if (!ads) return;
  ads->Tick(now);

  const auto& current = ads->Current();
  const bool showing = current.has_value();
  if (card && card->activeSelf() != showing) {
    card->SetActive(showing);
    // No countdown value matches -1, so a new ad's first number is written even if it equals the
    // last one shown.
    shownSeconds_ = -1;
    if (showing && cardPicture) {
      const engine::Sprite* pic = current->format == HouseAdFormat::Rewarded ? rewardedPicture : interstitialPicture;
      // A missing picture leaves the image as it was rather than blanking it.
      if (pic) cardPicture->sprite = pic;
    }
  }
  if (showing) {
    const bool closable = ads->CloseButtonShown();
    if (closeButton && closeButton->gameObject()->activeSelf() != closable) closeButton->gameObject()->SetActive(closable);
    // Equal flags mean the countdown is in the wrong state: if the ad is closable and the
    // countdown still active, both are true and it is switched off. Exactly one of the countdown
    // and the close button is then showing.
    if (countdown && countdown->activeSelf() == closable) countdown->SetActive(!closable);
    const int left = ads->SecondsLeft();
    // The text is set when the whole second changes, not on each frame.
    if (countdownText && left != shownSeconds_) {
      shownSeconds_ = left;
      countdownText->SetText(std::to_string(left));
    }
  }
  const bool bannerOn = ads->BannerVisible();
  if (banner && banner->activeSelf() != bannerOn) banner->SetActive(bannerOn);
  // Set on each frame the banner is on, so a colour changed while it shows is picked up.
  if (bannerOn && bannerBackground) bannerBackground->color = ads->BannerBackground();
}

// Height of the banner's top edge, or 0 when it is absent or hidden, including by an inactive
// parent. A banner 50 pixels high resting on the bottom edge gives 50.
float HouseAdScreen::BannerTopPixels() const {
  if (!banner || !banner->activeInHierarchy()) return 0;
  auto* rt = banner->GetComponent<engine::RectTransform>();
  if (!rt) return 0;
  const engine::Rect r = rt->ScreenRect();
  return r.y + r.height;
}

// ------------------------------------------------------------------ building

AdManager* BuildAdManager(const AdOptions& o) {
  // A second call returns the existing manager and ignores its options.
  if (AdManager* m = AdManager::Instance()) return m;
  engine::Engine::BuildScope scope;
  const SpriteLibrary* lib = o.art;

  engine::GameObject* obj = engine::GameObject::Create("AdManager");
  auto* manager = obj->AddComponent<AdManager>();
  manager->adSetting = LoadAdSetting();

  auto house = std::make_unique<HouseAds>(o.fill, o.times);
  house->autoClose = o.autoClose;
  auto bidding = std::make_unique<HouseBidding>(house.get(), o.times.bidLatency);
  auto events = std::make_shared<EventLog>(o.eventsPath);

  auto* screen = obj->AddComponent<HouseAdScreen>();
  // The plain pointers are taken before the moves below, which leave `house` and `bidding` null.
  // The objects stay at the same address, now held through the manager's services, so the screen
  // must not use them after those are gone.
  screen->ads = house.get();
  screen->bidding = bidding.get();

  AdServices services;
  services.mediation = std::move(house);
  services.bidding = std::move(bidding);
  // One log serves both roles, hence the shared pointer.
  services.attribution = events;
  services.analytics = events;
  manager->SetServices(std::move(services));

  // The ad screen: its own canvas over everything.
  engine::GameObject* canvasObj = engine::GameObject::Create("AdCanvas", obj->transform());
  auto* canvas = canvasObj->AddComponent<engine::Canvas>();
  canvas->sortingOrder = kAdCanvasOrder;
  canvasObj->AddComponent<engine::RectTransform>();
  engine::Transform* root = canvasObj->transform();

  // The banner first, so that a full-screen ad covers it too: 320 x 50 pixels of the 540 x 960
  // window at the bottom centre, on the background
  // colour the manager set; narrow enough to leave the corner buttons of the HUD free.
  engine::RectTransform* bannerRt = Rect("Banner", root, {0.5f, 0}, {0.5f, 0}, {0, 50}, {640, 100}, false);
  // A centre 50 units above the bottom anchor and a height of 100 put the lower edge at 0. 640 x
  // 100 units for 320 x 50 pixels is two units to a pixel.
  screen->banner = bannerRt->gameObject();
  screen->bannerBackground = bannerRt->gameObject()->AddComponent<engine::Image>();
  screen->bannerBackground->raycastTarget = true;  // a tap on the banner is not a drop
  Picture("Creative", bannerRt->transform(), kCentre, {0, 0}, {640, 100}, Art(lib, "ads/banner"),
          {0.35f, 0.7f, 0.95f, 1});
  // Anchored to the banner's top left corner: with half sizes of 24 and 13.5, the badge sits 6
  // units from the left edge and 4.5 from the top.
  engine::Image* bannerBadge = Picture("AdBadge", bannerRt->transform(), {0, 1}, {30, -18}, {48, 27},
                                       Art(lib, "ads/badge"), {1.0f, 0.82f, 0.1f, 1});
  Label("Text", bannerBadge->transform(), {48, 27}, 18, {0.2f, 0.12f, 0.02f, 1})->SetText("Ad");


  // The card: a dark veil that takes every tap, the ad's picture, its badge, the countdown and
  // the close button in the top corners.
  engine::RectTransform* cardRt = Rect("AdCard", root, {0, 0}, {1, 1}, {0, 0}, {0, 0}, false);
  auto* veil = cardRt->gameObject()->AddComponent<engine::Image>();
  veil->color = {0.04f, 0.04f, 0.08f, 0.94f};
  veil->raycastTarget = true;
  engine::Transform* cardT = cardRt->transform();
  screen->card = cardRt->gameObject();
  screen->interstitialPicture = Art(lib, "ads/card_interstitial");
  screen->rewardedPicture = Art(lib, "ads/card_rewarded");
  // Starts with the interstitial picture; Update picks the one for the ad's format when the card
  // opens.
  screen->cardPicture = Picture("Picture", cardT, kCentre, {0, -40}, {960, 1440}, screen->interstitialPicture,
                                {0.95f, 0.78f, 0.35f, 1}, false);
  screen->cardPicture->preserveAspect = true;
  engine::Image* badge = Picture("AdBadge", cardT, {0, 1}, {130, -110}, {150, 84}, Art(lib, "ads/badge"),
                                 {1.0f, 0.82f, 0.1f, 1});
  Label("Text", badge->transform(), {150, 84}, 52, {0.2f, 0.12f, 0.02f, 1})->SetText("Ad");
  screen->badge = badge->gameObject();
  engine::Image* ring = Picture("Countdown", cardT, {1, 1}, {-120, -110}, {120, 120}, Art(lib, "ads/ring"),
                                {0.2f, 0.2f, 0.25f, 1});
  screen->countdown = ring->gameObject();
  screen->countdownText = Label("Seconds", ring->transform(), {120, 120}, 56, engine::Color::White());
  // Same anchor, place and size as the countdown ring, since it takes the ring's place once the ad
  // may be closed. It starts hidden, and Update shows it.
  engine::Image* close = Picture("Close", cardT, {1, 1}, {-120, -110}, {120, 120}, Art(lib, "ads/close"),
                                 {0.9f, 0.9f, 0.92f, 1}, true);
  screen->closeButton = close->gameObject()->AddComponent<engine::Button>();
  close->gameObject()->SetActive(false);
  // Without art the button is a plain square, so a letter marks it. As a child of the button, it
  // appears and disappears with it.
  if (!lib) Label("X", close->transform(), {120, 120}, 64, {0.1f, 0.1f, 0.1f, 1})->SetText("X");

  // Comes last, when the manager already has its services and its screen.
  SetAds(MakeAdManagerService());
  return manager;
}

}  // namespace zumbly
