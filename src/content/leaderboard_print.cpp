/*
 * Finds the services file in the data folder, opens it through LocalPlatform, reads up to 100 rows
 * and writes them as JSON lines, with the player names fetched by id and joined in first.
 */
#include "content/leaderboard_print.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/prefs.h"
#include "services/local_platform.h"

namespace zumbly {

bool PrintLeaderboard(const std::string& cycle, const std::string& dataDir, std::ostream& out, std::string* why) {
  std::filesystem::path dir = dataDir.empty() ? engine::PlayerPrefs::DefaultDataDir() : std::filesystem::path(dataDir);
  std::filesystem::path file = dir / LocalPlatform::kFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;  // nothing played here yet
  auto services = LocalPlatform::Open({file, {}, {}});
  if (services->file().empty()) {  // it fell back to memory: the file itself was unusable
    if (why) *why = "cannot read the boards in " + file.string();
    return false;
  }
  // Only the exact word "daily" picks the daily board; every other string reads the all-time one,
  // so a misspelt cycle gives no error here.
  auto board = services->Board(cycle == "daily" ? LeaderboardUpdateCycle::Daily : LeaderboardUpdateCycle::AllTime, 100);
  if (!board) {
    if (why) *why = "cannot read the boards in " + file.string();
    return false;
  }
  std::vector<std::string> ids;
  for (const LeaderboardElement& e : board->Scores) ids.push_back(e.UserID);
  std::map<std::string, std::string> names;
  for (const UserProfile& p : services->Profiles(ids)) names[p.Id] = p.UserName;
  for (const LeaderboardElement& e : board->Scores) {
    nlohmann::ordered_json line;
    line["rank"] = e.Rank;
    // The count test comes first because names[] would insert an empty name for a player without a
    // profile; such a row shows the id.
    line["player"] = names.count(e.UserID) ? names[e.UserID] : e.UserID;
    line["score"] = e.Value;
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';  // names are outside text
  }
  out.flush();
  return true;
}

}  // namespace zumbly
