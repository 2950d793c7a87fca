// PNG files in and out of engine textures (SDL_image underneath), for screenshots.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render.h"

namespace engine {

// Reads a PNG into a texture (RGBA, row 0 at the top). Null, with one line in `why`, when the
// file is missing or is not a picture.
std::shared_ptr<Texture> ReadPng(const std::filesystem::path& path, std::string* why = nullptr);
// Writes `width` x `height` RGBA bytes (rows top first) as a PNG, making the folder if needed.
// False, with one line in `why`, when it cannot.
bool WritePng(const std::filesystem::path& path, const uint8_t* rgba, int width, int height, std::string* why = nullptr);

}  // namespace engine
