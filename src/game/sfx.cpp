/*
 * Forwards sound and music requests to the audio manager, and logs the effect names first, so the
 * log fills even with no manager alive. Music requests are not logged.
 */
#include "game/sfx.h"

#include "audio/audio_manager.h"

namespace zumbly {

namespace {
constexpr size_t kKeptRequests = 1024;  // the latest half of them at least

std::vector<std::string>& Requests() {
  static std::vector<std::string> r = [] {
    std::vector<std::string> list;
    list.reserve(kKeptRequests);  // the list never grows past it
    return list;
  }();
  return r;
}
}  // namespace

void PlaySfx(std::string_view name) {
  auto& r = Requests();
  // At 1024 entries the oldest 512 go in one erase, so the shift happens once per 512 requests
  // rather than at each one.
  if (r.size() >= kKeptRequests) r.erase(r.begin(), r.begin() + kKeptRequests / 2);
  r.emplace_back(name);
  if (AudioManager* a = AudioManager::Instance()) a->PlaySFX(std::string(name));
}

void PlayMusicForSkin(bool isZumbly) {
  if (AudioManager* a = AudioManager::Instance()) a->PlayBGM(isZumbly);
}

const std::vector<std::string>& RequestedSfx() { return Requests(); }
void ClearRequestedSfx() { Requests().clear(); }

}  // namespace zumbly
