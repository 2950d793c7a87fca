// The generated art: every sprite the game asks for exists, is drawn the same way every time, and
// shows each piece in its kind's colour and shape. With ZUMBLY_ART_SHEET=<file.png> set, the
// contact sheet test writes every sprite into one picture to look at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "content/art.h"
#include "content/art_canvas.h"
#include "engine/log.h"

namespace zumbly {
namespace {

constexpr PiecePart kAllParts[] = {PiecePart::Body, PiecePart::FaceOpen, PiecePart::FaceClosed,
                                   PiecePart::FaceCollision, PiecePart::FaceAlarm};
// The contact sheet takes entries 1 to 3 as the faces other than the open one, so FaceOpen has to
// stay first.
constexpr PiecePart kFaces[] = {PiecePart::FaceOpen, PiecePart::FaceClosed, PiecePart::FaceCollision,
                                PiecePart::FaceAlarm};

// One library serves most tests, so each picture is drawn once. Tests about when drawing happens
// make their own, since this one may already hold the pictures.
const SpriteLibrary& Lib() { return SpriteLibrary::Shared(); }

// Rows run from the top, so (2, 100) in a picture 200 wide is entry 20002. Nothing checks the
// bounds or that the pixels have been drawn; both are up to the caller.
Rgba8 PixelAt(const engine::Sprite& s, int x, int y) {
  return Rgba8::FromPacked(s.texture->pixels[static_cast<size_t>(y) * s.texture->width + x]);
}

// Board and interface sprites with the pixel size the scenes are laid out for.
struct Expected {
  const char* name;
  // Texture size in pixels.
  int w, h;
};
// Has to list every sprite that is not a piece's body or face: the first test compares the
// library's total with this table, so a new sprite without a row fails it.
constexpr Expected kBoardSprites[] = {
    {"board/background", 270, 480}, {"board/wall", 64, 512},      {"board/floor", 512, 64},
    {"board/drop_point", 64, 64},   {"board/aim_dot", 16, 16},    {"board/aim_line", 16, 64},
    {"board/deadline", 512, 16},    {"board/warning", 512, 64},   {"fx/cloud/0", 128, 128},
    {"fx/cloud/1", 128, 128},       {"fx/cloud/2", 128, 128},     {"fx/cloud/3", 128, 128},
    {"fx/particle", 32, 32},        {"fx/particle2", 32, 32},     {"ui/coin", 64, 64},
    {"ui/shop", 96, 96},            {"ui/ranking", 96, 96},       {"ui/settings", 96, 96},
    {"ui/skin", 96, 96},            {"ui/red_dot", 32, 32},       {"ui/next_frame", 160, 160},
    {"ui/hanger_light", 128, 128},  {"ui/panel", 128, 128},       {"ui/button", 128, 64},
    {"logo/studio", 512, 256},      {"missing", 16, 16},          {"fruit/2/glasses", 256, 256},
    {"ui/popup_panel", 480, 700},   {"ui/popup_small", 460, 320}, {"ui/ribbon", 320, 80},
    {"ui/light_rays", 256, 256},    {"ui/photo_frame", 128, 128}, {"ui/button_orange", 256, 96},
    {"ui/button_green", 256, 96},   {"ui/button_blue", 256, 96},  {"ui/button_grey", 256, 96},
    {"ui/round_pink", 128, 128},    {"ui/round_blue", 128, 128},  {"ui/round_gold", 128, 128},
    {"ui/share", 96, 96},           {"ui/gift", 96, 96},          {"ui/loading_ring", 128, 128},
    {"fx/cheer/0", 256, 256},       {"fx/cheer/1", 256, 256},     {"fx/cheer/2", 256, 256},
    {"fx/cheer/3", 256, 256},       {"fx/trumpet/0", 256, 128},   {"fx/trumpet/1", 256, 128},
    {"fx/note", 64, 64},            {"fx/confetti", 24, 12},      {"fx/cheer4/body", 256, 256},
    {"fx/cheer4/limb", 40, 100},    {"fx/cheer4/hand", 56, 56},   {"fx/cheer4/crown", 128, 96},
    {"ui/medal_gold", 96, 96},      {"ui/medal_silver", 96, 96},  {"ui/medal_bronze", 96, 96},
    {"ui/rank_row", 420, 48},       {"ui/rank_row_mine", 420, 48}, {"ui/close", 96, 96},
    {"ads/card_interstitial", 540, 810}, {"ads/card_rewarded", 540, 810}, {"ads/badge", 96, 54},
    {"ads/ring", 96, 96},           {"ads/close", 96, 96},        {"ads/banner", 640, 100},
    {"ui/switch_on", 192, 96},      {"ui/switch_off", 192, 96},   {"ui/tab", 256, 96},
    {"ui/card", 160, 160},          {"ui/glow", 160, 160},        {"ui/music", 96, 96},
    {"ui/dropdown", 320, 80},       {"ui/list_entry", 256, 64},
    {"ui/sound", 96, 96},           {"ui/vibration", 96, 96},     {"ui/language", 96, 96},
    {"ui/name", 96, 96},            {"ui/eye", 96, 96},           {"ui/motion", 96, 96},
    {"ui/check", 96, 96},
    {"shop/banner/0", 320, 180},    {"shop/banner/1", 320, 180},  {"shop/banner/2", 320, 180},
    {"shop/banner/3", 320, 180},    {"shop/banner/4", 320, 180},  {"shop/banner/5", 320, 180},
    {"shop/banner/6", 320, 180},    {"shop/banner/7", 320, 180},  {"shop/banner/8", 320, 180},
    {"shop/banner/9", 320, 180},    {"shop/banner/10", 320, 180}, {"shop/banner/11", 320, 180},
};

// The null checks are fatal because the lines after them dereference the pointers. They leave only
// this helper, so the caller goes on to the next sprite.
void ExpectSane(const engine::Sprite* s, const std::string& name, int w, int h) {
  ASSERT_NE(s, nullptr) << name;
  ASSERT_NE(s->texture, nullptr) << name;
  EXPECT_EQ(s->name, name);
  EXPECT_EQ(s->texture->width, w) << name;
  EXPECT_EQ(s->texture->height, h) << name;
  EXPECT_EQ(s->texture->pixels.size(), static_cast<size_t>(w) * h) << name;
  EXPECT_EQ(s->rect, (engine::Rect{0, 0, float(w), float(h)})) << name;
  EXPECT_EQ(s->pixelsPerUnit, 100.0f) << name;
  EXPECT_EQ(s->pivot, (engine::Vector2{0.5f, 0.5f})) << name;
  // Something is drawn, and something is left clear or the picture is a plain tile.
  bool anyOpaque = std::any_of(s->texture->pixels.begin(), s->texture->pixels.end(),
                               [](uint32_t p) { return (p >> 24) != 0; });
  // Passes as soon as one pixel has any alpha; the look of the picture is left to other tests.
  EXPECT_TRUE(anyOpaque) << name << " is empty";
}

TEST(Art, EveryNamedSpriteExistsWithItsSize) {
  size_t expected = 0;
  for (int skin = 0; skin < kArtSkinCount; ++skin)
    for (int kind = 0; kind < kArtKindCount; ++kind)
      for (PiecePart part : kAllParts) {
        // Skin 0 has bodies of 200 pixels and slightly larger faces of 208; the other skins use
        // 256 for both.
        int size = skin != 0 ? 256 : part == PiecePart::Body ? 200 : 208;
        std::string name = PieceSpriteName(skin, kind, part);
        ExpectSane(Lib().Find(name), name, size, size);
        // Compares pointers: looking up by name, by part and by the part's text must all lead to
        // one sprite object, not to equal copies.
        EXPECT_EQ(Lib().Piece(skin, kind, part), Lib().Find(name));
        EXPECT_EQ(Lib().Piece(skin, kind, PiecePartName(part)), Lib().Find(name));
        ++expected;
      }
  for (const Expected& e : kBoardSprites) {
    ExpectSane(Lib().Find(e.name), e.name, e.w, e.h);
    ++expected;
  }
  // Nothing drawn that art.h does not list.
  EXPECT_EQ(Lib().Names().size(), expected);
}

TEST(Art, UnknownNamesAndKindsGetSafeStandIns) {
  // Empties the log so that the warnings looked for below come from this test's own calls.
  engine::Log::Clear();
  EXPECT_EQ(Lib().Find("fruit/0/11/body"), nullptr);
  // Find reports an unknown name with null, while Get always gives something to draw: the
  // "missing" tile, along with a warning that names what was asked for.
  EXPECT_EQ(Lib().Get("ui/nothing"), Lib().Find("missing"));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "ui/nothing"));
  // Indices past the end, a negative skin and an unknown part name all come back as null, through
  // either form of Piece, so callers that compute an index must check.
  EXPECT_EQ(Lib().Piece(0, 11, PiecePart::Body), nullptr);
  EXPECT_EQ(Lib().Piece(12, 0, PiecePart::Body), nullptr);
  EXPECT_EQ(Lib().Piece(-1, 0, "body"), nullptr);
  EXPECT_EQ(Lib().Piece(1, 0, "nose"), nullptr);
  // An unknown kind gets an opaque mid grey, so a colour is always usable, and the mistake shows
  // up in the log.
  EXPECT_EQ(KindColor(11), (Rgba8{128, 128, 128, 255}));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "kind 11"));
}

TEST(Art, DrawingIsDeterministic) {
  // A second library draws everything afresh; comparing the shared one with itself would prove
  // nothing.
  SpriteLibrary again;
  ASSERT_EQ(again.Names(), Lib().Names());
  for (const std::string& name : again.Names()) {
    const engine::Sprite* a = again.Find(name);
    const engine::Sprite* b = Lib().Find(name);
    // Makes sure these are two separate drawings before their pixels are compared.
    ASSERT_NE(a->texture.get(), b->texture.get()) << name;
    EXPECT_EQ(a->texture->pixels, b->texture->pixels) << name;
  }
}

// The layout that lets the library hand out a skin's sprites before drawing them is the drawing's
// own: the same names in the same order, the same sizes, the same shared pictures.
TEST(Art, SkinLayoutIsWhatTheDrawingHandsOut) {
  for (int skin = 0; skin < kArtSkinCount; ++skin) {
    std::vector<art::NamedArt> drawn = art::DrawSkinSet(skin);
    std::vector<art::ArtLayout> laid = art::SkinSetLayout(skin);
    // Fatal because the loop uses one index for both lists.
    ASSERT_EQ(drawn.size(), laid.size()) << "skin " << skin;
    for (size_t i = 0; i < drawn.size(); ++i) {
      // Adds the sprite's name to every failure reported inside this turn of the loop.
      SCOPED_TRACE(drawn[i].name);
      EXPECT_EQ(laid[i].name, drawn[i].name);
      EXPECT_EQ(laid[i].width, drawn[i].texture->width);
      EXPECT_EQ(laid[i].height, drawn[i].texture->height);
      // Checks sharing pair by pair: if sprites 3 and 7 use one texture in the drawing, their
      // picture values must be equal in the layout, and if they do not, the values must differ.
      for (size_t j = 0; j < i; ++j)
        EXPECT_EQ(laid[i].picture == laid[j].picture, drawn[i].texture == drawn[j].texture) << "and " << drawn[j].name;
    }
  }
}

// Only what is asked for is drawn: a new library holds no skin; PieceSoon's sprites have their
// size but no pixels until the renderer asks, which draws that one skin; Piece draws at once.
TEST(Art, SkinSetsAreDrawnOnFirstUse) {
  // Its own library, since other tests may already have made the shared one draw every skin.
  SpriteLibrary lib;
  for (int skin = 0; skin < kArtSkinCount; ++skin) EXPECT_FALSE(lib.SkinDrawn(skin)) << skin;
  EXPECT_NE(lib.Find("board/background")->texture->pixels.size(), 0u);
  const engine::Sprite* soon = lib.PieceSoon(3, 5, "face_open");
  ASSERT_NE(soon, nullptr);
  // The size is known from the layout alone, so a scene can place the sprite before a pixel
  // exists.
  EXPECT_EQ(soon->rect.width, 256.0f);
  EXPECT_TRUE(soon->texture->pixels.empty());
  EXPECT_FALSE(lib.SkinDrawn(3));
  // What the renderer does before reading a texture.
  std::function<void()> make = soon->texture->makePixels;
  ASSERT_TRUE(make);
  // Runs a copy because drawing empties the texture's own makePixels, and a std::function must not
  // be destroyed while it is running.
  make();
  EXPECT_TRUE(lib.SkinDrawn(3));
  EXPECT_FALSE(soon->texture->makePixels);
  EXPECT_EQ(soon->texture->pixels, Lib().Piece(3, 5, PiecePart::FaceOpen)->texture->pixels);
  // Drawing fills the sprite that was handed out earlier and does not replace it, so pointers kept
  // by a scene stay good.
  EXPECT_EQ(lib.Piece(3, 5, "face_open"), soon);
  for (int skin = 0; skin < kArtSkinCount; ++skin) EXPECT_EQ(lib.SkinDrawn(skin), skin == 3) << skin;
  // Asked for by name, a skin is drawn then and there; one drawn ahead is waited for.
  lib.DrawSoon(7);
  EXPECT_FALSE(lib.Piece(0, 2, PiecePart::Body)->texture->pixels.empty());
  // Skin 7 was only announced, yet the pixels must be there when Find returns.
  EXPECT_FALSE(lib.Find("fruit/7/4/body")->texture->pixels.empty());
  EXPECT_TRUE(lib.SkinDrawn(0));
  EXPECT_TRUE(lib.SkinDrawn(7));
}

// The rest of the art waits too, one picture at a time: Get hands out a sprite of its size that
// is drawn when the renderer first needs it, Find draws before it returns.
TEST(Art, OtherPicturesAreDrawnOnFirstUseOneAtATime) {
  SpriteLibrary lib;
  // Two pictures are asked for and only one is made, which shows further down that drawing one
  // leaves the other alone.
  const engine::Sprite* panel = lib.Get("ui/popup_panel");
  const engine::Sprite* card = lib.Get("ads/card_rewarded");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->rect, (engine::Rect{0, 0, 480, 700}));
  EXPECT_TRUE(panel->texture->pixels.empty());
  std::function<void()> make = panel->texture->makePixels;
  ASSERT_TRUE(make);
  // The version has to change with the pixels, since that is how a holder of the old state can
  // tell that the texture has new content.
  const uint32_t version = panel->texture->version;
  make();
  EXPECT_FALSE(panel->texture->makePixels);
  EXPECT_NE(panel->texture->version, version);
  EXPECT_EQ(panel->texture->pixels, Lib().Find("ui/popup_panel")->texture->pixels);
  make();  // a stale copy run again draws nothing more
  EXPECT_EQ(panel->texture->pixels, Lib().Find("ui/popup_panel")->texture->pixels);
  EXPECT_TRUE(card->texture->pixels.empty());
  // Find draws into the very sprite that Get gave out before, so card sees the pixels without
  // being fetched again.
  EXPECT_EQ(lib.Find("ads/card_rewarded"), card);
  EXPECT_EQ(card->texture->pixels, Lib().Find("ads/card_rewarded")->texture->pixels);
}

TEST(Art, KindColoursAreDistinctOpaqueColours) {
  for (int a = 0; a < kArtKindCount; ++a) {
    EXPECT_EQ(KindColor(a).a, 255);
    // Starting at a + 1 compares each pair once and no kind with itself.
    for (int b = a + 1; b < kArtKindCount; ++b) {
      Rgba8 x = KindColor(a), y = KindColor(b);
      // Sums the differences of the three channels. Colours (250, 100, 40) and (230, 130, 60) are
      // 20 + 30 + 20 = 70 apart and pass. The bytes are widened to int before subtracting, so a
      // negative difference is no problem.
      int d = std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b);
      EXPECT_GT(d, 60) << "kinds " << a << " and " << b << " look alike";
    }
  }
}

// The centre is the kind's colour, and so is most of the body, in every skin set. The kind's
// emblem is a sign of its own, not part of the body's colouring: its square is left out.
TEST(Art, BodiesAreDrawnInTheirKindsColour) {
  for (int skin = 0; skin < kArtSkinCount; ++skin)
    for (int kind = 0; kind < kArtKindCount; ++kind) {
      const engine::Sprite& s = *Lib().Piece(skin, kind, PiecePart::Body);
      const Rgba8 want = KindColor(kind);
      // An exact match, so shading or a highlight must not reach the middle pixel.
      EXPECT_EQ(PixelAt(s, s.texture->width / 2, s.texture->height / 2), want) << "skin " << skin << " kind " << kind;
      const EmblemPlace e = EmblemPlaceOf(skin, kind);
      // Half the side of the square left out around the emblem, a little more than its radius to
      // take in its edge: a radius of 20 gives 20 * 1.2 + 6 = 30, a square of 60 pixels.
      const float reach = e.r * 1.2f + 6.0f;
      size_t drawn = 0, exact = 0;
      for (int y = 0; y < s.texture->height; ++y)
        for (int x = 0; x < s.texture->width; ++x) {
          const uint32_t p = s.texture->pixels[static_cast<size_t>(y) * s.texture->width + x];
          // Clear pixels are no part of the body. The added 0.5 measures from the pixel's centre.
          if ((p >> 24) == 0 || (std::fabs(x + 0.5f - e.x) < reach && std::fabs(y + 0.5f - e.y) < reach)) continue;
          ++drawn;
          // Only the kind's exact colour counts; shaded, outlined and softened edge pixels add to
          // drawn alone.
          exact += p == want.Packed();
        }
      // More than half, in whole numbers and so without rounding. A body with nothing drawn fails
      // too, as 0 is not greater than 0.
      EXPECT_GT(exact * 2, drawn) << "skin " << skin << " kind " << kind << ": " << exact << " of " << drawn;
    }
}

// Skin-0 bodies fill their frame; the others fill the middle 200 of 256 pixels.
TEST(Art, BodiesFillTheColliderDiameter) {
  // A pixel of one body and whether it must be fully opaque or fully clear.
  struct Probe {
    int skin, kind, x, y;
    bool filled;
  };
  // In the 256 pixel skins the middle 200 pixels run from 28 to 228, so row 30 is filled, row 24
  // is clear and column 231 is clear. In skin 0 the body reaches the frame, so column 2 is filled
  // while the corner at (12, 12) stays clear.
  const Probe probes[] = {
      {0, 0, 100, 2, true},    {0, 0, 2, 100, true},    {0, 0, 197, 100, true},  {0, 0, 12, 12, false},
      {1, 0, 128, 30, true},   {1, 0, 128, 24, false},  {1, 0, 30, 128, true},   {1, 0, 231, 128, false},
      {7, 10, 128, 226, true}, {7, 10, 128, 232, false},
      // The box kinds: a rounded box the size of their box collider.
      {0, 2, 45, 12, true},    {0, 2, 155, 188, true},  {0, 2, 100, 1, true},    {0, 2, 29, 100, false},
      {0, 2, 171, 100, false}, {0, 2, 36, 3, false},    {0, 9, 45, 19, true},    {0, 9, 100, 5, false},
      {0, 9, 100, 194, false}, {0, 9, 170, 100, false}, {0, 9, 36, 100, true},
  };
  for (const Probe& p : probes) {
    const engine::Sprite& s = *Lib().Piece(p.skin, p.kind, PiecePart::Body);
    // The probes stand a few pixels away from the outline, because a softened edge pixel would be
    // neither 255 nor 0.
    uint8_t alpha = PixelAt(s, p.x, p.y).a;
    if (p.filled) EXPECT_EQ(alpha, 255) << p.skin << "/" << p.kind << " at " << p.x << "," << p.y;
    else EXPECT_EQ(alpha, 0) << p.skin << "/" << p.kind << " at " << p.x << "," << p.y;
  }
}

// A skin-0 face, placed unscaled at its kind's face offset, lands on the body, not off its rim.
TEST(Art, ZumblyFacesSitOnTheirBodies) {
  for (int kind = 0; kind < kArtKindCount; ++kind) {
    const engine::Sprite& body = *Lib().Piece(0, kind, PiecePart::Body);
    engine::Vector2 off = ZumblyFaceOffset(kind);
    for (PiecePart part : kFaces) {
      const engine::Sprite& face = *Lib().Piece(0, kind, part);
      int fw = face.texture->width, fh = face.texture->height;
      // Offsets are in units of 100 pixels from the body's centre at (100, 100). A face 208 wide
      // with no offset starts at 100 - 104 = -4, just left of the body's frame.
      int ox = static_cast<int>(std::lround(100 + off.x * 100 - fw / 2.0));
      // Subtracts the offset because it points up while pixel rows run down: 0.1 puts the face 10
      // rows higher, starting at -14.
      int oy = static_cast<int>(std::lround(100 - off.y * 100 - fh / 2.0));
      int ink = 0, off_body = 0;
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
          if (PixelAt(face, x, y).a == 0) continue;
          ++ink;
          int bx = ox + x, by = oy + y;
          // The bounds come first since the face's frame is larger than the body's and PixelAt
          // does not check. The body must be fully opaque there, so ink on its soft rim counts as
          // off.
          bool on = bx >= 0 && by >= 0 && bx < 200 && by < 200 && PixelAt(body, bx, by).a == 255;
          off_body += !on;
        }
      // One index walks both rows and columns, which relies on the faces being square, as 208 by
      // 208 is.
      for (int i = 0; i < fw; ++i) {  // nothing cut off at the sprite's edge
        EXPECT_EQ(PixelAt(face, i, 0).a | PixelAt(face, i, fh - 1).a, 0) << "kind " << kind;
        EXPECT_EQ(PixelAt(face, 0, i).a | PixelAt(face, fw - 1, i).a, 0) << "kind " << kind;
      }
      // Without a minimum of ink, an empty face would pass the next check.
      EXPECT_GT(ink, 100) << "kind " << kind;
      EXPECT_EQ(off_body, 0) << "kind " << kind << " " << PiecePartName(part);
    }
  }
}

// Compares the whole pixel arrays of the four faces, six pairs for each kind, so that a change of
// expression can be seen on every piece.
TEST(Art, EveryFaceStateLooksDifferent) {
  for (int skin = 0; skin < kArtSkinCount; ++skin)
    for (int kind = 0; kind < kArtKindCount; ++kind)
      for (size_t a = 0; a < std::size(kFaces); ++a)
        for (size_t b = a + 1; b < std::size(kFaces); ++b)
          EXPECT_NE(Lib().Piece(skin, kind, kFaces[a])->texture->pixels,
                    Lib().Piece(skin, kind, kFaces[b])->texture->pixels)
              << skin << "/" << kind << " " << PiecePartName(kFaces[a]) << " vs " << PiecePartName(kFaces[b]);
}

// ---- the contact sheet

struct Sheet {
  // A canvas of packed, opaque pixels, rows from the top, that the contact sheet is put together
  // on.
  int w, h;
  std::vector<uint32_t> px;
  Sheet(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_) {
    // Fills it with a grey chequer of 8 pixel squares, so that the clear parts of a sprite can be
    // told from its white ones.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = ((x / 8 + y / 8) & 1) ? 0xFFD8D8D8u : 0xFFC4C4C4u;
  }
  // Draws the sprite with its top left at (x0, y0), `scale` screen pixels per sprite pixel,
  // averaging 4x4 samples per pixel.
  void Draw(const engine::Sprite& s, float x0, float y0, float scale) {
    const engine::Texture& t = *s.texture;
    // Rounds down, so 200 pixels at 0.5 cover exactly 100 and a fraction of a pixel at the far
    // edge is dropped.
    int dw = static_cast<int>(t.width * scale), dh = static_cast<int>(t.height * scale);
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        int X = static_cast<int>(x0) + x, Y = static_cast<int>(y0) + y;
        // Whatever falls outside the sheet is cut off, so a sprite that overhangs cannot write
        // past the buffer.
        if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
        float acc[4] = {0, 0, 0, 0};
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            // At scale 0.5 the four samples of column 0 fall at 0.25, 0.75, 1.25 and 1.75, so
            // sprite columns 0 and 1 count equally. The min keeps rounding at the right edge
            // inside the texture.
            int u = std::min(t.width - 1, static_cast<int>((x + (sx + 0.5f) / 4) / scale));
            int v = std::min(t.height - 1, static_cast<int>((y + (sy + 0.5f) / 4) / scale));
            Rgba8 c = Rgba8::FromPacked(t.pixels[static_cast<size_t>(v) * t.width + u]);
            float a = c.a / 255.0f;
            // Colours are weighted by alpha, so that the colour stored in clear pixels does not
            // bleed into the edges.
            acc[0] += c.r * a;
            acc[1] += c.g * a;
            acc[2] += c.b * a;
            acc[3] += a;
          }
        float a = acc[3] / 16;
        if (a <= 0) continue;
        Rgba8 d = Rgba8::FromPacked(px[static_cast<size_t>(Y) * w + X]);
        // Blends over the sheet. With 8 of 16 samples opaque at 200 over a background of 196, the
        // sum 1600 / 16 = 100 plus 196 * 0.5 = 98 gives 198.
        auto mix = [&](float premul, uint8_t dst) {
          return static_cast<uint8_t>(std::clamp(premul / 16 + dst * (1 - a), 0.0f, 255.0f));
        };
        px[static_cast<size_t>(Y) * w + X] = Rgba8{mix(acc[0], d.r), mix(acc[1], d.g), mix(acc[2], d.b), 255}.Packed();
      }
  }
};

TEST(Art, ContactSheet) {
  const char* path = std::getenv("ZUMBLY_ART_SHEET");
  // An unset and an empty variable are treated alike, so ordinary test runs write no file.
  if (!path || !*path) GTEST_SKIP() << "set ZUMBLY_ART_SHEET=<file.png> to write the contact sheet";
  // ZUMBLY_ART_SHEET_SCALE zooms the pieces (1 shows them at their own pixel size).
  const char* zoom = std::getenv("ZUMBLY_ART_SHEET_SCALE");
  // Text that is no number reads as 0 and is raised to 0.1, so the scale used to divide in Draw()
  // can never be zero.
  const float k = zoom ? std::clamp(static_cast<float>(std::atof(zoom)), 0.1f, 2.0f) : 0.5f;
  // The largest piece, 256 pixels, with 16 to spare: 136 sheet pixels at the usual scale of 0.5.
  const int cell = static_cast<int>(272 * k);
  const int extraKind = 6;
  // Fourteen columns hold the kinds and three extra faces, 136 * 14 + 8 = 1912 wide at 0.5. The
  // 1400 rows below the pieces are for the other sprites, and 1100 is the least width they get.
  Sheet sheet(std::max(cell * 14 + 8, 1100), cell * kArtSkinCount + 1400);
  // Puts a whole piece together around one centre in the order body, face, glasses; each covers
  // what came before. Only skin 0 shifts its faces by the kind's offset.
  auto piece = [&](int skin, int kind, PiecePart face, float cx, float cy) {
    const engine::Sprite& b = *Lib().Piece(skin, kind, PiecePart::Body);
    sheet.Draw(b, cx - b.texture->width * k / 2, cy - b.texture->height * k / 2, k);
    const engine::Sprite& f = *Lib().Piece(skin, kind, face);
    engine::Vector2 off = skin == 0 ? ZumblyFaceOffset(kind) : engine::Vector2{};
    float fx = cx + off.x * 100 * k, fy = cy - off.y * 100 * k;
    sheet.Draw(f, fx - f.texture->width * k / 2, fy - f.texture->height * k / 2, k);
    if (skin == 2) {
      const engine::Sprite& g = *Lib().Find("fruit/2/glasses");
      sheet.Draw(g, cx - 128 * k, cy - 128 * k, k);
    }
  };
  for (int skin = 0; skin < kArtSkinCount; ++skin) {
    float cy = skin * cell + cell / 2.0f + 4;
    for (int kind = 0; kind < kArtKindCount; ++kind) piece(skin, kind, PiecePart::FaceOpen, 4 + kind * cell + cell / 2.0f, cy);
    // Shows the other three faces on one kind, in columns 11, 12 and 13.
    for (int i = 1; i < 4; ++i) piece(skin, extraKind, kFaces[i], 4 + (10 + i) * cell + cell / 2.0f, cy);
  }
  float x = 8, y = cell * kArtSkinCount + 16, rowH = 0;
  for (const std::string& name : Lib().Names()) {
    // Leaves out the pieces already drawn above, and with them the glasses, whose name has the
    // same prefix.
    if (name.rfind("fruit/", 0) == 0) continue;
    const engine::Sprite& s = *Lib().Find(name);
    // Starts a new row when the sprite would cross the right edge; the step down is the height of
    // the tallest one in the row just finished.
    if (x + s.texture->width > sheet.w) {
      x = 8;
      y += rowH + 12;
      rowH = 0;
    }
    sheet.Draw(s, x, y, 1.0f);
    x += s.texture->width + 12;
    rowH = std::max(rowH, static_cast<float>(s.texture->height));
  }
  // Cuts the picture to the rows used, and never past the buffer should the sprites need more than
  // was set aside.
  int usedH = std::min(sheet.h, static_cast<int>(y + rowH + 8));
  // The surface uses sheet.px directly and copies nothing, so the sheet must outlive it. A row is
  // w * 4 bytes long.
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(sheet.px.data(), sheet.w, usedH, 32, sheet.w * 4,
                                                         SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surf, nullptr) << SDL_GetError();
  // Not fatal, so the surface is still freed when saving fails.
  EXPECT_EQ(IMG_SavePNG(surf, path), 0) << IMG_GetError();
  SDL_FreeSurface(surf);
}

}  // namespace
}  // namespace zumbly
