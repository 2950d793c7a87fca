// Every sound the game asks for by name, made from code: four short music loops and the effects.
// A clip's samples are made once, on first use, and live for the whole run; its length is known
// before them. The same build always makes the same samples.
#pragma once

#include <string_view>
#include <vector>

#include "audio/audio_manager.h"
#include "data/variable.h"
#include "engine/audio.h"

namespace zumbly {

inline constexpr int kSoundSampleRate = 22050;
// Enough for a burst of merges, a celebration and a button at once.
inline constexpr int kEffectChannels = 8;

// "BGM", "Zumbly1".."Zumbly3": seamless loops of a few seconds.
const std::vector<engine::AudioClip>& MusicClips();
// "drop", "combine1".."3", "ZumblyCombine01".."11", "doge1".."3", "firework", "degeneration",
// "ingameButton", "button", "close", "equip".
const std::vector<engine::AudioClip>& EffectClips();
// A clip of either list by name; nullptr when there is none.
const engine::AudioClip* FindClip(std::string_view name);

// MusicClips and EffectClips hand out every clip made; the audio manager's lists below and
// FindClip make none: a clip is made when a real device first plays it, or by MakeClipsSoon.

// Starts making every clip on a thread of its own, for a game with a sound card: a first play
// then finds its clip made (or waits for it) instead of making it on the game's thread.
void MakeClipsSoon();

// How many clips have their samples made so far.
int MadeClipCount();

// The lists as the audio manager holds them.
std::vector<Sound> MusicSounds();
std::vector<Sound> EffectSounds();

// Builds the audio manager object with every clip above, its music source and the effect
// channels, wired to the two switches. When one already lives, the new copy removes itself as
// it wakes (at the end of the enclosing build, if any), so scenes can all call this.
AudioManager* CreateAudioManager(VariableBool* music, VariableBool* sound);

}  // namespace zumbly
