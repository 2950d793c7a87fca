#include "audio/audio_manager.h"

#include <fmt/format.h>

#include "engine/random.h"

namespace zumbly {

namespace {
constexpr size_t kMaxRequests = 64;
}

void AudioManager::Awake() { engine::ClaimSingleInstance(this, instance); }

void AudioManager::OnEnable() {
  if (backgroundMugic) subscriptions_ += backgroundMugic->OnValueChanged().Subscribe<&AudioManager::OnBGMChanged>(this);
  if (sound) subscriptions_ += sound->OnValueChanged().Subscribe<&AudioManager::OnSoundChanged>(this);
}

void AudioManager::OnDisable() { subscriptions_.Clear(); }

void AudioManager::OnDestroy() { engine::ReleaseSingleInstance(this, instance); }

void AudioManager::Remember(const std::string& name) {
  // A list of a fixed size rather than a queue, whose blocks come and go as names pass through.
  if (requested_.capacity() < kMaxRequests) requested_.reserve(kMaxRequests);
  if (requested_.size() >= kMaxRequests) requested_.erase(requested_.begin());
  requested_.push_back(name);
}

void AudioManager::PlayBGM(bool isZumbly) {
  if (backgroundMugic && !backgroundMugic->Value()) {
    StopBGM();
    return;
  }
  if (isZumbly) ++tunesDrawn_;
  std::string name = isZumbly ? fmt::format("Zumbly{}", engine::Random::Range(1, 4)) : std::string("BGM");
  PlayBGM(name);
}

void AudioManager::PlayBGM(const std::string& p_bgmName) {
  Remember(p_bgmName);
  if (!isBgmOn || !bgmPlayer) return;
  // Every match is started in turn, so with duplicate names the last one is left playing.
  for (const Sound& track : bgm) {
    if (track.name != p_bgmName) continue;
    bgmPlayer->SetClip(track.clip);
    bgmPlayer->SetLoop(true);
    bgmPlayer->Play();
  }
}

void AudioManager::StopBGM() {
  if (bgmPlayer) bgmPlayer->Stop();
}

void AudioManager::PlaySFX(const std::string& p_sfxName) {
  Remember(p_sfxName);
  if (!isSoundOn) return;
  const Sound* effect = nullptr;
  for (const Sound& s : sfx) {
    if (s.name == p_sfxName) {
      effect = &s;
      break;
    }
  }
  if (!effect) return;
  for (engine::AudioSource* channel : sfxPlayer) {
    if (!channel || channel->isPlaying()) continue;
    channel->SetClip(effect->clip);
    channel->Play();
    return;
  }
  // Every channel is busy: the effect is dropped rather than cutting another one short.
}

void AudioManager::OnBGMChanged(bool value) {
  isBgmOn = value;
  if (value) PlayBGM("BGM");
  else StopBGM();
}

void AudioManager::OnSoundChanged(bool value) { isSoundOn = value; }

}  // namespace zumbly
