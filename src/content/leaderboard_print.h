// `zumbly --leaderboard daily|alltime`: the local game services' board as JSON lines, one per
// row in rank order: {"rank":1,"player":"ann","score":387}.
#pragma once

#include <ostream>
#include <string>

namespace zumbly {

// The board of "daily" (the current UTC day) or "alltime" in `dataDir` (empty: the default
// data folder), top 100 rows. A folder without a services file prints nothing and succeeds;
// false, with one line in `why`, when the board cannot be read.
bool PrintLeaderboard(const std::string& cycle, const std::string& dataDir, std::ostream& out, std::string* why);

}  // namespace zumbly
