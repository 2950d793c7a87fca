// Every two kinds a player may confuse (close in size) must stay apart for a player with a
// colour-vision deficiency: either their bodies' colours, simulated for the deficiency, are far
// apart, or the emblems they carry differ on the smallest picture the game shows of them.
// Deficiencies are simulated with Machado, Oliveira and Fernandes (2009) at full severity, in
// linear RGB; colour distance is CIEDE2000.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <cmath>
#include <string>
#include <vector>

#include "content/art.h"
#include "content/desktop_game.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "support/scratch_dir.h"

namespace zumbly {
namespace {

using Mat3 = std::array<float, 9>;
struct Sim {
  const char* name;
  Mat3 m;
};
constexpr Mat3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr Sim kProtan{"protanopia", {0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f, 0.099216f, -0.003882f,
                                     -0.048116f, 1.051998f}};
constexpr Sim kDeutan{"deuteranopia", {0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f,
                                       -0.011820f, 0.042940f, 0.968881f}};
constexpr Sim kTritan{"tritanopia", {1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f, 0.147602f,
                                     0.004733f, 0.691367f, 0.303900f}};
constexpr Sim kSims[] = {kProtan, kDeutan, kTritan};

struct Lin {
  float r, g, b;
};

float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
Lin Linear(Rgba8 c) { return {ToLinear(c.r / 255.0f), ToLinear(c.g / 255.0f), ToLinear(c.b / 255.0f)}; }
Lin Simulate(const Mat3& m, Lin c) {
  auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {clamp(m[0] * c.r + m[1] * c.g + m[2] * c.b), clamp(m[3] * c.r + m[4] * c.g + m[5] * c.b),
          clamp(m[6] * c.r + m[7] * c.g + m[8] * c.b)};
}

struct Lab {
  double L, a, b;
};
Lab ToLab(Lin c) {
  double x = 0.4124564 * c.r + 0.3575761 * c.g + 0.1804375 * c.b;
  double y = 0.2126729 * c.r + 0.7151522 * c.g + 0.0721750 * c.b;
  double z = 0.0193339 * c.r + 0.1191920 * c.g + 0.9503041 * c.b;
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// CIEDE2000 (Sharma, Wu and Dalal's formulation), kL = kC = kH = 1.
double DeltaE2000(Lab p, Lab q) {
  const double kPi = 3.14159265358979323846, deg = kPi / 180.0;
  double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cm = (c1 + c2) / 2;
  double g = 0.5 * (1 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
  double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  double C1 = std::hypot(a1, p.b), C2 = std::hypot(a2, q.b);
  auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = std::atan2(b, a) / deg;
    return h < 0 ? h + 360 : h;
  };
  double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  double dL = q.L - p.L, dC = C2 - C1, dh = 0;
  if (C1 * C2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  double dH = 2 * std::sqrt(C1 * C2) * std::sin(dh / 2 * deg);
  double Lm = (p.L + q.L) / 2, Cm = (C1 + C2) / 2, hm = h1 + h2;
  if (C1 * C2 != 0) {
    if (std::fabs(h1 - h2) <= 180) hm = (h1 + h2) / 2;
    else hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  double t = 1 - 0.17 * std::cos((hm - 30) * deg) + 0.24 * std::cos(2 * hm * deg) +
             0.32 * std::cos((3 * hm + 6) * deg) - 0.20 * std::cos((4 * hm - 63) * deg);
  double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  double rc = 2 * std::sqrt(std::pow(Cm, 7) / (std::pow(Cm, 7) + std::pow(25.0, 7)));
  double sl = 1 + 0.015 * std::pow(Lm - 50, 2) / std::sqrt(20 + std::pow(Lm - 50, 2));
  double sc = 1 + 0.045 * Cm, sh = 1 + 0.015 * Cm * t;
  double rt = -std::sin(2 * dTheta * deg) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

TEST(ColourVision, DeltaE2000MatchesThePublishedPairs) {
  // Pairs 1, 7 and 17 of Sharma, Wu and Dalal's test data.
  EXPECT_NEAR(DeltaE2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
  EXPECT_NEAR(DeltaE2000({50, 0, 0}, {50, -1, 2}), 2.3669, 1e-4);
  EXPECT_NEAR(DeltaE2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
}

Rgba8 At(const engine::Texture& t, int x, int y) {
  engine::EnsurePixels(t);  // a draw may have given them back
  return Rgba8::FromPacked(t.pixels[static_cast<size_t>(y) * t.width + x]);
}

// The body's mean colour as a deficient eye sees it: the average of the simulated linear colours
// of the body's opaque pixels.
Lab BodyMean(const engine::Texture& t, const Mat3& m) {
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      Rgba8 c = At(t, x, y);
      if (c.a != 255) continue;
      Lin s = Simulate(m, Linear(c));
      r += s.r;
      g += s.g;
      b += s.b;
      ++n;
    }
  return ToLab({float(r / n), float(g / n), float(b / n)});
}

// The body shrunk to `size` pixels across its frame (area average of the simulated linear
// colours, over the cream behind the ring), marked where it is near white: the emblem's sign.
std::vector<bool> SignMask(const engine::Texture& t, const Mat3& m, int size) {
  std::vector<bool> mask(static_cast<size_t>(size) * size);
  const Lin cream = Linear({255, 244, 222, 255});
  for (int Y = 0; Y < size; ++Y)
    for (int X = 0; X < size; ++X) {
      int x0 = X * t.width / size, x1 = (X + 1) * t.width / size, y0 = Y * t.height / size, y1 = (Y + 1) * t.height / size;
      double r = 0, g = 0, b = 0;
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
          Rgba8 c = At(t, x, y);
          float a = c.a / 255.0f;
          Lin l = Linear(c);
          r += l.r * a + cream.r * (1 - a);
          g += l.g * a + cream.g * (1 - a);
          b += l.b * a + cream.b * (1 - a);
        }
      Lin s = Simulate(m, {float(r / n), float(g / n), float(b / n)});
      float lum = 0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b;
      mask[static_cast<size_t>(Y) * size + X] = lum > 0.72f && std::min({s.r, s.g, s.b}) > 0.6f;
    }
  return mask;
}

int MaskDifference(const std::vector<bool>& a, const std::vector<bool>& b) {
  int d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
  return d;
}

// Piece sizes on the board (the catalogue's radii) and in the ring of evolution, where every kind
// is drawn 3 px bigger than the one before, starting at 34 px: the smallest pictures of the game.
constexpr float kRadii[kArtKindCount] = {0.62f, 0.82f, 1.0f, 1.2f, 1.45f, 1.7f, 1.95f, 2.2f, 2.5f, 2.8f, 3.15f};
int RingSize(int kind) { return 34 + 3 * kind; }
bool CloseInSize(int a, int b) { return std::max(kRadii[a], kRadii[b]) < 1.3f * std::min(kRadii[a], kRadii[b]); }

// Fewest differing pixels of two signs, at the smaller ring picture of the two, to count as
// different signs: a shape change, not a stray edge pixel.
constexpr int kSignPixels = 6;
constexpr double kFarApart = 15.0;

TEST(ColourVision, KindsCloseInSizeDifferInColourOrInTheirSign) {
  const SpriteLibrary& lib = SpriteLibrary::Shared();
  for (int skin = 0; skin < kArtSkinCount; ++skin)
    for (const Sim& sim : kSims)
      for (int a = 0; a < kArtKindCount; ++a)
        for (int b = a + 1; b < kArtKindCount; ++b) {
          if (!CloseInSize(a, b)) continue;
          const engine::Texture& ta = *lib.Piece(skin, a, PiecePart::Body)->texture;
          const engine::Texture& tb = *lib.Piece(skin, b, PiecePart::Body)->texture;
          double de = DeltaE2000(BodyMean(ta, sim.m), BodyMean(tb, sim.m));
          int size = RingSize(std::min(a, b));
          int signs = MaskDifference(SignMask(ta, sim.m, size), SignMask(tb, sim.m, size));
          EXPECT_TRUE(de >= kFarApart || signs >= kSignPixels)
              << "skin " << skin << " " << sim.name << ": kinds " << a << " and " << b << " are " << de
              << " apart and their signs differ in " << signs << " px";
        }
}

// Puts the shared pieces back in the game's own colours however the test ends.
struct PaletteGuard {
  explicit PaletteGuard(ColorVision p) { UsePiecePalette(p); }
  ~PaletteGuard() { UsePiecePalette(ColorVision::Off); }
};

// With the colour-vision option on, the colours alone keep every two kinds close in size apart
// for the eye the palette is chosen for, in every skin; the signs stay as they were.
TEST(ColourVision, ThePaletteForADeficiencyKeepsTheColoursApart) {
  struct Case {
    ColorVision palette;
    std::vector<Sim> sims;
  };
  const Case cases[] = {{ColorVision::RedGreen, {kProtan, kDeutan}}, {ColorVision::BlueYellow, {kTritan}}};
  const SpriteLibrary& lib = SpriteLibrary::Shared();
  for (const Case& c : cases) {
    const std::vector<uint32_t> signBefore = lib.Piece(3, 4, PiecePart::Body)->texture->pixels;
    const uint32_t version = lib.Piece(3, 4, PiecePart::Body)->texture->version;
    PaletteGuard guard(c.palette);
    EXPECT_EQ(PiecePalette(), c.palette);
    EXPECT_GT(lib.Piece(3, 4, PiecePart::Body)->texture->version, version) << "a backend would keep the old colours";
    EXPECT_NE(lib.Piece(3, 4, PiecePart::Body)->texture->pixels, signBefore);
    for (int skin = 0; skin < kArtSkinCount; ++skin) {
      for (int kind = 0; kind < kArtKindCount; ++kind) {
        const engine::Texture& t = *lib.Piece(skin, kind, PiecePart::Body)->texture;
        EXPECT_EQ(At(t, t.width / 2, t.height / 2), KindColor(kind, c.palette)) << skin << "/" << kind;
      }
      for (const Sim& sim : c.sims)
        for (int a = 0; a < kArtKindCount; ++a)
          for (int b = a + 1; b < kArtKindCount; ++b) {
            if (!CloseInSize(a, b)) continue;
            double de = DeltaE2000(BodyMean(*lib.Piece(skin, a, PiecePart::Body)->texture, sim.m),
                                   BodyMean(*lib.Piece(skin, b, PiecePart::Body)->texture, sim.m));
            EXPECT_GE(de, kFarApart) << "skin " << skin << " " << sim.name << ": kinds " << a << " and " << b;
          }
    }
  }
  EXPECT_EQ(PiecePalette(), ColorVision::Off);
  EXPECT_EQ(At(*lib.Piece(0, 4, PiecePart::Body)->texture, 100, 100), KindColor(4));
}

// The sign is on the body where no face, and no skin-2 glasses, ever cover it.
TEST(ColourVision, NoFaceCoversTheSign) {
  const SpriteLibrary& lib = SpriteLibrary::Shared();
  const PiecePart faces[] = {PiecePart::FaceOpen, PiecePart::FaceClosed, PiecePart::FaceCollision, PiecePart::FaceAlarm};
  for (int skin = 0; skin < kArtSkinCount; ++skin)
    for (int kind = 0; kind < kArtKindCount; ++kind) {
      const EmblemPlace e = EmblemPlaceOf(skin, kind);
      const engine::Texture& body = *lib.Piece(skin, kind, PiecePart::Body)->texture;
      std::vector<const engine::Texture*> over;
      for (PiecePart f : faces) over.push_back(lib.Piece(skin, kind, f)->texture.get());
      if (skin == 2) over.push_back(lib.Find("fruit/2/glasses")->texture.get());
      // A skin-0 face sprite is centred on the face offset; the others share the body's frame.
      engine::Vector2 off = skin == 0 ? ZumblyFaceOffset(kind) : engine::Vector2{};
      int covered = 0, sign = 0;
      const float reach = e.r * 1.2f + 4.0f;
      for (int y = int(e.y - reach); y <= int(e.y + reach); ++y)
        for (int x = int(e.x - reach); x <= int(e.x + reach); ++x) {
          Rgba8 c = At(body, x, y);
          if (!(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255)) continue;
          ++sign;
          for (const engine::Texture* t : over) {
            int fx = x - body.width / 2 + t->width / 2 - int(std::lround(off.x * 100));
            int fy = y - body.height / 2 + t->height / 2 + int(std::lround(off.y * 100));
            if (fx >= 0 && fy >= 0 && fx < t->width && fy < t->height && At(*t, fx, fy).a > 0) ++covered;
          }
        }
      EXPECT_GT(sign, 300) << "skin " << skin << " kind " << kind;
      EXPECT_EQ(covered, 0) << "skin " << skin << " kind " << kind;
    }
}

// ---- the same check on a played board: the pieces as the game draws them

// A piece as the frame shows it: texel (tx, ty) of its body sprite (y down) lands on the screen
// pixel this gives, whatever the piece's turn.
struct OnScreen {
  const Fruit* f;
  const engine::Texture* body;
  engine::Vector3 centre;  // world
  float scale, turn;       // world units per texel; radians
  engine::Vector2 Pixel(const engine::Camera& cam, float tx, float ty) const {
    const float lx = (tx - body->width * 0.5f) * scale, ly = -(ty - body->height * 0.5f) * scale;
    const float c = std::cos(turn), s = std::sin(turn);
    engine::Vector3 w{centre.x + lx * c - ly * s, centre.y + lx * s + ly * c, 0};
    engine::Vector3 p = cam.WorldToScreenPoint(w);
    return {p.x, p.y};
  }
};

Lin FramePixel(engine::SdlBackend& sdl, engine::Vector2 p) {
  engine::Pixel q = sdl.ReadPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  return Linear({q.r, q.g, q.b, 255});
}

// The body's colour on the frame, as the deficient eye sees it: the median of each simulated
// channel over the body's texels (away from its sign), so the face drawn over it and the gloss
// do not pull it.
Lab BodyOnFrame(engine::SdlBackend& sdl, const engine::Camera& cam, const OnScreen& p, const EmblemPlace& e, const Mat3& m) {
  std::vector<float> r, g, b;
  for (int ty = 4; ty < p.body->height; ty += 6)
    for (int tx = 4; tx < p.body->width; tx += 6) {
      if (At(*p.body, tx, ty).a != 255 || std::hypot(tx - e.x, ty - e.y) < e.r * 1.6f) continue;
      Lin s = Simulate(m, FramePixel(sdl, p.Pixel(cam, static_cast<float>(tx), static_cast<float>(ty))));
      r.push_back(s.r);
      g.push_back(s.g);
      b.push_back(s.b);
    }
  auto median = [](std::vector<float>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return ToLab({median(r), median(g), median(b)});
}

// The sign as the frame shows it, turned back upright: a 12 x 12 grid over its circle, marked
// where the simulated colour is near white.
constexpr int kSignGrid = 12;
std::vector<bool> SignOnFrame(engine::SdlBackend& sdl, const engine::Camera& cam, const OnScreen& p, const EmblemPlace& e,
                              const Mat3& m) {
  std::vector<bool> mask(kSignGrid * kSignGrid);
  for (int Y = 0; Y < kSignGrid; ++Y)
    for (int X = 0; X < kSignGrid; ++X) {
      const float u = (X + 0.5f) / kSignGrid * 2 - 1, v = (Y + 0.5f) / kSignGrid * 2 - 1;
      if (u * u + v * v > 1.0f) continue;  // a sign lies within its circle; a skin's pattern may not
      Lin s = Simulate(m, FramePixel(sdl, p.Pixel(cam, e.x + u * e.r * 1.15f, e.y + v * e.r * 1.15f)));
      float lum = 0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b;
      mask[static_cast<size_t>(Y) * kSignGrid + X] = lum > 0.75f && std::min({s.r, s.g, s.b}) > 0.6f;
    }
  return mask;
}

struct PlayedBoard {
  int skin = 0;
  ColorVision palette = ColorVision::Off;
  std::vector<Sim> sims;
};

// A bot's board, drawn at the phone's full 1080 x 1920 so the smallest sign spans some pixels;
// every two kinds on it close in size must differ in colour or, failing that and without the
// palette, in the sign the frame shows.
void CheckPlayedBoard(const PlayedBoard& c) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 11;
  o.drops = 28;
  o.width = 1080;
  o.height = 1920;
  o.path = test::PicturePath("colour_vision_board_" + std::to_string(c.skin) + "_" + std::to_string(static_cast<int>(c.palette)) + ".png");
  int settled = 0;
  o.eachFrame = [&](engine::SdlBackend&, const DesktopScene& scene, int frame) {
    if (frame == 0) {
      scene.assets->currentSkin.SetValue(c.skin);
      scene.assets->colorVision.SetValue(static_cast<int>(c.palette));
    }
    settled = scene.board.controller->dropCount() >= o.drops ? settled + 1 : 0;
    return settled < 120;
  };
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    const engine::Camera& cam = *scene.board.camera;
    const SpriteLibrary& lib = SpriteLibrary::Shared();
    std::map<int, std::vector<OnScreen>> byKind;
    for (const Fruit* f : Fruit::ActivatedFruits()) {
      if (f == scene.board.controller->CurrentFruit() || f->transform()->position().y > 3.5f) continue;  // held or in the air
      const int kind = static_cast<int>(f->Kind());
      const engine::Transform* body = f->spriteRenderer->transform();
      OnScreen p{f, lib.Piece(c.skin, kind, PiecePart::Body)->texture.get(), body->position(),
                 f->transform()->localScale().x * body->localScale().x / 100.0f, body->worldRotationZ() * engine::kDeg2Rad};
      byKind[kind].push_back(p);
    }
    ASSERT_GE(byKind.size(), 4u) << "a played board holds several kinds";
    // The drawing is read where the sprite says: a body's colour on the frame is its kind's own.
    for (auto& [kind, pieces] : byKind) {
      const Lab seen = BodyOnFrame(sdl, cam, pieces.front(), EmblemPlaceOf(c.skin, kind), kIdentity);
      EXPECT_LT(DeltaE2000(seen, ToLab(Linear(KindColor(kind, c.palette)))), 8) << "kind " << kind << " is not where its sprite is";
    }
    int pairs = 0;
    for (const Sim& sim : c.sims)
      for (auto& [a, pa] : byKind)
        for (auto& [b, pb] : byKind) {
          if (b <= a || !CloseInSize(a, b)) continue;
          ++pairs;
          const EmblemPlace ea = EmblemPlaceOf(c.skin, a), eb = EmblemPlaceOf(c.skin, b);
          double de = DeltaE2000(BodyOnFrame(sdl, cam, pa.front(), ea, sim.m), BodyOnFrame(sdl, cam, pb.front(), eb, sim.m));
          if (c.palette != ColorVision::Off) {
            EXPECT_GE(de, kFarApart) << "skin " << c.skin << " " << sim.name << ": kinds " << a << " and " << b;
            continue;
          }
          // The signs as drawn: the closest two pieces of the two kinds differ in more cells than
          // any two pieces of one kind do (turned, resampled), and in more than a stray edge.
          auto signs = [&](const std::vector<OnScreen>& pieces, const EmblemPlace& e) {
            std::vector<std::vector<bool>> out;
            for (size_t i = 0; i < pieces.size() && i < 3; ++i) out.push_back(SignOnFrame(sdl, cam, pieces[i], e, sim.m));
            return out;
          };
          const auto sa = signs(pa, ea), sb = signs(pb, eb);
          int apart = 1 << 30, same = 0;
          for (const auto& x : sa)
            for (const auto& y : sb) apart = std::min(apart, MaskDifference(x, y));
          for (const auto* set : {&sa, &sb})
            for (size_t i = 0; i < set->size(); ++i)
              for (size_t j = i + 1; j < set->size(); ++j) same = std::max(same, MaskDifference((*set)[i], (*set)[j]));
          EXPECT_TRUE(de >= kFarApart || (apart >= kSignPixels && apart > same))
              << "skin " << c.skin << " " << sim.name << ": kinds " << a << " and " << b << " are " << de
              << " apart and their signs differ in " << apart << " cells (two of one kind: " << same << ")";
        }
    EXPECT_GT(pairs, 0);
  });
  ASSERT_TRUE(ran) << why;
}

TEST(ColourVision, OnAPlayedBoardKindsCloseInSizeDifferInColourOrInTheirSign) {
  CheckPlayedBoard({0, ColorVision::Off, {kDeutan, kProtan, kTritan}});
  CheckPlayedBoard({4, ColorVision::Off, {kDeutan, kProtan, kTritan}});
}

TEST(ColourVision, OnAPlayedBoardThePaletteAloneKeepsTheKindsApart) {
  CheckPlayedBoard({0, ColorVision::RedGreen, {kDeutan, kProtan}});
  CheckPlayedBoard({0, ColorVision::BlueYellow, {kTritan}});
}

}  // namespace
}  // namespace zumbly
