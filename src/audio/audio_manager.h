// Music and sound effects by name. One instance lives for the whole run; the music switch stops
// the music at once, the sound switch silences later effects (those already playing finish).
#pragma once

#include <string>
#include <vector>

#include "data/variable.h"
#include "engine/audio.h"
#include "engine/object.h"

namespace zumbly {

struct Sound {
  std::string name;
  const engine::AudioClip* clip = nullptr;
};

class AudioManager : public engine::Component {
 public:
  static AudioManager* Instance() { return instance; }

  // Content set-up (what the editor holds), done before the object wakes.
  VariableBool* backgroundMugic = nullptr;
  VariableBool* sound = nullptr;
  std::vector<Sound> sfx;
  std::vector<Sound> bgm;
  engine::AudioSource* bgmPlayer = nullptr;
  std::vector<engine::AudioSource*> sfxPlayer;

  // Skin-dependent music: one of the three own tracks for skin set 0, else the default track.
  void PlayBGM(bool isZumbly);
  void PlayBGM(const std::string& p_bgmName);
  // A literal would otherwise pick the bool overload.
  void PlayBGM(const char* p_bgmName) { PlayBGM(std::string(p_bgmName)); }
  void StopBGM();
  void PlaySFX(const std::string& p_sfxName);

  void OnSoundChanged(bool value);
  void OnBGMChanged(bool value);

  bool IsSoundOn() const { return isSoundOn; }
  bool IsBgmOn() const { return isBgmOn; }
  // The last names asked of PlaySFX and PlayBGM, oldest first, whether or not they played.
  const std::vector<std::string>& Requested() const { return requested_; }
  // How many times a tune was drawn from the game's random stream (which also deals the pieces):
  // a replay of a window's game draws as many before its board starts.
  int TunesDrawn() const { return tunesDrawn_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Remember(const std::string& name);

  static inline AudioManager* instance = nullptr;
  bool isSoundOn = true;
  bool isBgmOn = true;
  std::string m_PrevBGM;  // kept from the original layout, never read
  std::vector<std::string> requested_;  // kept to its bound in the memory it starts with
  int tunesDrawn_ = 0;
  engine::Subscriptions subscriptions_;
};

}  // namespace zumbly
