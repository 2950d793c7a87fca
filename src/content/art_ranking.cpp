// The ranking popup's pictures: the medals of the first three places, the plates of a row and
// of the player's own pinned row, and the close mark. Same palette as the other popups.
#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

const Px kInk = Rgb(60, 40, 52);
const Px kWhite{1, 1, 1, 1};
using Texture = std::shared_ptr<engine::Texture>;

// A round medal on a short ribbon: the metal's colour, a lighter rim and a star in the middle.
Texture Medal(Px metal) {
  Canvas cv(96, 96);
  const Px ribbon = ToPx(KindColor(7));
  float left[8] = {30, 4, 46, 4, 50, 40, 38, 44};
  float right[8] = {66, 4, 50, 4, 46, 40, 58, 44};
  cv.FillPolygon(left, 4, Darken(ribbon, 0.1f));
  cv.FillPolygon(right, 4, ribbon);
  cv.FillCircle(48, 60, 32, kInk);
  cv.Paint(14, 26, 82, 94, [](float x, float y) { return sdf::Circle(x, y, 48, 60, 29); },
           [&](float x, float y) { return Mix(Lighten(metal, 0.45f), metal, Smoothstep(4, 40, Len(x - 40, y - 50))); });
  cv.Fill(14, 26, 82, 94, [](float x, float y) { return std::fabs(sdf::Circle(x, y, 48, 60, 22)) - 1.5f; }, Darken(metal, 0.25f));
  float star[20];
  for (int i = 0; i < 10; ++i) {
    float a = -engine::kPi / 2 + i * engine::kPi / 5, r = i % 2 == 0 ? 15.0f : 6.5f;
    star[2 * i] = 48 + r * std::cos(a);
    star[2 * i + 1] = 61 + r * std::sin(a);
  }
  cv.FillPolygon(star, 10, Lighten(metal, 0.6f));
  return std::move(cv).ToTexture();
}

// A row's plate: a soft rounded band, drawn at half its shown size.
Texture RowPlate(Px face, Px rim) {
  Canvas cv(420, 48);
  cv.FillRoundBox(210, 25, 204, 20, 18, rim);
  cv.FillRoundBox(210, 24, 200, 17, 15, face);
  cv.FillRoundBox(210, 13, 170, 3, 3, WithAlpha(kWhite, 0.5f));
  return std::move(cv).ToTexture();
}

// The close mark: a white cross on the pink round plate's colour.
Texture CloseIcon() {
  Canvas cv(96, 96);
  cv.FillLine(30, 30, 66, 66, 12, kWhite);
  cv.FillLine(66, 30, 30, 66, 12, kWhite);
  return std::move(cv).ToTexture();
}

}  // namespace

std::vector<ArtRecipe> RankingArt() {
  std::vector<ArtRecipe> out;
  auto add = [&](std::string name, int w, int h, std::function<Texture()> draw) {
    out.push_back({std::move(name), w, h, std::move(draw)});
  };
  add("ui/medal_gold", 96, 96, [] { return Medal(Rgb(255, 190, 40)); });
  add("ui/medal_silver", 96, 96, [] { return Medal(Rgb(186, 196, 210)); });
  add("ui/medal_bronze", 96, 96, [] { return Medal(Rgb(214, 130, 70)); });
  add("ui/rank_row", 420, 48, [] { return RowPlate(Rgb(255, 248, 236), Rgb(226, 196, 160)); });
  add("ui/rank_row_mine", 420, 48, [] { return RowPlate(Rgb(255, 232, 170), Rgb(236, 166, 70)); });
  add("ui/close", 96, 96, [] { return CloseIcon(); });
  return out;
}

}  // namespace zumbly::art
