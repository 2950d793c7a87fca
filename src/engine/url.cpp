/*
 * Checks that an address is http or https and passes it to a replaceable opener; until
 * SetUrlOpener or UseSystemBrowser installs one, OpenURL only logs the address and returns true.
 */
#include "engine/url.h"

#include <SDL.h>

#include "engine/log.h"

namespace engine {

namespace {
// Built on first use, so an opener can be installed even during another file's static
// initialisation.
std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}
}  // namespace

bool OpenURL(const std::string& url) {
  // The address comes from configuration, but a browser hand-off must never start anything else.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    Log::Warning("not opening '{}': only http and https addresses are opened", url);
    return false;
  }
  if (!Opener()) {
    Log::Info("would open {} (no browser in this build)", url);
    return true;
  }
  bool ok = Opener()(url);
  if (!ok) Log::Warning("could not open {}", url);
  return ok;
}

void SetUrlOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

void UseSystemBrowser() {
  // SDL_OpenURL returns 0 on success, hence the comparison.
  SetUrlOpener([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
}

}  // namespace engine
