/*
 * Passes on the browser's reduced-motion answer, logging it only when one exists; builds without
 * Emscripten answer nullopt, not false.
 */
#include "engine/system_wishes.h"

#include "engine/log.h"
#include "engine/web_page.h"

namespace engine {

std::optional<bool> PlatformPrefersReducedMotion() {
#if defined(__EMSCRIPTEN__)
  std::optional<bool> wish = web::PrefersReducedMotion();
  if (wish) Log::Info("the browser prefers {} motion", *wish ? "reduced" : "full");
  return wish;
#else
  return std::nullopt;
#endif
}

}  // namespace engine
