/*
 * Captures the game box from a freshly rendered frame as a PNG, and shares it later by copying
 * that PNG next to a small text note. The two steps are linked only by the file name:
 * ShareScreenshot looks in CacheDir for what TakeScreenshot wrote there, so the capture must come
 * first. File failures end in a log line, and a share without a picture still writes its note.
 */
#include "content/desktop_share.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/png.h"
#include "engine/prefs.h"
#include "engine/sdl_backend.h"
#include "game/game_manager.h"

namespace zumbly {

// temp_ is set only if CacheDir ever ran without a data folder, so files in a real data folder
// stay. The error_code overload keeps a failed removal from throwing out of the destructor.
DesktopSharing::~DesktopSharing() {
  if (temp_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(temp_, ec);
}

std::filesystem::path DesktopSharing::CacheDir() const {
  const std::filesystem::path& data = engine::PlayerPrefs::DataDir();
  if (!data.empty()) return data / "cache";
  // Chosen once and then kept; the process id keeps two running games apart.
  if (temp_.empty()) temp_ = std::filesystem::temp_directory_path() / ("zumbly-" + std::to_string(getpid()));
  return temp_ / "cache";
}

std::filesystem::path DesktopSharing::SharedDir() const { return CacheDir().parent_path() / "shared"; }

void DesktopSharing::TakeScreenshot(const std::string& fileName, std::function<void()> done) {
  fileName_ = fileName;
  GameManager* gm = GameManager::Instance();
  if (sdl_ && gm) {
    sdl_->Render();  // the board as it stands now, before anything opens over it
    engine::Rect box = gm->GetBoxArea();  // screen pixels, y up
    const int W = sdl_->width(), H = sdl_->height();
    // Edges round outwards and min/max allows a negative size: x 10.4 with width 99.2 gives
    // columns 10 to 110, so w is 100.
    int x0 = std::clamp(static_cast<int>(std::floor(std::min(box.x, box.x + box.width))), 0, W);
    int x1 = std::clamp(static_cast<int>(std::ceil(std::max(box.x, box.x + box.width))), 0, W);
    int yLow = std::clamp(static_cast<int>(std::floor(std::min(box.y, box.y + box.height))), 0, H);
    int yHigh = std::clamp(static_cast<int>(std::ceil(std::max(box.y, box.y + box.height))), 0, H);
    if (x1 - x0 >= 2 && yHigh - yLow >= 2) {
      const std::vector<uint8_t>& px = sdl_->ReadPixels();
      const int w = x1 - x0, h = yHigh - yLow;
      std::vector<uint8_t> cut(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      for (int row = 0; row < h; ++row) {
        // Flips y: with H 960 and yHigh 800, row 0 of the cut reads frame row 160.
        const int srcRow = H - yHigh + row;  // rows top first
        std::copy_n(&px[(static_cast<size_t>(srcRow) * static_cast<size_t>(W) + static_cast<size_t>(x0)) * 4],
                    static_cast<size_t>(w) * 4, &cut[static_cast<size_t>(row) * static_cast<size_t>(w) * 4]);
      }
      std::string why;
      const std::filesystem::path path = CacheDir() / (fileName + ".png");
      if (!engine::WritePng(path, cut.data(), w, h, &why)) engine::Log::Warning("screenshot {} not written: {}", path.string(), why);
    } else {
      engine::Log::Warning("screenshot {}: the box is not on screen", fileName);
    }
  }
  // Runs even when no picture was written, so it signals completion, not success.
  if (done) done();
}

void DesktopSharing::ShareScreenshot(const std::string& fileName, const std::string& subject, const std::string& text,
                                     const std::string& url) {
  const std::filesystem::path dir = SharedDir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string name = fileName.empty() ? std::string("zumbly") : fileName;
  const std::filesystem::path picture = dir / (name + ".png");
  const std::filesystem::path source = CacheDir() / (name + ".png");
  bool havePicture = !fileName.empty() && std::filesystem::copy_file(source, picture,
                                                                     std::filesystem::copy_options::overwrite_existing, ec);
  const std::filesystem::path note = dir / (name + ".txt");
  std::ofstream out(note, std::ios::binary | std::ios::trunc);
  out << subject << "\n" << text << "\n" << url << "\n";
  out.close();
  // Checked after close, which flushes, so a failed open and a failed write both show here.
  if (!out) {
    engine::Log::Warning("sharing: cannot write {}", note.string());
    return;
  }
  if (havePicture) engine::Log::Info("shared {} and {}", picture.string(), note.string());
  else engine::Log::Info("shared {} (no picture of the box to go with it)", note.string());
}

void DesktopSharing::Share(const std::string& subject, const std::string& text, const std::string& url) {
  ShareScreenshot({}, subject, text, url);
}

}  // namespace zumbly
