// The command line on any words (the input split at NUL bytes): parsing never crashes and
// either runs with every number in its range or refuses with one line and exit code 2.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/command_line.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zumbly;
  std::string_view text = fuzz::Text(data, size);
  std::vector<std::string> args;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (size == 0) args.clear();
  ParsedCommandLine p = ParseCommandLine(args);
  if (p.exitCode != 0) {
    FUZZ_CHECK(p.exitCode == 2);
    FUZZ_CHECK(!p.error.empty());
    return 0;
  }
  FUZZ_CHECK(p.error.empty());
  const HeadlessOptions& o = p.line.headless;
  FUZZ_CHECK(o.games >= 1 && o.games <= kMaxGames);
  FUZZ_CHECK(o.drops >= -1 && o.drops <= kMaxDrops);
  FUZZ_CHECK(o.bot == "random" || o.bot == "greedy");
  FUZZ_CHECK(p.line.mode != RunMode::Screenshot || !p.line.screenshot.empty());
  return 0;
}
