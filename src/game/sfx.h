// The board's way to ask for a sound effect. It goes to the audio manager when one is alive and
// is remembered either way, so headless tests can see what a merge or a drop asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zumbly {

void PlaySfx(std::string_view name);
// Background music for the skin in use: the product's own tracks for skin set 0, else the default.
void PlayMusicForSkin(bool isZumbly);
const std::vector<std::string>& RequestedSfx();
void ClearRequestedSfx();

}  // namespace zumbly
