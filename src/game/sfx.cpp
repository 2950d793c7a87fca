#include "game/sfx.h"

#include "audio/audio_manager.h"

namespace zumbly {

namespace {
std::vector<std::string>& Requests() {
  static std::vector<std::string> r;
  return r;
}
}  // namespace

void PlaySfx(std::string_view name) {
  auto& r = Requests();
  if (r.size() > 4096) r.erase(r.begin(), r.begin() + 2048);
  r.emplace_back(name);
  if (AudioManager* a = AudioManager::Instance()) a->PlaySFX(std::string(name));
}

void PlayMusicForSkin(bool isZumbly) {
  if (AudioManager* a = AudioManager::Instance()) a->PlayBGM(isZumbly);
}

const std::vector<std::string>& RequestedSfx() { return Requests(); }
void ClearRequestedSfx() { Requests().clear(); }

}  // namespace zumbly
