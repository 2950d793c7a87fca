#include "content/sounds.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/tasks.h"

namespace zumbly {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = kSoundSampleRate;

// ------------------------------------------------------------------ a tiny synthesiser

enum class Timbre { Sine, Triangle, Pluck, Marimba, Reed };

// One note: a pitch that may glide, a quick attack and an exponential fade.
struct Tone {
  double at = 0;         // seconds from the clip's start
  double freq = 440;     // start pitch, Hz
  double freqEnd = 0;    // pitch reached after `glide` seconds (0: no glide)
  double glide = 0;
  double attack = 0.004;
  double decay = 0.1;    // seconds for the level to fall by e
  double length = 0;     // hard end (0: until the fade is inaudible)
  double gain = 1;
  Timbre timbre = Timbre::Sine;
  double vibratoHz = 0;
  double vibratoDepth = 0;  // fraction of the pitch
};

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Samples of one clip while it is being made. A looping buffer wraps what runs past its end
// back onto its start, so the loop has no seam.
struct Buffer {
  std::vector<float> s;
  bool wrap = false;

  explicit Buffer(double seconds, bool loops = false) : s(FramesOf(seconds), 0.0f), wrap(loops) {}
  static size_t FramesOf(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

  void Add(size_t i, double v) {
    if (i < s.size()) s[i] += static_cast<float>(v);
    else if (wrap && !s.empty()) s[i % s.size()] += static_cast<float>(v);
  }
};

// Decay factors of the overtones, per sample; multiplied in rather than recomputed.
const double kBright = std::exp(-14.0 / kRate), kBrighter = std::exp(-24.0 / kRate), kStrike = std::exp(-45.0 / kRate);

struct Partials {
  double bright = 1, brighter = 1, strike = 1;
  void Step() {
    bright *= kBright;
    brighter *= kBrighter;
    strike *= kStrike;
  }
};

// `s` and `c` are the sine and cosine of the phase; overtones are built from them, not from more
// calls to sin.
double Wave(Timbre timbre, double phase, double s, double c, const Partials& p) {
  switch (timbre) {
    case Timbre::Sine: return s;
    case Timbre::Triangle: {
      const double x = phase / kTwoPi;  // 0..1
      return x < 0.25 ? 4 * x : x < 0.75 ? 2 - 4 * x : 4 * x - 4;
    }
    case Timbre::Pluck:  // bright at the pluck, mellow as it rings
      return s + 0.5 * (2 * s * c) * p.bright + 0.25 * (s * (3 - 4 * s * s)) * p.brighter;
    case Timbre::Marimba:  // the fourth partial of a struck bar, gone in a few tens of ms
      return s + 0.45 * (4 * s * c * (c * c - s * s)) * p.strike;
    case Timbre::Reed: {  // a softly squared sine: tanh(2.5 s) by its rational approximation
      const double x = 2.5 * s, x2 = x * x;
      return x * (27 + x2) / (27 + 9 * x2) / 0.9985;
    }
  }
  return 0;
}

double ToneLength(const Tone& n) { return n.length > 0 ? n.length : n.attack + n.decay * 5.0; }  // to -43 dB

void Render(Buffer& b, const Tone& n) {
  const double length = ToneLength(n);
  const size_t start = static_cast<size_t>(std::lround(n.at * kRate));
  const size_t count = static_cast<size_t>(length * kRate);
  const size_t attack = static_cast<size_t>(n.attack * kRate);
  const size_t glide = n.freqEnd > 0 && n.glide > 0 ? static_cast<size_t>(n.glide * kRate) : 0;
  const size_t fade = static_cast<size_t>(std::min(0.008, length / 4) * kRate);  // no click at a hard end
  const double glideStep = glide ? std::pow(n.freqEnd / n.freq, 1.0 / static_cast<double>(glide)) : 1.0;
  const double fall = std::exp(-1.0 / (n.decay * kRate));
  const bool wobble = n.vibratoDepth > 0;
  // The oscillator is a point turning on the unit circle: no sine calls per sample. While the
  // pitch moves, the turn's sine and cosine come from their series (the turn is well under a
  // radian at every pitch used here).
  const double turn = kTwoPi * (glide ? n.freqEnd : n.freq) / kRate;
  const double fixedSin = std::sin(turn), fixedCos = std::cos(turn);
  const double lfoTurn = kTwoPi * n.vibratoHz / kRate;
  const double lfoSin = std::sin(lfoTurn), lfoCos = std::cos(lfoTurn);
  double f = n.freq, phase = 0, s = 0, c = 1, lfoS = 0, lfoC = 1, env = 0;
  Partials partials;
  for (size_t i = 0; i < count; ++i) {
    double turnSin = fixedSin, turnCos = fixedCos, w = turn;
    if (i < glide || wobble) {
      if (i < glide) f *= glideStep;
      double fi = f;
      if (wobble) {
        fi *= 1 + n.vibratoDepth * lfoS;
        const double ls = lfoS * lfoCos + lfoC * lfoSin;
        lfoC = lfoC * lfoCos - lfoS * lfoSin;
        lfoS = ls;
      }
      w = kTwoPi * fi / kRate;
      const double w2 = w * w;
      turnSin = w * (1 - w2 / 6 * (1 - w2 / 20 * (1 - w2 / 42)));
      turnCos = 1 - w2 / 2 * (1 - w2 / 12 * (1 - w2 / 30));
    }
    phase += w;
    if (phase >= kTwoPi) phase -= kTwoPi;
    const double ns = s * turnCos + c * turnSin;
    c = c * turnCos - s * turnSin;
    s = ns;
    if ((i & 255) == 0) {  // keep the point on the circle
      const double r = 1.0 / std::sqrt(s * s + c * c);
      s *= r;
      c *= r;
    }
    env = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : (i == attack ? 1.0 : env * fall);
    double level = env;
    if (count - i < fade) level *= static_cast<double>(count - i) / static_cast<double>(fade);
    b.Add(start + i, n.gain * level * Wave(n.timbre, phase, s, c, partials));
    partials.Step();
  }
}

// A fixed-seed noise source: the same hiss on every run.
struct Noise {
  uint32_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483647.5 - 1.0;
  }
};

// A burst of noise through a one-pole filter: low-passed for thumps and bangs (`bright` near 0),
// high-passed for hats and shakers (`highPass`).
void RenderNoise(Buffer& b, Noise& rng, double at, double decay, double gain, double bright, bool highPass) {
  const size_t start = static_cast<size_t>(std::lround(at * kRate));
  const size_t count = static_cast<size_t>(decay * 6.0 * kRate);
  const double fall = std::exp(-1.0 / (decay * kRate));
  double low = 0, env = 1;
  for (size_t i = 0; i < count; ++i) {
    const double x = rng.Next();
    low += bright * (x - low);
    const double v = highPass ? x - low : low;
    const double onset = std::min(1.0, static_cast<double>(i) / (0.001 * kRate));
    b.Add(start + i, gain * env * onset * v);
    env *= fall;
  }
}

engine::AudioClip Finish(std::string name, const Buffer& b, double peak) {
  float top = 0;
  for (float v : b.s) top = std::max(top, std::fabs(v));
  const double scale = top > 0 ? peak * 32767.0 / top : 0.0;
  // An effect ends where it falls silent, so a channel is busy only while something is heard.
  size_t end = b.s.size();
  if (!b.wrap)
    while (end > 0 && std::fabs(b.s[end - 1]) < top * 0.001f) --end;
  engine::AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = kRate;
  clip.channels = 1;
  clip.samples.reserve(end);
  for (size_t i = 0; i < end; ++i)
    clip.samples.push_back(static_cast<int16_t>(std::clamp(std::lround(b.s[i] * scale), -32767L, 32767L)));
  return clip;
}

// ------------------------------------------------------------------ effects

// Notes in sequence, `step` seconds apart.
void Arpeggio(Buffer& b, double at, double step, std::initializer_list<double> notes, Timbre timbre, double decay,
              double gain) {
  double t = at;
  for (double note : notes) {
    Render(b, {.at = t, .freq = Midi(note), .decay = decay, .gain = gain, .timbre = timbre});
    t += step;
  }
}

engine::AudioClip Drop() {
  Buffer b(0.22);
  Noise rng{0x2545F491u};
  Render(b, {.freq = 540, .freqEnd = 210, .glide = 0.12, .attack = 0.002, .decay = 0.045, .length = 0.2});
  RenderNoise(b, rng, 0, 0.006, 0.4, 0.25, false);
  return Finish("drop", b, 0.55);
}

engine::AudioClip Combine(int i) {
  Buffer b(0.2 + 0.12 * i);
  // A rising bubble, then one more note for each step of the merge.
  Render(b, {.freq = 380.0 + 60 * i, .freqEnd = 900.0 + 150 * i, .glide = 0.08, .attack = 0.002, .decay = 0.05,
             .length = 0.14});
  static const double kNotes[] = {76, 79, 84};
  for (int k = 0; k < i; ++k)
    Render(b, {.at = 0.05 + 0.06 * k, .freq = Midi(kNotes[k]), .decay = 0.08 + 0.03 * i, .gain = 0.55,
               .timbre = Timbre::Pluck});
  return Finish(fmt::format("combine{}", i), b, 0.6);
}

engine::AudioClip ZumblyCombine(int n) {
  // Up the major pentatonic from C5: each bigger piece rings a higher, longer note.
  static const int kScale[] = {0, 2, 4, 7, 9};
  const int i = n - 1;
  const double note = 72 + 12 * (i / 5) + kScale[i % 5];
  const double decay = 0.09 + 0.012 * n;
  Buffer b(0.08 + decay * 6.5);
  Render(b, {.freq = Midi(note - 12) * 0.9, .freqEnd = Midi(note), .glide = 0.03, .attack = 0.002, .decay = 0.025,
             .gain = 0.5});
  Render(b, {.at = 0.015, .freq = Midi(note), .attack = 0.002, .decay = decay, .timbre = Timbre::Marimba});
  if (n >= 6) Render(b, {.at = 0.015, .freq = Midi(note + 7), .decay = decay * 0.8, .gain = 0.3});
  if (n >= 9) Render(b, {.at = 0.07, .freq = Midi(note + 12), .decay = decay, .gain = 0.35, .timbre = Timbre::Marimba});
  return Finish(fmt::format("ZumblyCombine{:02}", n), b, 0.6);
}

engine::AudioClip Doge(int i) {
  if (i == 1) {
    Buffer b(0.75);
    Arpeggio(b, 0, 0.08, {72, 76, 79}, Timbre::Pluck, 0.12, 0.8);
    Render(b, {.at = 0.24, .freq = Midi(84), .decay = 0.22, .timbre = Timbre::Pluck});
    return Finish("doge1", b, 0.65);
  }
  if (i == 2) {
    Buffer b(1.0);
    Arpeggio(b, 0, 0.07, {74, 78, 81, 86}, Timbre::Reed, 0.07, 0.35);
    Arpeggio(b, 0, 0.07, {74, 78, 81, 86}, Timbre::Pluck, 0.1, 0.6);
    for (double note : {74.0, 78.0, 81.0})
      Render(b, {.at = 0.3, .freq = Midi(note), .attack = 0.01, .decay = 0.25, .gain = 0.45, .timbre = Timbre::Pluck});
    return Finish("doge2", b, 0.65);
  }
  // The big one: a short fanfare, three pick-ups and a held chord with a little vibrato.
  Buffer b(1.5);
  Arpeggio(b, 0, 0.1, {79, 79, 79}, Timbre::Reed, 0.05, 0.6);
  for (double note : {72.0, 76.0, 79.0, 84.0})
    Render(b, {.at = 0.32, .freq = Midi(note), .attack = 0.02, .decay = 0.35, .gain = 0.4, .timbre = Timbre::Reed,
               .vibratoHz = 5.5, .vibratoDepth = 0.006});
  Render(b, {.at = 0.32, .freq = Midi(48), .decay = 0.3, .gain = 0.6, .timbre = Timbre::Triangle});
  return Finish("doge3", b, 0.65);
}

engine::AudioClip Firework() {
  Buffer b(1.6);
  Noise rng{0x9E3779B9u};
  // Whistle up, bang, then crackles scattered by the fixed-seed noise.
  Render(b, {.freq = 700, .freqEnd = 1900, .glide = 0.35, .attack = 0.03, .decay = 1.0, .length = 0.36, .gain = 0.15});
  RenderNoise(b, rng, 0.36, 0.12, 1.0, 0.08, false);
  Render(b, {.at = 0.36, .freq = 90, .freqEnd = 40, .glide = 0.2, .attack = 0.002, .decay = 0.1, .gain = 0.7});
  Noise when{0x1234567u};
  for (int k = 0; k < 28; ++k) {
    const double at = 0.45 + 0.95 * (when.Next() * 0.5 + 0.5) * (0.3 + 0.7 * k / 28.0);
    RenderNoise(b, rng, at, 0.004, 0.5 * (1.0 - k / 40.0), 0.6, true);
  }
  return Finish("firework", b, 0.6);
}

engine::AudioClip Degeneration() {
  Buffer b(0.9);
  // A piece shrinking away: a wobbling fall with a faint shimmer above it.
  Render(b, {.freq = 880, .freqEnd = 196, .glide = 0.7, .attack = 0.01, .decay = 0.5, .length = 0.85,
             .timbre = Timbre::Triangle, .vibratoHz = 9, .vibratoDepth = 0.03});
  Render(b, {.freq = 1760, .freqEnd = 880, .glide = 0.6, .attack = 0.02, .decay = 0.15, .gain = 0.2});
  return Finish("degeneration", b, 0.55);
}

engine::AudioClip Ui(const char* name) {
  const std::string n = name;
  Buffer b(0.3);
  if (n == "ingameButton") {
    Render(b, {.freq = Midi(84), .attack = 0.001, .decay = 0.02, .length = 0.1, .timbre = Timbre::Marimba});
  } else if (n == "button") {
    Arpeggio(b, 0, 0.045, {81, 88}, Timbre::Pluck, 0.035, 0.8);
  } else if (n == "close") {
    Arpeggio(b, 0, 0.05, {84, 77}, Timbre::Pluck, 0.04, 0.8);
  }
  return Finish(n, b, 0.45);
}

engine::AudioClip Equip() {
  Buffer b(0.65);
  Arpeggio(b, 0, 0.05, {79, 84, 88, 91}, Timbre::Marimba, 0.09, 0.8);
  Render(b, {.at = 0.15, .freq = Midi(100), .attack = 0.02, .decay = 0.12, .gain = 0.15, .vibratoHz = 12,
             .vibratoDepth = 0.01});
  return Finish("equip", b, 0.55);
}

// ------------------------------------------------------------------ music

// Four bars of 4/4, eighth-note steps. Notes are MIDI numbers; 0 rests.
struct Track {
  const char* name;
  double bpm;
  int bass[4];        // root of each bar's chord
  int chord[4][3];    // the chord's notes
  int melody[32];
  Timbre lead;
  const char* kick;   // one character a step of the bar's pattern: 'x' hits
  const char* snare;
  const char* hat;    // 8 or 16 steps
  uint32_t seed;
};

const Track kTracks[] = {
    {"BGM", 120, {48, 45, 41, 43},
     {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},
     {72, 0, 76, 79, 76, 0, 72, 74,  76, 0, 72, 0, 69, 72, 76, 0,
      77, 0, 76, 74, 72, 0, 69, 72,  74, 0, 79, 0, 77, 76, 74, 0},
     Timbre::Pluck, "x...x...", "..x...x.", "xxxxxxxx", 0xA1u},
    {"Zumbly1", 132, {41, 48, 38, 46},
     {{53, 57, 60}, {55, 60, 64}, {57, 62, 65}, {58, 62, 65}},
     {77, 81, 84, 81, 77, 0, 72, 0,  76, 79, 84, 79, 76, 0, 72, 0,
      74, 77, 81, 77, 74, 0, 77, 0,  74, 77, 82, 81, 79, 77, 0, 0},
     Timbre::Marimba, "x.x.x.x.", "..x...x.", ".x.x.x.x", 0xB2u},
    {"Zumbly2", 110, {43, 40, 48, 50},
     {{55, 59, 62}, {55, 59, 64}, {55, 60, 64}, {54, 57, 62}},
     {79, 0, 0, 83, 0, 81, 79, 0,  76, 0, 79, 0, 83, 0, 81, 0,
      76, 0, 0, 79, 0, 76, 72, 0,  74, 0, 78, 0, 81, 0, 78, 74},
     Timbre::Marimba, "x.......", "......x.", "xxxxxxxxxxxxxxxx", 0xC3u},
    {"Zumbly3", 124, {45, 41, 48, 43},
     {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}},
     {81, 0, 79, 81, 84, 0, 81, 0,  77, 0, 76, 77, 81, 0, 77, 0,
      76, 0, 74, 76, 79, 0, 84, 0,  83, 0, 79, 0, 74, 76, 79, 0},
     Timbre::Reed, "x..x.x..", "..x...x.", "x.xxx.xx", 0xD4u},
};

void Pattern(const char* steps, double barStart, double bar, const std::function<void(double)>& hit) {
  const size_t n = std::char_traits<char>::length(steps);
  for (size_t i = 0; i < n; ++i)
    if (steps[i] == 'x') hit(barStart + bar * static_cast<double>(i) / static_cast<double>(n));
}

// A loop strikes the same few notes again and again: each distinct note is rendered once and
// laid down wherever it sounds.
class NoteCache {
 public:
  void Render(Buffer& b, const Tone& n) {
    const std::array<double, 10> key = {n.freq, n.freqEnd, n.glide, n.attack, n.decay, n.length, n.gain,
                                        static_cast<double>(n.timbre), n.vibratoHz, n.vibratoDepth};
    auto it = notes_.find(key);
    if (it == notes_.end()) {
      Buffer alone(ToneLength(n) + 1.0 / kRate);
      Tone atZero = n;
      atZero.at = 0;
      zumbly::Render(alone, atZero);
      it = notes_.emplace(key, std::move(alone.s)).first;
    }
    const size_t start = static_cast<size_t>(std::lround(n.at * kRate));
    for (size_t i = 0; i < it->second.size(); ++i) b.Add(start + i, it->second[i]);
  }

 private:
  std::map<std::array<double, 10>, std::vector<float>> notes_;
};

// A loop is four bars long, to the sample: nothing is trimmed off its end.
double MusicSeconds(const Track& track) { return 16 * 60.0 / track.bpm; }

engine::AudioClip Music(const Track& track) {
  const double beat = 60.0 / track.bpm;
  const double bar = 4 * beat;
  Buffer b(MusicSeconds(track), true);
  NoteCache notes;
  auto Render = [&notes](Buffer& into, const Tone& n) { notes.Render(into, n); };
  Noise rng{track.seed};
  const double leadGain = track.lead == Timbre::Reed ? 0.3 : 0.55;
  for (int k = 0; k < 4; ++k) {
    const double t0 = k * bar;
    // Bass on the beats 1 and 3 with a pick-up before the next bar.
    for (double at : {0.0, 2 * beat, 3.5 * beat})
      Render(b, {.at = t0 + at, .freq = Midi(track.bass[k]), .attack = 0.006, .decay = 0.22, .length = beat * 1.4,
                 .gain = 0.6, .timbre = Timbre::Triangle});
    // Chord stabs on the off-beats.
    for (int s = 0; s < 4; ++s)
      for (int note : track.chord[k])
        Render(b, {.at = t0 + (s + 0.5) * beat, .freq = Midi(note), .decay = 0.09, .gain = 0.12,
                   .timbre = Timbre::Pluck});
    for (int s = 0; s < 8; ++s) {
      const int note = track.melody[k * 8 + s];
      if (note <= 0) continue;
      Render(b, {.at = t0 + s * beat / 2, .freq = Midi(note), .attack = 0.005, .decay = 0.16, .gain = leadGain,
                 .timbre = track.lead});
    }
    Pattern(track.kick, t0, bar, [&](double at) {
      Render(b, {.at = at, .freq = 130, .freqEnd = 45, .glide = 0.08, .attack = 0.001, .decay = 0.07, .gain = 0.7});
    });
    Pattern(track.snare, t0, bar, [&](double at) { RenderNoise(b, rng, at, 0.05, 0.25, 0.35, false); });
    Pattern(track.hat, t0, bar, [&](double at) { RenderNoise(b, rng, at, 0.012, 0.2, 0.5, true); });
  }
  return Finish(track.name, b, 0.5);
}

// The effects' lengths in frames, as made: an effect ends where it falls silent, which only its
// samples tell, so the lengths are kept here for the null device (a test checks every one against
// the clip made). A changed sound changes its line.
struct EffectRecipe {
  std::string name;
  int frames;
  std::function<engine::AudioClip()> make;
};

std::vector<EffectRecipe> EffectRecipes() {
  std::vector<EffectRecipe> out = {{"drop", 4379, Drop}};
  const int combineFrames[] = {7056, 9702, 12348};
  for (int i = 1; i <= 3; ++i) out.push_back({fmt::format("combine{}", i), combineFrames[i - 1], [i] { return Combine(i); }});
  const int zumblyFrames[] = {11575, 12901, 14222, 15542, 16874, 18193, 19512, 20839, 23343, 24673, 25992};
  for (int n = 1; n <= 11; ++n)
    out.push_back({fmt::format("ZumblyCombine{:02}", n), zumblyFrames[n - 1], [n] { return ZumblyCombine(n); }});
  const int dogeFrames[] = {16538, 22050, 33075};
  for (int i = 1; i <= 3; ++i) out.push_back({fmt::format("doge{}", i), dogeFrames[i - 1], [i] { return Doge(i); }});
  out.push_back({"firework", 26712, Firework});
  out.push_back({"degeneration", 18741, Degeneration});
  out.push_back({"ingameButton", 2175, [] { return Ui("ingameButton"); }});
  out.push_back({"button", 4901, [] { return Ui("button"); }});
  out.push_back({"close", 5563, [] { return Ui("close"); }});
  out.push_back({"equip", 14332, Equip});
  return out;
}

// Every clip the game has, each made on its first play (or all at once by MakeClipsSoon). The
// lists never change after they are built, so a clip's address is good for the whole run.
class ClipShelf {
 public:
  static ClipShelf& Get() {
    static ClipShelf shelf;
    return shelf;
  }

  const std::vector<engine::AudioClip>& music() const { return music_; }
  const std::vector<engine::AudioClip>& effects() const { return effects_; }

  int MadeCount() {
    int n = 0;
    for (size_t k = 0; k < music_.size() + effects_.size(); ++k) n += slots_[k].made.load();
    return n;
  }

  void MakeAll() {
    for (const auto* list : {&music_, &effects_})
      for (const engine::AudioClip& c : *list) c.Samples();
  }

 private:
  ClipShelf() {
    const size_t musicCount = std::size(kTracks);
    std::vector<EffectRecipe> recipes = EffectRecipes();
    slots_ = std::make_unique<Slot[]>(musicCount + recipes.size());
    music_.reserve(musicCount);
    effects_.reserve(recipes.size());
    size_t k = 0;
    for (const Track& t : kTracks) {
      slots_[k].make = [&t] { return Music(t); };
      music_.push_back(Lazy(t.name, static_cast<int>(Buffer::FramesOf(MusicSeconds(t))), k++));
    }
    for (EffectRecipe& r : recipes) {
      slots_[k].make = std::move(r.make);
      effects_.push_back(Lazy(r.name, r.frames, k++));
    }
  }

  struct Slot {
    std::once_flag once;
    std::atomic<bool> made{false};
    std::function<engine::AudioClip()> make;
  };

  engine::AudioClip Lazy(std::string name, int frames, size_t slot) {
    engine::AudioClip c;
    c.name = std::move(name);
    c.sampleRate = kRate;
    c.channels = 1;
    c.framesSoon = frames;
    c.makeSamples = [this, slot] { Make(slot); };
    return c;
  }

  void Make(size_t slot) {
    Slot& s = slots_[slot];
    std::call_once(s.once, [&] {
      const size_t musicCount = music_.size();
      engine::AudioClip& clip = slot < musicCount ? music_[slot] : effects_[slot - musicCount];
      engine::AudioClip made = s.make();
      if (made.frames() != clip.framesSoon || made.name != clip.name)
        engine::Log::Warning("sounds: \"{}\" made as \"{}\", {} frames long, listed as {}", clip.name, made.name,
                             made.frames(), clip.framesSoon);
      clip.samples = std::move(made.samples);
      s.made = true;
    });
  }

  std::unique_ptr<Slot[]> slots_;
  std::vector<engine::AudioClip> music_, effects_;
};

// Makes every clip on a thread of its own, started once; it is waited for at exit, before the
// shelf it writes to goes.
class ClipMaker {
 public:
  static void Start() {
    static ClipMaker maker(ClipShelf::Get());
  }
  ~ClipMaker() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Without threads each clip is made when it is first played.
  explicit ClipMaker(ClipShelf& shelf) {
    if constexpr (engine::kHasThreads) thread_ = std::thread([&shelf] { shelf.MakeAll(); });
  }
  std::thread thread_;
};

std::vector<Sound> Records(const std::vector<engine::AudioClip>& clips) {
  std::vector<Sound> out;
  out.reserve(clips.size());
  for (const engine::AudioClip& c : clips) out.push_back(Sound{c.name, &c});
  return out;
}

}  // namespace

const std::vector<engine::AudioClip>& MusicClips() {
  ClipShelf& shelf = ClipShelf::Get();
  for (const engine::AudioClip& c : shelf.music()) c.Samples();
  return shelf.music();
}

const std::vector<engine::AudioClip>& EffectClips() {
  ClipShelf& shelf = ClipShelf::Get();
  for (const engine::AudioClip& c : shelf.effects()) c.Samples();
  return shelf.effects();
}

const engine::AudioClip* FindClip(std::string_view name) {
  const ClipShelf& shelf = ClipShelf::Get();
  for (const auto* list : {&shelf.music(), &shelf.effects()})
    for (const engine::AudioClip& c : *list)
      if (c.name == name) return &c;
  return nullptr;
}

std::vector<Sound> MusicSounds() { return Records(ClipShelf::Get().music()); }
std::vector<Sound> EffectSounds() { return Records(ClipShelf::Get().effects()); }

void MakeClipsSoon() { ClipMaker::Start(); }

int MadeClipCount() { return ClipShelf::Get().MadeCount(); }

AudioManager* CreateAudioManager(VariableBool* music, VariableBool* sound) {
  // Everything is wired before the manager wakes and subscribes to the switches.
  engine::Engine::BuildScope scope;
  engine::GameObject* obj = engine::GameObject::Create("AudioManager");
  AudioManager* manager = obj->AddComponent<AudioManager>();
  manager->backgroundMugic = music;
  manager->sound = sound;
  manager->bgm = MusicSounds();
  manager->sfx = EffectSounds();
  manager->bgmPlayer = obj->AddComponent<engine::AudioSource>();
  for (int i = 0; i < kEffectChannels; ++i) manager->sfxPlayer.push_back(obj->AddComponent<engine::AudioSource>());
  return manager;
}

}  // namespace zumbly
