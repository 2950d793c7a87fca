/*
 * Plays celebrations, counts and shows coins, and vibrates the device. Every celebration is noted
 * with Recorder before its target or reduced motion is looked at, so the record lists requests,
 * not what was seen; a vibration is noted only when it goes out. Coins and their texts are taken
 * from the object pool, and a coin that lands comes back through OnCoinArrived to the HUD.
 */
#include "game/game_manager.h"

#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/coin.h"
#include "game/in_game.h"
#include "game/object_pool.h"
#include "game/recorder.h"
#include "presentation/object_shaker.h"
#include "presentation/skeleton.h"
#include "presentation/tween.h"

namespace zumbly {

GameManager* GameManager::instance_ = nullptr;

void GameManager::Awake() {
  instance_ = this;
  engine::Time::SetTargetFrameRate(60);
}

void GameManager::OnDestroy() {
  cloudLoaded_.Reset();
  // A newer controller may have taken the pointer in its Awake already; clearing it then would
  // leave Instance() empty while that one is alive.
  if (instance_ == this) instance_ = nullptr;
}

// ------------------------------------------------------------------ celebrations

void GameManager::Celebrate(const char* name, Tween* tween) {
  Recorder::Celebration(name);
  if (tween) tween->DoTween();
}

void GameManager::Activate(const char* name, engine::GameObject* obj) {
  Recorder::Celebration(name);
  // The object plays and hides itself (its calm version with reduced motion: it reads the same
  // switch); activating it again restarts it.
  if (obj) {
    obj->SetActive(false);
    obj->SetActive(true);
  }
}

void GameManager::AnimateDoge01() { Celebrate("doge01", doge01); }
void GameManager::AnimateDoge02() { Celebrate("doge02", doge02); }
void GameManager::AnimateDoge03() { Celebrate("doge03", doge03); }
void GameManager::AnimateDoge04() {
  Celebrate("doge04", doge04);
  // The tween is already started here; a character without a child, or with one that has no
  // SkeletalAnimation, only goes without its cheer.
  if (!doge04 || doge04->transform()->childCount() == 0) return;
  if (auto* skeleton = doge04->transform()->GetChild(0)->gameObject()->GetComponent<SkeletalAnimation>())
    skeleton->Play("Cheer");
}
// The hooks go in before the tween starts, so this run has them. Without doge04 both functions are
// dropped uncalled, so nothing that must happen may hang on them alone.
void GameManager::AnimateDoge04(std::function<void()> callback, std::function<void()> interrupt, float interruptTime) {
  if (doge04) {
    doge04->callback = std::move(callback);
    doge04->interrupt = std::move(interrupt);
    doge04->interruptTime = interruptTime;
  }
  AnimateDoge04();
}
void GameManager::AnimateFanfare01() { Activate("fanfare01", fanfare01); }
void GameManager::AnimateFanfare02() { Activate("fanfare02", fanfare02); }
void GameManager::AnimateFanfare03() { Activate("fanfare03", fanfare03); }
void GameManager::AnimateFireworks() { Activate("fireworks", fireworks); }

void GameManager::Flash() {
  Recorder::Celebration("flash");
  if (!flash || Calm()) return;  // a flash is what a player who gets dizzy asked to be spared
  // Two runs at once would write flash->color in the same frames. The stopped one never reaches
  // its reset, so flashBefore_ still holds the colour from before it.
  if (flashing_) StopCoroutine(flashing_);
  flashing_ = StartCoroutine(Flashing());
}

engine::Routine GameManager::Flashing() {
  // A flash cut short by another starts from the colour the first one found.
  const engine::Color before = flashBefore_ ? *flashBefore_ : flash->color;
  flashBefore_ = before;
  flash->gameObject()->SetActive(true);
  // Unscaled time runs on while the game is paused. At 60 frames a second u goes 0, 0.17, 0.33 and
  // on in steps of about a sixth; the loop ends at 0.1 s.
  for (float t = 0; t < 0.1f; t += engine::Time::unscaledDeltaTime()) {
    const float u = engine::Clamp01(t / 0.1f);
    flash->color = {engine::Lerp(startColor.r, endColor.r, u), engine::Lerp(startColor.g, endColor.g, u),
                    engine::Lerp(startColor.b, endColor.b, u), engine::Lerp(startColor.a, endColor.a, u)};
    co_await engine::NextFrame{};
  }
  flash->color = {before.r, before.g, before.b, 0};
  flashBefore_.reset();
  flashing_ = {};
}

void GameManager::ShakeCamera() {
  Recorder::Celebration("shake");
  if (shaker && !Calm()) shaker->Shake();
}

// ------------------------------------------------------------------ coins

void GameManager::IncreaseCoin(int amount) {
  if (coin) coin->SetValue(coin->Value() + amount);
}

// Call it before IncreaseCoin to keep the old total: from 40 coins, this and then IncreaseCoin(5)
// leave coinPrev at 40 and coin at 45.
void GameManager::SetPreviousCoin() {
  if (coin && coinPrev) coinPrev->SetValue(coin->Value());
}

void GameManager::CreateCoin(engine::Vector3 screenPosition) {
  // Counted before the checks, so coinsCreated() includes calls that put no coin on screen.
  ++coinsCreated_;
  ObjectPool* pool = ObjectPool::Instance();
  if (!pool || pool->objects.size() <= static_cast<size_t>(ObjectPoolKind::Coin)) return;
  engine::GameObject* c = pool->Allocate(ObjectPoolKind::Coin);
  if (!c) return;
  if (auto* rt = c->GetComponent<engine::RectTransform>()) rt->SetScreenPosition(screenPosition);
  else c->transform()->SetPosition(screenPosition);
  Coin* coinComponent = c->GetComponent<Coin>();
  if (!coinComponent) return;
  // The coin drops its listeners when it lands, so this one never outlives a flight.
  coinComponent->OnCoinArrived().AddListener(engine::Callback<>::Of<&GameManager::OnCoinArrived>(this));
  coinComponent->SetTarget(inGame ? inGame->LiveShopButtonPosition() : engine::Vector3{});
  coinComponent->Fly();
}

void GameManager::OnCoinArrived() {
  if (inGame) inGame->Tween();
}

void GameManager::CreateCoinText(engine::Vector3 screenPosition, int amount, bool unscaled, bool isAnchoredPosition,
                                 bool isOverPopup) {
  Recorder::CoinText(amount);
  ObjectPool* pool = ObjectPool::Instance();
  if (!pool || pool->objects.size() <= static_cast<size_t>(ObjectPoolKind::CoinText)) return;
  engine::GameObject* t = pool->Allocate(ObjectPoolKind::CoinText);
  if (!t) return;
  // The parent is changed before the position is set, because an anchored position counts from the
  // parent.
  if (isOverPopup && spawnTargetOverPopup) t->transform()->SetParent(spawnTargetOverPopup);
  auto* rt = t->GetComponent<engine::RectTransform>();
  if (rt && isAnchoredPosition) rt->anchoredPosition = screenPosition.xy();
  else if (rt) rt->SetScreenPosition(screenPosition);
  if (auto* label = t->GetComponentInChildren<engine::Text>()) label->SetText("+" + std::to_string(amount));
  if (auto* ct = t->GetComponent<CoinText>()) ct->unscaled = unscaled;
}

// ------------------------------------------------------------------ device

void GameManager::Vibrate(int milliseconds) {
  // With no setting attached the device vibrates.
  if (vibration && !vibration->Value()) return;
  Recorder::Vibration(milliseconds);
  engine::Haptics::Vibrate(milliseconds);
}

}  // namespace zumbly
