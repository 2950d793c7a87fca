/*
 * Moves pictures between disk and tightly packed RGBA pixels in memory, four bytes each, using SDL
 * surfaces as the intermediate. Reading and writing both report failure through the return value
 * and, when `why` is not null, put the reason there.
 */
#include "engine/png.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <system_error>

namespace engine {

// Accepts whatever format SDL_image can decode, not just PNG.
std::shared_ptr<Texture> ReadPng(const std::filesystem::path& path, std::string* why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (why) *why = "no file " + path.string();
    return nullptr;
  }
  SDL_Surface* loaded = IMG_Load(path.string().c_str());
  if (!loaded) {
    if (why) *why = "not a picture: " + std::string(IMG_GetError());
    return nullptr;
  }
  // RGBA32 means R, G, B, A in byte order on either endianness, so the rows can be copied
  // unchanged.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba || rgba->w <= 0 || rgba->h <= 0) {
    if (why) *why = "cannot convert the picture: " + std::string(SDL_GetError());
    if (rgba) SDL_FreeSurface(rgba);
    return nullptr;
  }
  auto t = std::make_shared<Texture>();
  t->width = rgba->w;
  t->height = rgba->h;
  t->pixels.resize(static_cast<size_t>(t->width) * static_cast<size_t>(t->height));
  SDL_LockSurface(rgba);
  for (int y = 0; y < t->height; ++y) {
    // Step by pitch, since surface rows may be padded: with width 3 and pitch 16, row 2 starts at
    // byte 32 but lands at pixel 6.
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
    std::memcpy(&t->pixels[static_cast<size_t>(y) * static_cast<size_t>(t->width)], row, static_cast<size_t>(t->width) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return t;
}

bool WritePng(const std::filesystem::path& path, const uint8_t* rgba, int width, int height, std::string* why) {
  if (!rgba || width <= 0 || height <= 0) {
    if (why) *why = "no pixels to write";
    return false;
  }
  std::error_code ec;
  // An error here is not checked; the save below then fails and reports it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // The surface borrows the caller's pixels, so freeing it leaves them alone.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    if (why) *why = SDL_GetError();
    return false;
  }
  bool ok = IMG_SavePNG(s, path.string().c_str()) == 0;
  if (!ok && why) *why = IMG_GetError();
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine
