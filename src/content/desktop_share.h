// Sharing on the desktop, where there is no share sheet: the box's picture is cut out of the
// drawn frame into the cache folder, and sharing puts that picture and the texts into the
// "shared" folder of the data folder and says where in one log line.
#pragma once

#include <filesystem>
#include <string>

#include "services/services.h"

namespace engine {
class SdlBackend;
}

namespace zumbly {

class DesktopSharing : public ShareService {
 public:
  // `sdl` draws the frames and must outlive this service (uninstall it first, SetSharing(nullptr)).
  explicit DesktopSharing(engine::SdlBackend* sdl) : sdl_(sdl) {}
  ~DesktopSharing() override;

  void TakeScreenshot(const std::string& fileName, std::function<void()> done) override;
  void ShareScreenshot(const std::string& fileName, const std::string& subject, const std::string& text,
                       const std::string& url) override;
  void Share(const std::string& subject, const std::string& text, const std::string& url) override;
  // The data folder's cache, or a private temporary folder while preferences stay in memory.
  std::filesystem::path CacheDir() const override;
  // Where shared files go: "shared" in the data folder (or beside the temporary cache).
  std::filesystem::path SharedDir() const;

 private:
  engine::SdlBackend* sdl_;
  mutable std::filesystem::path temp_;
};

}  // namespace zumbly
