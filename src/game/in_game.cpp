#include "game/in_game.h"

#include <charconv>
#include <cstdio>

#include "data/cloud_data.h"
#include "engine/log.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "game/sfx.h"
#include "presentation/tween.h"
#include "ui/popup.h"

namespace zumbly {

using engine::Vector2;

const std::array<Vector2, kPieceKindCount> InGame::ZUMBLY_POS = {
    Vector2{6.2f, 6.5f}, {0.0f, 3.0f},  {-3.1f, 18.2f}, {3.4f, 17.6f}, {9.1f, 15.9f},  {-4.5f, 11.4f},
    {18.1f, 8.7f},       {2.2f, 15.4f}, {2.4f, 14.0f},  {-6.4f, 19.8f}, {-19.3f, 11.1f}};

namespace {
// The laid-out width of a picture, before any scale: the pop-in must not change the ratios.
float LayoutWidth(const engine::Image* image) {
  const engine::RectTransform* rt = image ? image->rectTransform() : nullptr;
  return rt ? rt->sizeDelta.x : 0.0f;
}

void Open(PopupKind kind) {
  if (PopupManager* m = PopupManager::Instance()) m->OpenPopup(kind);
}

// A whole decimal number and nothing else, as a label showing a score reads.
bool ParseInt(const std::string& text, long long& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  auto [end, ec] = std::from_chars(b, e, out);
  return ec == std::errc{} && end == e && b != e;
}
}  // namespace

FruitSettings* InGame::Settings() const { return gm_ ? gm_->fruitSettings : nullptr; }

int InGame::CurrentSkin() const { return skin_ ? skin_->Value() : 0; }

void InGame::Start() {
  gm_ = GameManager::Instance();
  FruitSettings* settings = Settings();
  skin_ = settings ? settings->currentSkin : nullptr;
  if (!score && gm_ && gm_->score) score = gm_->score;

  OnSkinChanged(CurrentSkin());
  if (skin_) subscriptions_ += skin_->OnValueChanged().Subscribe<&InGame::OnSkinChanged>(this);

  if (shopButton)
    if (auto* rt = shopButton->GetComponent<engine::RectTransform>()) shopButtonPosition_ = rt->ScreenPosition();
  if (scoreText) scoreText->SetText("0");
  if (maxScoreText && cloudData) maxScoreText->SetText(std::to_string(cloudData->MaxScore));
  if (score) OnScoreChanged(score->Value());
  if (gm_) OnChangeNextFruit(static_cast<int>(gm_->NextFruitKind()));

  if (gm_) {
    subscriptions_ += gm_->OnChangeNextFruit().Subscribe<&InGame::OnChangeNextFruit>(this);
    subscriptions_ += gm_->OnGameDataLoaded().Subscribe<&InGame::OnGameDataLoaded>(this);
  }
  if (score) subscriptions_ += score->OnValueChanged().Subscribe<&InGame::OnScoreChanged>(this);
  if (cloudData) {
    subscriptions_ += cloudData->OnLoaded().Subscribe<&InGame::OnCloudDataLoaded>(this);
    subscriptions_ += cloudData->OnMaxscoreChanged().Subscribe<&InGame::OnMaxScoreChanged>(this);
  }

  if (shopButton) subscriptions_ += shopButton->onClick().Subscribe<&InGame::OnClickShop>(this);
  if (skinShopButton) subscriptions_ += skinShopButton->onClick().Subscribe<&InGame::OnClickSkinShop>(this);
  if (settingsButton) subscriptions_ += settingsButton->onClick().Subscribe<&InGame::OnClickSettings>(this);
  if (rankingButton) subscriptions_ += rankingButton->onClick().Subscribe<&InGame::OnClickRanking>(this);
  if (debugButton) {
    debugButton->gameObject()->SetActive(showDebug);
    if (showDebug) subscriptions_ += debugButton->onClick().Subscribe<&InGame::OnClickDebug>(this);
  }

  // The shop's and the debug tools' balance changes fly no coins: once the balance they show
  // is taken as seen (the previous value catches up), the counter shows it too.
  if (coinPrev)
    subscriptions_ += coinPrev->OnValueChanged().SubscribeLambda([this](int value) {
      if (!counting_) ShowCoins(value);
    });
  if (hangerLight) StartCoroutine(SwingHanger());
  // Coins still in the air when the last run ended are counted as landed.
  ShowCoins(coin ? coin->Value() : 0);
  if (coin && coinPrev) coinPrev->SetValue(coin->Value());
}

engine::Vector3 InGame::LiveShopButtonPosition() const {
  if (shopButton)
    if (auto* rt = shopButton->GetComponent<engine::RectTransform>()) return rt->ScreenPosition();
  return shopButtonPosition_;
}

void InGame::ShowCoins(int value) {
  shownCoins_ = value;
  if (!coinText) return;
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%d", value);
  // Into the label's own storage: a short number costs no allocation while it counts.
  if (n > 0 && coinText->text.compare(0, std::string::npos, buf, static_cast<size_t>(n)) != 0) {
    coinText->text.assign(buf, static_cast<size_t>(n));
    ++coinText->version;
  }
}

// From what the counter shows to the total, in 0.4 s of real time (coins from the game-over gift
// land on a paused board); at the end the total becomes the previous value for the next count.
engine::Routine InGame::CountCoins() {
  const int from = shownCoins_;
  const int to = coin ? coin->Value() : from;
  constexpr float kDuration = 0.4f;
  for (float t = 0; t < kDuration; t += engine::Time::unscaledDeltaTime()) {
    ShowCoins(from + static_cast<int>(static_cast<float>(to - from) * (t / kDuration)));
    co_await engine::NextFrame{};
  }
  ShowCoins(to);
  if (coinPrev) coinPrev->SetValue(to);
  counting_ = {};
  // More landed while counting: go on to the newer total.
  if (coin && coin->Value() != to) counting_ = StartCoroutine(CountCoins());
}

// The variables and the record outlive the scene: leave them with no listener into freed memory.
// Handles into the controller and the buttons, which go with the scene, expire on their own.
void InGame::OnDestroy() { subscriptions_.Clear(); }

void InGame::OnSkinChanged(int skin) {
  DrawNext();
  DrawDisplays();
  PlayMusicForSkin(skin == 0);
}

void InGame::OnScoreChanged(int value) {
  if (scoreText) scoreText->SetText(std::to_string(value));
  // The best score follows a running score that passes it; a label that is not a number stays.
  long long best = 0;
  if (maxScoreText && ParseInt(maxScoreText->text, best) && best < value) maxScoreText->SetText(std::to_string(value));
}

void InGame::OnMaxScoreChanged(int value) {
  if (maxScoreText) maxScoreText->SetText(std::to_string(value));
}

void InGame::OnGameDataLoaded() {
  if (score) OnScoreChanged(score->Value());
}

void InGame::OnCloudDataLoaded() {
  if (cloudData) OnMaxScoreChanged(cloudData->MaxScore);
}

void InGame::OnChangeNextFruit(int kind) {
  currentFruit_ = kind;
  DrawNext();
  if (!next) return;
  if (popIn_) StopCoroutine(popIn_);  // a newer piece starts its own pop from nothing
  popIn_ = StartCoroutine(PopIn());
}

void InGame::DrawNext() {
  FruitSettings* settings = Settings();
  if (!settings || !next) return;
  const auto& data = settings->Data();
  const int k = currentFruit_;
  if (k < 0 || k >= static_cast<int>(data.size())) {
    engine::Log::Warning("InGame: no catalogue row for the next piece (kind {})", k);
    return;
  }
  float ratio = 1.0f;
  if (k < static_cast<int>(displays.size())) {
    float w = LayoutWidth(displays[static_cast<size_t>(k)].ImageTarget);
    if (w > 0) ratio = LayoutWidth(next) / w;
  }
  DrawFruit(next, face, data[static_cast<size_t>(k)], k, CurrentSkin(), ratio);
}

void InGame::DrawDisplays() {
  FruitSettings* settings = Settings();
  if (!settings) return;
  const auto& data = settings->Data();
  for (size_t i = 0; i < data.size() && i < displays.size(); ++i)
    DrawFruit(displays[i].ImageTarget, displays[i].FaceTarget, data[i], static_cast<int>(i), CurrentSkin(), 1.0f);
}

void InGame::DrawFruit(engine::Image* body, engine::Image* faceImage, const FruitData& row, int kind, int skin,
                       float expandRatio) {
  if (skin < 0 || skin >= static_cast<int>(row.Skins.size())) {
    engine::Log::Warning("InGame: kind {} has no pictures for skin {}", kind, skin);
    return;
  }
  const FruitSkinData& s = row.Skins[static_cast<size_t>(skin)];
  if (body) body->sprite = s.Sprite;
  if (!faceImage) return;
  faceImage->sprite = s.Animation01;
  engine::RectTransform* frt = faceImage->rectTransform();
  if (!frt) return;
  if (skin != 0) {
    // Skins 1.. draw the face in the body's own frame.
    engine::RectTransform* brt = body ? body->rectTransform() : nullptr;
    if (brt) frt->sizeDelta = brt->sizeDelta;
    frt->anchoredPosition = {0, 0};
    return;
  }
  // The face grows with the picture at the art's own face-to-body proportion. The reference
  // width is the body art's: measured against a fixed 300 our 200 px bodies would wear faces at
  // two thirds of the size they have on the board.
  const float bodyWidth = LayoutWidth(body);
  const float artWidth = s.Sprite && s.Sprite->rect.width > 0 ? s.Sprite->rect.width : kZumblyBodyWidth;
  const Vector2 faceSize = s.Animation01 ? faceImage->PreferredSize() : Vector2{};
  frt->sizeDelta = faceSize * (bodyWidth / artWidth);
  const Vector2 offset = (kind >= 0 && kind < kPieceKindCount) ? ZUMBLY_POS[static_cast<size_t>(kind)] : Vector2{};
  frt->anchoredPosition = offset * expandRatio;
}

// The new piece grows into its frame; the timer runs at twice the frame time. A pause does not
// leave it part-grown (or not there at all): a board restored at the last-chance question pauses
// on its first frame, and the question stays up as long as the player likes.
engine::Routine InGame::PopIn() {
  const float duration = (gm_ ? gm_->ReloadCooldown() : 0.5f) * 0.5f;
  float tick = 0;
  next->transform()->SetLocalScale({0, 0, 1});
  while (tick < duration) {
    co_await engine::NextFrame{};
    if (engine::Time::timeScale() <= 0.0f) break;
    tick += engine::Time::deltaTime() * 2.0f;
    float s = duration > 0 ? std::min(tick / duration, 1.0f) : 1.0f;
    next->transform()->SetLocalScale({s, s, 1});
  }
  next->transform()->SetLocalScale({1, 1, 1});
}

engine::Routine InGame::SwingHanger() {
  float from = 1.1f, to = 1.3f;
  for (;;) {
    for (float t = 0; t < 1.0f;) {
      float s = from + (to - from) * t;
      hangerLight->SetLocalScale({s, s, 1});
      co_await engine::NextFrame{};
      t += engine::Time::deltaTime();
    }
    std::swap(from, to);
  }
}

void InGame::OnClickShop() {
  PlaySfx("ingameButton");
  if (redDot) redDot->SetActive(false);
  Open(PopupKind::PopupShop);  // the shop opens on its skin tab
}

void InGame::OnClickSkinShop() {
  PlaySfx("ingameButton");
  Open(PopupKind::PopupShop);
}

void InGame::OnClickSettings() {
  PlaySfx("ingameButton");
  Open(PopupKind::PopupSettings);
}

void InGame::OnClickRanking() {
  PlaySfx("ingameButton");
  Open(PopupKind::PopupRanking);
}

void InGame::OnClickDebug() {
  PlaySfx("ingameButton");
  Open(PopupKind::PopupDebug);
}

void InGame::Tween() {
  if (redDot) redDot->SetActive(true);
  if (tween) tween->TweenScale();
  if (!counting_ && coin && coin->Value() != shownCoins_) counting_ = StartCoroutine(CountCoins());
}

void FruitImage::OnEnable() {
  const FruitSettings* s = settings;
  if (!s)
    if (GameManager* gm = GameManager::Instance()) s = gm->fruitSettings;
  auto* image = GetComponent<engine::Image>();
  const int k = static_cast<int>(kind);
  const int skin = fruitSkin ? fruitSkin->Value() : 0;
  if (!s || !image) return;
  if (k < 0 || k >= static_cast<int>(s->Data().size()) || skin < 0 ||
      skin >= static_cast<int>(s->Data()[static_cast<size_t>(k)].Skins.size())) {
    engine::Log::Warning("FruitImage: no picture for kind {} in skin {}", k, skin);
    return;
  }
  image->sprite = s->Data()[static_cast<size_t>(k)].Skins[static_cast<size_t>(skin)].Sprite;
}

}  // namespace zumbly
