/*
 * Exercises sound from AudioManager through AudioSource down to the backend, mostly on a null
 * backend that records plays and simulates how long they last. The manager tests share a fixture
 * with clips of known length: they advance the engine's clock to let effects run out, and compare
 * the number of recorded plays before and after a call to see whether a request got through.
 * Another group checks the game's own clip lists, including that samples are made only when
 * needed. The rest covers sources, the SDL backend on the dummy driver and recorded vibrations.
 * Backend, log and vibration record are shared by the whole process, so tests set or clear what
 * they rely on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "audio/audio_manager.h"
#include "content/headless_game.h"
#include "content/sounds.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/random.h"

namespace zumbly {
namespace {

// Makes a clip of constant samples, since these tests look only at its name and length. The sample
// count is seconds times the clip's default rate, cut to a whole number, so 0.5 s gives half of
// sampleRate samples.
engine::AudioClip Clip(const std::string& name, double seconds) {
  engine::AudioClip c;
  c.name = name;
  c.samples.assign(static_cast<size_t>(seconds * c.sampleRate), 1000);
  return c;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because the setenv below may invalidate the pointer
    // getenv returned. had_ tells a variable that was unset from one that was set to nothing.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  // A variable that did not exist before is removed again, because getenv would report one left
  // blank as present.
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Gives each test its own engine and manager, with the manager's lists replaced by stub clips.
// Those lists point at the fixture's clips, which are declared before the engine and so are
// destroyed after it.
class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    null = &engine::Audio::UseNull();
    manager = CreateAudioManager(&music, &sound);
    // Small clips of known lengths make the channel timing plain to read.
    manager->sfx = {{"short", &shortClip}, {"long", &longClip}, {"other", &otherClip}};
    manager->bgm = {{"BGM", &bgmClip}, {"Zumbly1", &z1}, {"Zumbly2", &z2}, {"Zumbly3", &z3}};
  }

  // Gives the name of the clip playing on channel i, or "idle". The clip is looked at only while
  // the source plays, so a channel that has none yet is not dereferenced.
  std::string ChannelClip(size_t i) const {
    engine::AudioSource* s = manager->sfxPlayer.at(i);
    return s->isPlaying() ? s->clip()->name : std::string("idle");
  }
  std::string Music() const {
    return manager->bgmPlayer->isPlaying() ? manager->bgmPlayer->clip()->name : std::string("silent");
  }

  // Declared before the engine: the manager unsubscribes from them as the engine goes.
  VariableBool music{true};
  VariableBool sound{true};
  engine::AudioClip shortClip = Clip("short", 0.1), longClip = Clip("long", 1.0), otherClip = Clip("other", 0.3);
  engine::AudioClip bgmClip = Clip("BGM", 2), z1 = Clip("Zumbly1", 2), z2 = Clip("Zumbly2", 2), z3 = Clip("Zumbly3", 2);
  engine::Engine engine_;
  engine::NullAudioBackend* null = nullptr;
  AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, SoundOffPlaysNothingAndLetsPlayingEffectsFinish) {
  manager->PlaySFX("long");
  sound.SetValue(false);
  // Counted after the long effect has started and the switch has gone off, so any growth could
  // only come from the refused request.
  const size_t before = null->plays().size();

  manager->PlaySFX("short");
  EXPECT_EQ(null->plays().size(), before);
  EXPECT_EQ(ChannelClip(0), "long");
  EXPECT_EQ(ChannelClip(1), "idle");

  engine_.Advance(1.1f);
  EXPECT_EQ(ChannelClip(0), "idle");  // finished in its own time, not cut

  sound.SetValue(true);
  manager->PlaySFX("short");
  EXPECT_EQ(ChannelClip(0), "short");
}

TEST_F(AudioManagerTest, MusicSwitch) {
  manager->PlayBGM(false);
  EXPECT_EQ(Music(), "BGM");
  EXPECT_TRUE(manager->bgmPlayer->loop());

  music.SetValue(false);
  EXPECT_EQ(Music(), "silent");
  manager->PlayBGM(true);
  EXPECT_EQ(Music(), "silent");

  // Turning music on plays the default track, whatever skin set is on.
  music.SetValue(true);
  EXPECT_EQ(Music(), "BGM");
  // Five seconds is two and a half times the 2 s clip, so a track that did not loop would be
  // silent by now.
  engine_.Advance(5);
  EXPECT_EQ(Music(), "BGM");  // music loops
}

TEST_F(AudioManagerTest, SkinMusicRequestWithTheSwitchOffStopsMusicAlreadyPlaying) {
  // The stored switch was applied before the manager listened, so the manager still believes
  // music is on and a named track can start; the skin request reads the switch itself.
  manager->gameObject()->SetActive(false);
  music.SetValue(false);
  manager->gameObject()->SetActive(true);
  manager->PlayBGM("BGM");
  // An ASSERT, because if no track had started, the silence checked below would prove nothing.
  ASSERT_EQ(Music(), "BGM");

  manager->PlayBGM(true);
  EXPECT_EQ(Music(), "silent");
}

TEST_F(AudioManagerTest, BusyChannelsDropTheEffect) {
  // One 1 s effect per channel fills them all, and no time passes before the next request, so none
  // can have ended.
  for (int i = 0; i < kEffectChannels; ++i) manager->PlaySFX("long");
  const size_t before = null->plays().size();

  manager->PlaySFX("short");
  EXPECT_EQ(null->plays().size(), before);
  for (size_t i = 0; i < manager->sfxPlayer.size(); ++i) EXPECT_EQ(ChannelClip(i), "long") << i;

  // Not queued: freed channels stay quiet until the next request.
  engine_.Advance(1.1f);
  EXPECT_EQ(null->plays().size(), before);
  for (size_t i = 0; i < manager->sfxPlayer.size(); ++i) EXPECT_EQ(ChannelClip(i), "idle") << i;
}

TEST_F(AudioManagerTest, EffectTakesTheFirstIdleChannel) {
  manager->PlaySFX("long");
  manager->PlaySFX("short");
  manager->PlaySFX("long");
  engine_.Advance(0.2f);  // the short one on channel 1 is over
  ASSERT_EQ(ChannelClip(1), "idle");

  manager->PlaySFX("other");
  // At 0.2 s the 1 s effects on channels 0 and 2 are still running. Channel 1 is the lowest idle
  // index and wins over channel 3, which was never used.
  EXPECT_EQ(ChannelClip(0), "long");
  EXPECT_EQ(ChannelClip(1), "other");
  EXPECT_EQ(ChannelClip(2), "long");
  EXPECT_EQ(ChannelClip(3), "idle");
}

TEST_F(AudioManagerTest, UnknownNamesDoNothing) {
  manager->PlayBGM("BGM");
  manager->PlaySFX("long");
  const size_t before = null->plays().size();

  manager->PlaySFX("nope");
  manager->PlayBGM("nope");
  manager->PlaySFX("");

  EXPECT_EQ(null->plays().size(), before);
  EXPECT_EQ(Music(), "BGM");
  EXPECT_EQ(ChannelClip(0), "long");
  EXPECT_EQ(ChannelClip(1), "idle");
  // Requested keeps a name even when it matches no clip, so it shows what was asked for, not what
  // was played.
  EXPECT_EQ(manager->Requested().back(), "");
}

TEST_F(AudioManagerTest, LastMatchingDuplicateTrackIsLeftPlaying) {
  engine::AudioClip first = Clip("first", 2), second = Clip("second", 2);
  // The search does not stop at the first match: both "dup" entries are started in list order on
  // the one music source, so the later one is left playing.
  manager->bgm = {{"dup", &first}, {"BGM", &bgmClip}, {"dup", &second}};
  manager->PlayBGM("dup");
  EXPECT_EQ(Music(), "second");
  ASSERT_GE(null->plays().size(), 2u);
  // This reads the play before the last. The size is unsigned, so the ASSERT above also keeps the
  // subtraction from wrapping round.
  EXPECT_EQ(null->plays()[null->plays().size() - 2].clip, "first");
}

TEST_F(AudioManagerTest, SkinMusicIsOneOfTheThreeOwnTracks) {
  std::set<std::string> heard;
  // With three equally likely tracks, 40 draws would miss a given one with a chance of (2/3)^40,
  // about 1 in 11 million, and the fixed seeds make each run draw alike. The exact set comparison
  // below also rules out "BGM" and "silent".
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::Random::InitState(seed);
    manager->PlayBGM(true);
    heard.insert(Music());
  }
  EXPECT_EQ(heard, (std::set<std::string>{"Zumbly1", "Zumbly2", "Zumbly3"}));
}

TEST_F(AudioManagerTest, OneInstanceLivesAcrossScenes) {
  // The scene builds nothing, so the manager found after the load can only be the one that lived
  // through it.
  engine_.RegisterScene("Next", [] {});
  AudioManager* second = CreateAudioManager(&music, &sound);
  engine_.Frame(0.02f);
  EXPECT_EQ(AudioManager::Instance(), manager);
  EXPECT_EQ(music.OnValueChanged().ListenerCount(), 1u);  // the copy took its subscription away
  (void)second;

  engine_.LoadSceneNow("Next");
  EXPECT_EQ(AudioManager::Instance(), manager);
  // The switch is changed after the load to show that the surviving manager is still subscribed,
  // not merely still present.
  music.SetValue(false);
  EXPECT_FALSE(manager->IsBgmOn());
}

TEST_F(AudioManagerTest, ListensOnlyWhileEnabled) {
  manager->gameObject()->SetActive(false);
  EXPECT_EQ(music.OnValueChanged().ListenerCount(), 0u);
  EXPECT_EQ(sound.OnValueChanged().ListenerCount(), 0u);
  // IsSoundOn answers from the manager's own copy of the switch. With no listener attached the
  // copy misses this change and stays true.
  sound.SetValue(false);
  EXPECT_TRUE(manager->IsSoundOn());

  manager->gameObject()->SetActive(true);
  // The variable is already false here, so it goes to true first to make the next call a real
  // change of value.
  sound.SetValue(true);
  sound.SetValue(false);
  EXPECT_FALSE(manager->IsSoundOn());
}

// ------------------------------------------------------------------ the game's own clips

TEST(SoundsTest, EveryRequestedNameHasAClipInItsList) {
  std::vector<std::string> effects = {"drop", "degeneration", "ingameButton", "button", "close", "equip", "firework"};
  for (int i = 1; i <= 3; ++i) {
    effects.push_back("combine" + std::to_string(i));
    effects.push_back("doge" + std::to_string(i));
  }
  // The number is padded to two digits: 1 gives ZumblyCombine01 and 11 gives ZumblyCombine11.
  for (int n = 1; n <= 11; ++n) effects.push_back(fmt::format("ZumblyCombine{:02}", n));
  const std::vector<std::string> music = {"BGM", "Zumbly1", "Zumbly2", "Zumbly3"};

  auto names = [](const std::vector<Sound>& list) {
    std::set<std::string> out;
    for (const Sound& s : list) out.insert(s.name);
    return out;
  };
  // Set equality fails on an extra name as well as a missing one, so a sound added to the game
  // must be added above too. Order and repeats do not count.
  EXPECT_EQ(names(EffectSounds()), std::set<std::string>(effects.begin(), effects.end()));
  EXPECT_EQ(names(MusicSounds()), std::set<std::string>(music.begin(), music.end()));
}

TEST(SoundsTest, ClipsAreAudibleUnclippedDistinctAndSized) {
  std::set<std::vector<int16_t>> distinct;
  auto check = [&](const engine::AudioClip& c, double minSeconds, double maxSeconds) {
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in an int16_t.
    for (int16_t s : c.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 8000) << c.name;
    // The 16-bit limit is 32767, so a clip that reaches it fails here.
    EXPECT_LT(peak, 32000) << c.name;
    EXPECT_GE(c.length(), minSeconds) << c.name;
    EXPECT_LE(c.length(), maxSeconds) << c.name;
    // insert reports false when the same samples are already in the set. The set is shared by both
    // loops below, so a music clip equal to an effect is caught too.
    EXPECT_TRUE(distinct.insert(c.samples).second) << c.name << " sounds like another clip";
  };
  for (const engine::AudioClip& c : MusicClips()) check(c, 3.0, 10.0);
  for (const engine::AudioClip& c : EffectClips()) check(c, 0.03, 2.0);
}

// A game without a sound card makes no sample: the null device needs only each clip's length,
// which is known before its samples; the lengths listed are the clips' own, to the frame.
// The clips are made once per process, so any sound test that ran before this one in the same
// process has made them already: the check runs in a child started afresh ("threadsafe" death
// tests run the test binary again for just this test), whatever ran before it here.
std::string CheckClipsAreMadeOnlyWhenARealDeviceNeedsTheirSamples() {
  // Faults are gathered as text because this runs in a child process, where a failed EXPECT would
  // not reach the parent's results.
  std::ostringstream fault;
  auto expect = [&fault](bool ok, const std::string& what) {
    if (!ok) fault << what << "\n";
  };
  expect(MadeClipCount() == 0, "clips were made before the game ran: " + std::to_string(MadeClipCount()));
  HeadlessOptions o;
  o.bot = "greedy";
  o.drops = 40;
  std::ostringstream out;
  RunHeadless(o, out);
  expect(MadeClipCount() == 0, "a headless game made " + std::to_string(MadeClipCount()) + " clips");
  // The lines below read the play record through this pointer, so without a null device the check
  // ends here with what it has found.
  if (!engine::Audio::null()) return fault.str() + "no null device\n";
  std::set<std::string> played;
  for (const engine::AudioPlay& p : engine::Audio::null()->plays()) played.insert(p.clip);
  expect(played.count("drop") == 1, "the game played no drop");
  const engine::AudioClip* drop = FindClip("drop");
  if (!drop) return fault.str() + "no clip named drop\n";
  expect(drop->samples.empty(), "the drop clip has samples before a device asked for them");
  // The samples are still empty at this point, so the length has to come from the listed frame
  // count.
  expect(drop->length() > 0.1, "the drop clip is " + std::to_string(drop->length()) + " s long");

  // Asking for the two clip lists is what makes the samples, so these calls must stay below the
  // checks that expect none.
  const size_t count = MusicClips().size() + EffectClips().size();
  expect(MadeClipCount() == static_cast<int>(count),
         "made " + std::to_string(MadeClipCount()) + " clips of " + std::to_string(count));
  // The listed count must match exactly: the null device times a clip by it, and one frame of
  // difference is already a fault.
  for (const auto* list : {&MusicClips(), &EffectClips()})
    for (const engine::AudioClip& c : *list)
      expect(c.framesSoon == static_cast<int>(c.samples.size()),
             c.name + ": listed " + std::to_string(c.framesSoon) + " frames, made " + std::to_string(c.samples.size()));
  // Pointers handed out before the samples existed must stay valid, so the clips have to be filled
  // in place.
  expect(drop == FindClip("drop"), "the drop clip moved when the clips were made");
  expect(!drop->samples.empty(), "the drop clip has no samples once made");
  return fault.str();
}

TEST(SoundsTest, ClipsAreMadeOnlyWhenARealDeviceNeedsTheirSamples) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, 0 when no fault was written. _Exit does not promise
  // to flush stdio, so stderr is flushed by hand to let the fault text reach the parent.
  EXPECT_EXIT(
      {
        const std::string fault = CheckClipsAreMadeOnlyWhenARealDeviceNeedsTheirSamples();
        std::fputs(fault.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(fault.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SoundsTest, MusicLoopHasNoSeam) {
  // The step from the last sample back to the first is no bigger than steps inside the loop.
  for (const engine::AudioClip& c : MusicClips()) {
    int largest = 0;
    // The subtraction is done in int, so even a swing from -32768 to 32767 gives 65535 instead of
    // overflowing.
    for (size_t i = 1; i < c.samples.size(); ++i) largest = std::max(largest, std::abs(c.samples[i] - c.samples[i - 1]));
    EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), largest) << c.name;
  }
}

// ------------------------------------------------------------------ the device

TEST(AudioSourceTest, NullDeviceIsBusyForTheClipLengthOnUnscaledTime) {
  engine::NullAudioBackend& null = engine::Audio::UseNull();
  engine::Engine e;
  engine::AudioClip clip = Clip("half", 0.5);
  engine::AudioSource* source = engine::GameObject::Create("S")->AddComponent<engine::AudioSource>();
  source->SetClip(&clip);
  engine::Time::SetTimeScale(0);  // a paused game still lets its sounds finish

  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // 0.4 s falls short of the 0.5 s clip, and the further 0.2 s makes 0.6 s, past its end. Time
  // scale is 0, so scaled time would never get there.
  e.Advance(0.4f, 0.1f);
  EXPECT_TRUE(source->isPlaying());
  e.Advance(0.2f, 0.1f);
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(null.plays().size(), 1u);
  EXPECT_EQ(null.plays()[0].clip, "half");
}

TEST(AudioSourceTest, DeactivatingStopsAndDestroyingReleasesTheVoice) {
  engine::NullAudioBackend& null = engine::Audio::UseNull();
  engine::Engine e;
  engine::AudioClip clip = Clip("c", 1);
  engine::GameObject* obj = engine::GameObject::Create("S");
  engine::AudioSource* source = obj->AddComponent<engine::AudioSource>();
  source->SetClip(&clip);
  source->Play();
  obj->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();  // a disabled source refuses
  EXPECT_EQ(null.plays().size(), 1u);
  // Stopping does not give up the voice: the disabled source still holds it until its object is
  // destroyed.
  EXPECT_EQ(null.voiceCount(), 1);

  engine::GameObject::Destroy(obj);
  e.Frame(0.02f);
  EXPECT_EQ(null.voiceCount(), 0);
}

TEST(AudioDeviceTest, DummyDriverMeansSimulatedSoundWithOneLogLine) {
  ScopedEnv env("SDL_AUDIODRIVER", "dummy");
  // Cleared first, so that the single entry expected below is the one StartDevice wrote.
  engine::Log::Clear();
  engine::Log::SetKeepInfo(true);
  EXPECT_FALSE(engine::Audio::StartDevice());
  EXPECT_NE(engine::Audio::null(), nullptr);
  EXPECT_EQ(engine::Log::Entries().size(), 1u);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "dummy"));
  engine::Log::SetKeepInfo(false);
}

TEST(AudioDeviceTest, SdlMixerOpensOnTheDummyDriverAndPlays) {
  ScopedEnv env("SDL_AUDIODRIVER", "dummy");
  std::string error;
  std::unique_ptr<engine::AudioBackend> mixer = engine::OpenSdlAudioBackend(&error);
  // A machine without a usable mixer is no failure of this code, so the test is skipped with the
  // reason it gave.
  if (!mixer) GTEST_SKIP() << "no SDL mixer here: " << error;
  engine::Audio::SetBackend(std::move(mixer));
  {
    // The inner block destroys the engine and its sources before Shutdown takes away the backend
    // they play on.
    engine::Engine e;
    engine::GameObject* obj = engine::GameObject::Create("S");
    engine::AudioSource* music = obj->AddComponent<engine::AudioSource>();
    engine::AudioSource* effect = obj->AddComponent<engine::AudioSource>();
    music->SetClip(&MusicClips().front());
    music->SetLoop(true);
    music->Play();
    effect->SetClip(FindClip("drop"));
    effect->SetVolume(0.5f);
    effect->Play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(effect->isPlaying());
    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    effect->Play();  // again, from the start, on the same channel
    EXPECT_TRUE(effect->isPlaying());
  }
  engine::Audio::Shutdown();
  // Shutdown leaves the null backend in place, so later tests still have one to play on.
  EXPECT_NE(engine::Audio::null(), nullptr);
}

// ------------------------------------------------------------------ haptics

TEST(HapticsTest, StandInRecordsAndLogsEachVibration) {
  engine::Haptics::Clear();
  engine::Log::Clear();
  engine::Log::SetKeepInfo(true);
  // A length of 0 is recorded like the others, not filtered out.
  for (int ms : {100, 45, 0}) engine::Haptics::Vibrate(ms);
  EXPECT_EQ(engine::Haptics::Calls(), (std::vector<int>{100, 45, 0}));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "vibrate 45 ms"));
  engine::Log::SetKeepInfo(false);
  engine::Haptics::Clear();
}

}  // namespace
}  // namespace zumbly
