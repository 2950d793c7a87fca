#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {

namespace {

double Now() { return Engine::Current() ? Time::unscaledTime() : 0.0; }

float ClampVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// ALSA writes its own complaints straight to stderr: eight lines on a machine without a sound
// card, before SDL tells us the same thing once. We report a missing device ourselves, so when
// SDL has loaded ALSA we give it a handler that keeps quiet. (Looked up at run time: SDL loads
// ALSA itself, and a machine with another sound system may not have it at all.)
#if !defined(__EMSCRIPTEN__)
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietAlsa() {
#if defined(__EMSCRIPTEN__)
  return;  // the browser's sound has no ALSA behind it
#else
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&SilentAlsaError);
  dlclose(lib);  // a NOLOAD handle only counts a reference: SDL's own stays
#endif
}

}  // namespace

// ------------------------------------------------------------------ null device

// The play log is kept within its bound in the memory it starts with; voices grow past the first
// ones only for a scene with more sources than that.
NullAudioBackend::NullAudioBackend() {
  plays_.reserve(kMaxPlays);
  voices_.reserve(kVoicesAtStart);
}

VoiceId NullAudioBackend::CreateVoice() {
  for (size_t i = 0; i < voices_.size(); ++i) {
    if (!voices_[i].live) {
      voices_[i] = Voice{};
      voices_[i].live = true;
      return static_cast<VoiceId>(i);
    }
  }
  voices_.push_back(Voice{});
  voices_.back().live = true;
  return static_cast<VoiceId>(voices_.size() - 1);
}

void NullAudioBackend::ReleaseVoice(VoiceId voice) {
  if (voice >= 0 && static_cast<size_t>(voice) < voices_.size()) voices_[static_cast<size_t>(voice)] = Voice{};
}

const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
  if (voice < 0 || static_cast<size_t>(voice) >= voices_.size()) return nullptr;
  const Voice& v = voices_[static_cast<size_t>(voice)];
  return v.live ? &v : nullptr;
}

void NullAudioBackend::Play(VoiceId voice, const AudioClip& clip, bool loop, float volume) {
  if (!Find(voice)) return;
  Voice& v = voices_[static_cast<size_t>(voice)];
  v.playing = true;
  v.loop = loop;
  v.start = Now();
  v.length = clip.length();
  v.volume = ClampVolume(volume);
  v.clip = clip.name;
  if (plays_.size() >= kMaxPlays) plays_.erase(plays_.begin(), plays_.begin() + kMaxPlays / 2);
  plays_.push_back(AudioPlay{voice, clip.name, loop, v.start});
}

void NullAudioBackend::Stop(VoiceId voice) {
  if (Find(voice)) voices_[static_cast<size_t>(voice)].playing = false;
}

bool NullAudioBackend::IsPlaying(VoiceId voice) const {
  const Voice* v = Find(voice);
  if (!v || !v->playing) return false;
  if (v->loop) return v->length > 0;
  return Now() < v->start + v->length;
}

void NullAudioBackend::SetVolume(VoiceId voice, float volume) {
  if (Find(voice)) voices_[static_cast<size_t>(voice)].volume = ClampVolume(volume);
}

std::string NullAudioBackend::PlayingClip(VoiceId voice) const {
  return IsPlaying(voice) ? Find(voice)->clip : std::string{};
}

int NullAudioBackend::voiceCount() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.live; }));
}

// ------------------------------------------------------------------ SDL mixer device

namespace {

// The mixer library is loaded only when a sound card is opened: it brings a dozen decoders and
// synthesisers with it that the game never uses, and a game without sound (headless, the tests, a
// machine without a card) should not pay for loading them at every start.
struct MixerLibrary {
  decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_Volume) Volume = nullptr;
  decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  decltype(&::Mix_GetChunk) GetChunk = nullptr;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;

  // True when every function is there; otherwise `why` says what is missing.
  bool Load(std::string* why) {
    if (OpenAudio) return true;
#if defined(__EMSCRIPTEN__)
    // The page links the mixer in: there is nothing to load.
    (void)why;
    CloseAudio = &::Mix_CloseAudio;
    AllocateChannels = &::Mix_AllocateChannels;
    HaltChannel = &::Mix_HaltChannel;
    FreeChunk = &::Mix_FreeChunk;
    Volume = &::Mix_Volume;
    PlayChannel = &::Mix_PlayChannel;
    Playing = &::Mix_Playing;
    GetChunk = &::Mix_GetChunk;
    LoadWAV_RW = &::Mix_LoadWAV_RW;
    OpenAudio = &::Mix_OpenAudio;
    return true;
#else
    static void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);  // kept for the whole run
    if (!lib) {
      if (why) *why = std::string("no SDL mixer library: ") + dlerror();
      return false;
    }
    bool all = true;
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn && all && why) *why = std::string("the SDL mixer library has no ") + name;
      all = all && fn;
    };
    find(CloseAudio, "Mix_CloseAudio");
    find(AllocateChannels, "Mix_AllocateChannels");
    find(HaltChannel, "Mix_HaltChannel");
    find(FreeChunk, "Mix_FreeChunk");
    find(Volume, "Mix_Volume");
    find(PlayChannel, "Mix_PlayChannel");
    find(Playing, "Mix_Playing");
    find(GetChunk, "Mix_GetChunk");
    find(LoadWAV_RW, "Mix_LoadWAV_RW");
    find(OpenAudio, "Mix_OpenAudio");  // last: a library missing any function stays unloaded
    if (!all) OpenAudio = nullptr;
    return all;
#endif
  }
};

MixerLibrary g_mix;

// A RIFF/WAVE image of the clip, so the mixer converts it to the device format and owns the
// result: the chunk never points into the clip's own samples.
std::vector<uint8_t> WavImage(const AudioClip& clip) {
  const std::vector<int16_t>& samples = clip.Samples();
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  const uint16_t channels = static_cast<uint16_t>(std::max(1, clip.channels));
  const uint32_t rate = static_cast<uint32_t>(std::max(1, clip.sampleRate));
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF"); u32(36 + dataBytes); tag("WAVE");
  tag("fmt "); u32(16); u16(1); u16(channels); u32(rate); u32(rate * channels * 2); u16(static_cast<uint16_t>(channels * 2)); u16(16);
  tag("data"); u32(dataBytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));  // little-endian whatever the host
  return out;
}

class SdlAudioBackend : public AudioBackend {
 public:
  SdlAudioBackend() = default;
  ~SdlAudioBackend() override {
    g_mix.HaltChannel(-1);
    for (auto& [clip, cached] : chunks_) g_mix.FreeChunk(cached.chunk);
    g_mix.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::string_view name() const override { return "sdl-mixer"; }

  VoiceId CreateVoice() override {
    for (size_t i = 0; i < channelLive_.size(); ++i) {
      if (!channelLive_[i]) {
        channelLive_[i] = true;
        return static_cast<VoiceId>(i);
      }
    }
    channelLive_.push_back(true);
    g_mix.AllocateChannels(static_cast<int>(channelLive_.size()));
    return static_cast<VoiceId>(channelLive_.size() - 1);
  }

  void ReleaseVoice(VoiceId voice) override {
    if (!Live(voice)) return;
    g_mix.HaltChannel(voice);
    channelLive_[static_cast<size_t>(voice)] = false;
  }

  void Play(VoiceId voice, const AudioClip& clip, bool loop, float volume) override {
    if (!Live(voice)) return;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    g_mix.HaltChannel(voice);
    g_mix.Volume(voice, static_cast<int>(std::lround(ClampVolume(volume) * MIX_MAX_VOLUME)));
    if (g_mix.PlayChannel(voice, chunk, loop ? -1 : 0) < 0)
      Log::Warning("audio: cannot play \"{}\": {}", clip.name, SDL_GetError());
  }

  void Stop(VoiceId voice) override {
    if (Live(voice)) g_mix.HaltChannel(voice);
  }

  bool IsPlaying(VoiceId voice) const override { return Live(voice) && g_mix.Playing(voice) != 0; }

  void SetVolume(VoiceId voice, float volume) override {
    if (Live(voice)) g_mix.Volume(voice, static_cast<int>(std::lround(ClampVolume(volume) * MIX_MAX_VOLUME)));
  }

 private:
  struct Cached {
    const int16_t* data;
    size_t size;
    Mix_Chunk* chunk;
  };

  bool Live(VoiceId voice) const {
    return voice >= 0 && static_cast<size_t>(voice) < channelLive_.size() && channelLive_[static_cast<size_t>(voice)];
  }

  // One chunk per clip, made on its first play. A clip whose samples moved (a new clip at an
  // old address) is made again, after halting the channels that still play the old chunk.
  Mix_Chunk* ChunkFor(const AudioClip& clip) {
    const std::vector<int16_t>& samples = clip.Samples();  // a clip made on first play is made now
    auto it = chunks_.find(&clip);
    if (it != chunks_.end()) {
      if (it->second.data == samples.data() && it->second.size == samples.size()) return it->second.chunk;
      for (size_t ch = 0; ch < channelLive_.size(); ++ch)
        if (g_mix.GetChunk(static_cast<int>(ch)) == it->second.chunk) g_mix.HaltChannel(static_cast<int>(ch));
      g_mix.FreeChunk(it->second.chunk);
      chunks_.erase(it);
    }
    if (samples.empty()) return nullptr;
    std::vector<uint8_t> wav = WavImage(clip);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    Mix_Chunk* chunk = rw ? g_mix.LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
      Log::Warning("audio: cannot load clip \"{}\": {}", clip.name, SDL_GetError());
      return nullptr;
    }
    chunks_[&clip] = Cached{samples.data(), samples.size(), chunk};
    return chunk;
  }

  std::vector<bool> channelLive_;
  std::unordered_map<const AudioClip*, Cached> chunks_;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenSdlAudioBackend(std::string* error) {
  auto fail = [&](const char* what) -> std::unique_ptr<AudioBackend> {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return fail("no audio subsystem");
  QuietAlsa();
  std::string missing;
  if (!g_mix.Load(&missing)) {
    if (error) *error = missing;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (g_mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) < 0) {
    auto result = fail("no sound card could be opened");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return result;
  }
  // Our voices map one to one on mixer channels, made as sources ask for them.
  g_mix.AllocateChannels(0);
  return std::make_unique<SdlAudioBackend>();
}

// ------------------------------------------------------------------ the device in use

namespace {

struct Device {
  std::unique_ptr<AudioBackend> backend;
  uint64_t generation = 1;
};

Device& D() {
  static Device device;
  return device;
}

}  // namespace

AudioBackend& Audio::backend() {
  if (!D().backend) D().backend = std::make_unique<NullAudioBackend>();
  return *D().backend;
}

uint64_t Audio::generation() { return D().generation; }

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
  std::unique_ptr<AudioBackend> old = std::move(D().backend);
  D().backend = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
  ++D().generation;
  old.reset();
}

NullAudioBackend& Audio::UseNull() {
  auto fresh = std::make_unique<NullAudioBackend>();
  NullAudioBackend& ref = *fresh;
  SetBackend(std::move(fresh));
  return ref;
}

NullAudioBackend* Audio::null() { return dynamic_cast<NullAudioBackend*>(&backend()); }

bool Audio::StartDevice() {
  const char* wanted = SDL_getenv("SDL_AUDIODRIVER");
  if (wanted && std::strcmp(wanted, "dummy") == 0) {
    Log::Info("audio: dummy driver asked for, sounds are simulated silently");
    UseNull();
    return false;
  }
  std::string error;
  std::unique_ptr<AudioBackend> mixer = OpenSdlAudioBackend(&error);
  if (!mixer) {
    Log::Warning("audio: {}; playing silently", error);
    UseNull();
    return false;
  }
  SetBackend(std::move(mixer));
  return true;
}

void Audio::Shutdown() { UseNull(); }

// ------------------------------------------------------------------ sources

AudioSource::~AudioSource() {
  if (HasVoice()) Audio::backend().ReleaseVoice(voice_);
}

bool AudioSource::HasVoice() const { return voice_ != kNoVoice && voiceGeneration_ == Audio::generation(); }

VoiceId AudioSource::Voice() {
  if (!HasVoice()) {
    voice_ = Audio::backend().CreateVoice();
    voiceGeneration_ = Audio::generation();
  }
  return voice_;
}

void AudioSource::SetClip(const AudioClip* clip) {
  if (clip != clip_) Stop();
  clip_ = clip;
}

void AudioSource::SetVolume(float volume) {
  volume_ = ClampVolume(volume);
  if (HasVoice()) Audio::backend().SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  if (!clip_) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("audio: \"{}\" cannot play on a disabled source", clip_->name);
    return;
  }
  Audio::backend().Play(Voice(), *clip_, loop_, volume_);
}

void AudioSource::Stop() {
  if (HasVoice()) Audio::backend().Stop(voice_);
}

bool AudioSource::isPlaying() const { return HasVoice() && Audio::backend().IsPlaying(voice_); }

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
