// Inside the SDL backend: the renderer-side copies of engine textures and the text rasters.
// Not for the game; sdl_backend.h is the backend's face.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/render.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// Uploads each engine texture once per version. The mask twin (white, same alpha) is what the
// additive pass draws: SDL's renderer can only multiply colours, so adding one is a second draw
// of the mask in the added colour with additive blending.
class SdlDrawCache {
 public:
  SdlDrawCache(SDL_Renderer* renderer, bool linearFiltering);
  ~SdlDrawCache();
  SdlDrawCache(const SdlDrawCache&) = delete;
  SdlDrawCache& operator=(const SdlDrawCache&) = delete;

  SDL_Texture* Colour(const std::shared_ptr<Texture>& t);
  SDL_Texture* Mask(const std::shared_ptr<Texture>& t);
  // A white raster of the label (tinted when drawn), reused while the label stays the same.
  // `align`: 0 left, 1 centre, 2 right, for the lines of a wrapped label.
  const std::shared_ptr<Texture>& TextRaster(const std::string& utf8, int pixelSize, bool bold, int maxWidth, int align);
  // Drops what went unused for a while: labels that changed, textures that were freed.
  void EndFrame();

  size_t uploadedCount() const { return uploads_.size(); }
  size_t textCount() const { return texts_.size(); }

 private:
  struct Upload {
    std::weak_ptr<Texture> source;  // expired: the texture is gone (its address may be reused)
    uint32_t version = 0;
    SDL_Texture* colour = nullptr;
    SDL_Texture* mask = nullptr;
  };
  struct TextEntry {
    std::shared_ptr<Texture> raster;
    int64_t lastUsed = 0;
  };
  using TextKey = std::tuple<std::string, int, bool, int, int>;

  Upload& Find(const std::shared_ptr<Texture>& t);
  SDL_Texture* Make(const Texture& t, bool mask);
  static void Release(Upload& u);

  SDL_Renderer* renderer_;
  bool linear_;
  std::unordered_map<const Texture*, Upload> uploads_;
  std::map<TextKey, TextEntry> texts_;
  int64_t frame_ = 0;
  std::vector<uint32_t> scratch_;
};

// Text as a white RGBA raster: the shared font chain when one is found, else the built-in
// bitmap font. Never null; an empty text gives a 1 x 1 transparent raster.
std::shared_ptr<Texture> RasterizeLabel(const std::string& utf8, int pixelSize, bool bold, int maxWidth, int align);
// The built-in 5 x 7 bitmap font: digits, Latin letters and common signs; others draw as a box.
std::shared_ptr<Texture> RasterizeBitmapText(const std::string& utf8, int pixelSize, Color colour);

}  // namespace engine
