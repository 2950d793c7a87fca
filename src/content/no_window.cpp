#include "content/no_window.h"

#include <sstream>

#include "engine/log.h"

namespace zumbly {

void PlayWithoutWindow(HeadlessOptions options, const std::string& why, std::FILE* err) {
  std::fprintf(err,
               "zumbly: no window (%s), so the autoplay bot plays without one and nothing is kept; "
               "for a window, start zumbly from a desktop session (or over ssh -X)\n",
               why.c_str());
  std::fflush(err);
  options.dataDir.clear();
  // A bot game on an empty in-memory board warns about what is normal here (no saved board);
  // only an error is news to someone who asked for a window.
  engine::Log::SetEcho(false, false);
  engine::Log::Clear();
  std::ostringstream discard;
  RunHeadless(options, discard);
  engine::Log::SetEcho(true, false);
  for (const engine::LogEntry& e : engine::Log::Entries())
    if (e.level == engine::LogLevel::Error) std::fprintf(err, "[error] %s\n", e.message.c_str());
}

}  // namespace zumbly
