// Every picture of the game, drawn by our own code when it is first needed: the pieces in all skin
// sets, the board, effects, interface icons, the studio logo. Nothing is read from disk and
// nothing is cached there; the same build draws the same pixels every time.
//
// Sprite names (kind = FruitKind value 0..10, skin = 0..11; all pivots centred, 100 px a unit):
//
//   fruit/<skin>/<kind>/body            skin 0: 200x200, the body fills the frame (circle of
//                                       diameter 200; kind 2 "Three" is a rounded 135x200 box,
//                                       kind 9 "Ten" a rounded 135x185 box, both centred).
//                                       skins 1..11: 256x256, a circle of diameter 200 centred.
//   fruit/<skin>/<kind>/face_open       eyes open (idle)
//   fruit/<skin>/<kind>/face_closed     eyes shut: short lines (blink)
//   fruit/<skin>/<kind>/face_collision  surprised: wide eyes, round mouth
//   fruit/<skin>/<kind>/face_alarm      worried brows, wobbly mouth, a sweat drop (deadline, died)
//                                       skins 1..11: 256x256, the same frame as the body, so the
//                                       face is placed at the piece's centre at the body's scale.
//                                       skin 0: 208x208 at 100 ppu. Placed with its centre at the
//                                       kind's face offset (the piece's ZUMBLY_POS), unscaled; the
//                                       features are drawn pulled back towards the body's centre
//                                       (to two thirds of the offset, or less where the face would
//                                       leave the body), so that they sit on the body and not on
//                                       its rim. A picture of a skin-0 piece sizes the face at
//                                       208/200 of the body's width.
//   fruit/2/glasses                     256x256, the body's frame, placed like a skin-2 face.
//
//   board/background  270x480   soft vertical gradient with faint bubbles
//   board/wall        64x512    a box wall; tiles vertically (stretch or repeat)
//   board/floor       512x64    the box floor; tiles horizontally
//   board/drop_point  64x64     the marker over the held piece
//   board/aim_dot     16x16     one dot of the aim line
//   board/aim_line    16x64     two dots; tiles vertically into a dotted line
//   board/deadline    512x16    dashed red line; tiles horizontally
//   board/warning     512x64    red glow band blinked by the warning line
//   fx/cloud/0..3     128x128   merge cloud puff, four frames (grows, breaks up, fades)
//   fx/particle       32x32     four-pointed sparkle (white: tinted by its renderer)
//   fx/particle2      32x32     soft round dot (white)
//   ui/coin           64x64
//   ui/shop ui/ranking ui/settings ui/skin   96x96 HUD button icons
//   ui/red_dot        32x32     badge on the shop button
//   ui/next_frame     160x160   round frame behind the next piece
//   ui/hanger_light   128x128   the swinging lamp with its glow
//   ui/panel          128x128   popup panel background (stretched, corners round)
//   ui/button         128x64    button background
//   ui/popup_panel    480x700   a dialog panel at half its shown size (rim, cream face)
//   ui/popup_small    460x320   the same for the small dialogs
//   ui/ribbon         320x80    title band
//   ui/light_rays     256x256   sun rays turning behind the final score
//   ui/photo_frame    128x128   the mat around the box's picture
//   ui/button_orange ui/button_green ui/button_blue ui/button_grey   256x96 wide buttons
//   ui/round_pink ui/round_blue ui/round_gold   128x128 round icon plates
//   ui/share ui/gift  96x96     white share mark, gift box
//   ui/loading_ring   128x128   three quarters of a ring, bright at its head
//   fx/cheer/0..3     256x256   the celebration characters, beaming, arms up
//   fx/trumpet/0 fx/trumpet/1  256x128  a fanfare's trumpet, bell to the right / to the left
//   fx/note           64x64     an eighth note (white: tinted by its image)
//   fx/confetti       24x12     a flake of confetti (white)
//   fx/cheer4/body    256x256   the fourth character's body and face, without arms
//   fx/cheer4/limb    40x100    an arm segment, upright: its joint 14 px over the bottom, the next 72 px above
//   fx/cheer4/hand    56x56     a mitten, its wrist at the bottom
//   fx/cheer4/crown   128x96    a crown that sits on its bottom edge
//   ui/medal_gold ui/medal_silver ui/medal_bronze   96x96 medals of the first three places
//   ui/rank_row ui/rank_row_mine   420x48   a ranking row's plate, and the player's own (half size)
//   ui/close          96x96     white cross for a round plate
//   shop/banner/<skin> 320x180 a pack's banner: three of its pieces on a band in its colours
//   ui/switch_on ui/switch_off 192x96 the settings' switches
//   ui/tab ui/card ui/glow ui/dropdown ui/list_entry   shop and settings plates
//   ui/music ui/sound ui/vibration ui/language  96x96 the settings' row icons
//   logo/studio       512x256   the "Zumbly" studio mark, letters drawn from strokes
//   ads/card_interstitial, ads/card_rewarded   540x810  the house ads' full-screen pictures
//   ads/badge 96x54  ads/ring 96x96  ads/close 96x96  ads/banner 640x100 (the 320 x 50 banner)
//   missing           16x16     what Get hands out for an unknown name
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/accessibility.h"
#include "engine/math.h"
#include "engine/render.h"

namespace zumbly {

namespace art {
struct NamedArt;
struct ArtLayout;
}

constexpr int kArtKindCount = 11;  // One..Eleven; Twelve is never on the board, so never drawn
constexpr int kArtSkinCount = 12;

// An 8-bit colour, exactly as it lands in a texture.
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr bool operator==(const Rgba8&) const = default;
  // Texture pixel layout: 0xAABBGGRR.
  constexpr uint32_t Packed() const {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
  }
  static constexpr Rgba8 FromPacked(uint32_t p) {
    return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
  }
  engine::Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// The fill colour of a kind, the same in every skin set: a body's centre pixel is exactly this.
// Small kinds are cool and soft, big ones warm and saturated. An unknown kind logs a warning and
// gets grey.
Rgba8 KindColor(int kind);
// The fill colour of a kind in the palette chosen for a colour-vision deficiency: kinds close in
// size stay far apart for that eye, by lightness as much as by hue.
Rgba8 KindColor(int kind, ColorVision palette);

// Repaints the bodies of every piece in the shared library in the palette's colours, in place
// (the same sprites and textures, their version bumped for the backends), so every piece on the
// board, in the ring and in the next-piece frame changes at once. Call on the game thread
// between frames. Other libraries keep the game's own colours.
void UsePiecePalette(ColorVision palette);
ColorVision PiecePalette();

// Face offset of a skin-0 piece in its local units (y up), as the piece places its face.
engine::Vector2 ZumblyFaceOffset(int kind);

// Where a body sprite carries its kind's emblem (pixels of the body sprite, y down): the centre
// and the sign's radius; its dark rim reaches about 4 px further.
struct EmblemPlace {
  float x, y, r;
};
EmblemPlace EmblemPlaceOf(int skin, int kind);

// Parts of a piece, in the order the catalogue lists them.
enum class PiecePart { Body, FaceOpen, FaceClosed, FaceCollision, FaceAlarm };
std::string_view PiecePartName(PiecePart part);  // "body", "face_open", ...
std::string PieceSpriteName(int skin, int kind, PiecePart part);

class SpriteLibrary {
 public:
  // Lays out every sprite and draws none: a picture is drawn the first time it is needed, that is
  // when Find or Piece asks for it, or when the renderer first needs the pixels of one handed out
  // by Get, PieceSoon or FindSoon. A skin set is drawn whole, the rest one picture at a time.
  SpriteLibrary();
  ~SpriteLibrary();
  SpriteLibrary(const SpriteLibrary&) = delete;
  SpriteLibrary& operator=(const SpriteLibrary&) = delete;

  // The game's one library, drawn on first use and never changed afterwards.
  static const SpriteLibrary& Shared();

  // nullptr for an unknown name (quietly: for callers that probe). The sprite's pixels are drawn
  // before it is returned.
  const engine::Sprite* Find(std::string_view name) const;
  // Never nullptr: an unknown name logs a warning and gets the "missing" sprite. Its pixels are
  // drawn when the renderer first shows it, so building a screen that stays hidden costs nothing.
  const engine::Sprite* Get(std::string_view name) const;
  // A piece's sprite by (skin, kind, part name as in PiecePartName); nullptr when out of range.
  const engine::Sprite* Piece(int skin, int kind, std::string_view part) const;
  const engine::Sprite* Piece(int skin, int kind, PiecePart part) const;
  // The sprite Piece returns, without drawing its skin set yet: it has its size, and its texture
  // draws the set when its pixels are first needed (the renderer asks, on its own thread). For the
  // game's piece table, which names every skin of every kind at start.
  const engine::Sprite* PieceSoon(int skin, int kind, std::string_view part) const;
  // Find without drawing: a skin's sprite or a shop banner comes with a texture that is drawn when
  // its pixels are first needed.
  const engine::Sprite* FindSoon(std::string_view name) const { return FindDrawn(name, false); }
  // Starts drawing a skin set on a thread of its own; whoever needs it first waits for it.
  void DrawSoon(int skin) const;
  bool SkinDrawn(int skin) const;
  // The sprites of every picture of a skin set (bodies, faces, glasses), as FindSoon hands them
  // out; empty for an unknown skin.
  std::vector<const engine::Sprite*> SkinSprites(int skin) const;

  // Every name, in drawing order (every skin set is drawn for it).
  const std::vector<std::string>& Names() const;

 private:
  void Add(std::string name, std::shared_ptr<engine::Texture> texture, float pixelsPerUnit = 100.0f);
  const engine::Sprite* FindDrawn(std::string_view name, bool draw) const;
  void EnsureSkin(int skin) const;
  void Install(int skin, std::vector<art::NamedArt> set) const;  // with mutex_ held
  // `again`: the pixels had been given back, and come back the same (the version stays).
  void DrawOneOff(size_t index, bool again) const;
  void DrawBanner(int skin, engine::Texture& t, bool again) const;
  void RedrawSkinPicture(int skin, const art::ArtLayout& picture, engine::Texture& t) const;
  // Every drawn set's bodies in the palette's colours (UsePiecePalette, on the shared library).
  void PaintBodies(ColorVision palette) const;
  friend void UsePiecePalette(ColorVision palette);
  friend struct SpriteLibraryBuilder;

  std::map<std::string, std::unique_ptr<engine::Sprite>, std::less<>> sprites_;
  std::vector<std::string> names_;
  struct SkinState;
  std::unique_ptr<SkinState> skins_;
  struct OneOffs;  // the board's, interface's, popups' and ads' pictures, each drawn alone
  std::unique_ptr<OneOffs> oneOffs_;
};

}  // namespace zumbly
