// Sound: clips of 16-bit PCM, sources that play them, and the device underneath.
//
// The device is one process-wide backend, chosen at start. The null backend is the default: it
// plays nothing and says a clip is playing for exactly the clip's length of unscaled engine time,
// so tests and the headless game see the same "busy" and "idle" answers on every run. The SDL
// mixer backend makes real sound on the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace engine {

// A sound as content holds it. Samples are interleaved when there are two channels.
//
// A clip may be made on first play: its length is known from the start (`framesSoon`), its
// samples come when a real device first needs them (Samples()). The null device only needs the
// length, so a game without a sound card never makes a sample.
struct AudioClip {
  std::string name;
  int sampleRate = 22050;
  int channels = 1;
  std::vector<int16_t> samples;
  int framesSoon = -1;  // the frames `samples` will hold, for a clip made on first play
  // Fills `samples` the first time it runs (and never again); safe to call from several threads.
  std::function<void()> makeSamples;

  int frames() const {
    if (framesSoon >= 0) return framesSoon;
    return channels > 0 ? static_cast<int>(samples.size()) / channels : 0;
  }
  double length() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
  // The samples, made first if they are still to come.
  const std::vector<int16_t>& Samples() const {
    if (makeSamples) makeSamples();
    return samples;
  }
};

// One playing slot of the device. Each AudioSource owns one voice.
using VoiceId = int;
inline constexpr VoiceId kNoVoice = -1;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view name() const = 0;
  virtual VoiceId CreateVoice() = 0;
  virtual void ReleaseVoice(VoiceId voice) = 0;
  // Starts `clip` from its beginning, replacing whatever the voice played.
  virtual void Play(VoiceId voice, const AudioClip& clip, bool loop, float volume) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
};

// What the null device was asked to play, for tests to read.
struct AudioPlay {
  VoiceId voice;
  std::string clip;
  bool loop;
  double time;  // unscaled engine time of the request
};

class NullAudioBackend : public AudioBackend {
 public:
  NullAudioBackend();
  std::string_view name() const override { return "null"; }
  VoiceId CreateVoice() override;
  void ReleaseVoice(VoiceId voice) override;
  void Play(VoiceId voice, const AudioClip& clip, bool loop, float volume) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetVolume(VoiceId voice, float volume) override;

  // The most recent plays, oldest first (a long headless run keeps only the last ones).
  const std::vector<AudioPlay>& plays() const { return plays_; }
  void ClearPlays() { plays_.clear(); }
  // Name of the clip the voice is playing now, empty when it is idle.
  std::string PlayingClip(VoiceId voice) const;
  int voiceCount() const;

 private:
  struct Voice {
    bool live = false;
    bool playing = false;
    bool loop = false;
    double start = 0;
    double length = 0;
    float volume = 1;
    std::string clip;
  };
  static constexpr size_t kMaxPlays = 1024;
  static constexpr size_t kVoicesAtStart = 64;
  const Voice* Find(VoiceId voice) const;
  std::vector<Voice> voices_;
  std::vector<AudioPlay> plays_;
};

// Opens the SDL mixer on the default device (or the driver SDL_AUDIODRIVER names). Returns null
// and fills `error` when the device cannot be opened.
std::unique_ptr<AudioBackend> OpenSdlAudioBackend(std::string* error = nullptr);

// The process-wide device.
class Audio {
 public:
  static AudioBackend& backend();
  // Changes each time the backend is replaced, so sources drop voices of an old device.
  static uint64_t generation();
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  // Installs a fresh null device and returns it (tests start from a clean record this way).
  static NullAudioBackend& UseNull();
  // The null device in use, or nullptr when a real one is.
  static NullAudioBackend* null();
  // The desktop's choice: the SDL mixer when a real device opens, else the null device with one
  // log line saying why. The dummy driver counts as no device. True when the mixer is in use.
  static bool StartDevice();
  // Closes a real device (before SDL_Quit) and goes back to the null one.
  static void Shutdown();
};

// Plays one clip at a time on its own voice. Disabling the component or its object stops it.
class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const AudioClip* clip() const { return clip_; }
  // A new clip stops the old one.
  void SetClip(const AudioClip* clip);
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float volume() const { return volume_; }
  void SetVolume(float volume);

  // Plays the clip from its start (again, if it was playing).
  void Play();
  void Stop();
  bool isPlaying() const;

  void OnDisable() override;

 private:
  VoiceId Voice();  // the voice on the current device, made on first use
  bool HasVoice() const;

  const AudioClip* clip_ = nullptr;
  bool loop_ = false;
  float volume_ = 1;
  VoiceId voice_ = kNoVoice;
  uint64_t voiceGeneration_ = 0;
};

}  // namespace engine
