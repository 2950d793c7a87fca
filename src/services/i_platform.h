// The device's game services as the facade sees them: sign-in, the score leaderboard, player
// profiles, the native leaderboard screen and cloud slots. Every answer comes back through its
// callback on the main thread, exactly once, unless an operation says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/leaderboard.h"

namespace zumbly::Hollin {

class IPlatform {
 public:
  using LoginCallback = std::function<void(bool success, const std::string& reason)>;
  using LeaderboardCallback = std::function<void(bool success, const LeaderboardData& data)>;
  using ReportCallback = std::function<void(bool success)>;
  // `profiles` is null when the service could not answer.
  using UsersCallback = std::function<void(const std::vector<UserProfile>* profiles)>;
  using CloudSavedCallback = std::function<void(bool success)>;
  using CloudLoadedCallback = std::function<void(bool success, const std::string& data)>;
  // `name` is the name the service holds for the player afterwards: the new one on success, the
  // old one (or empty, when it cannot say) on failure.
  using PlayerNameCallback = std::function<void(bool success, const std::string& name)>;

  virtual ~IPlatform() = default;

  virtual std::string ScoreLeaderboardId() const = 0;
  virtual bool Authenticated() const = 0;
  virtual void Initialize() = 0;
  virtual void Login(LoginCallback callback) = 0;
  virtual void Logout() = 0;
  virtual void LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position,
                               LeaderboardUpdateCycle cycle, LeaderboardCallback callback) = 0;
  virtual void ReportLeaderboard(const std::string& id, int64_t score, ReportCallback callback) = 0;
  // A finished game's score, which may be reported again for the same game: a start finishes
  // the recording of a game that a kill cut short, and the kill may have come after the report.
  // `game` names the game, the same at every report of it; a backend that keeps its reports
  // stores each game's score once (an empty name is a score like any other). One that cannot
  // tell reports it as any score.
  virtual void ReportGameScore(const std::string& id, int64_t score, const std::string& game, ReportCallback callback) {
    (void)game;
    ReportLeaderboard(id, score, std::move(callback));
  }
  virtual void LoadUsers(const std::vector<std::string>& userIDs, UsersCallback callback) = 0;
  virtual void ShowAllLeaderboardUI() = 0;
  virtual void ShowDailyLeaderboardUI() = 0;
  virtual void ShowAllTimeLeaderboardUI() = 0;
  // The callbacks of the three cloud operations may be empty.
  virtual void SaveCloud(const std::string& key, const std::string& value, CloudSavedCallback onCloudSaved) = 0;
  virtual void LoadCloud(const std::string& key, CloudLoadedCallback onCloudLoaded) = 0;
  virtual void DeleteCloud(const std::string& key, CloudSavedCallback onCloudDeleted) = 0;

  // The signed-in player's name as the service shows it to others; empty when not signed in or
  // when the service cannot say.
  virtual std::string PlayerName() const { return {}; }
  // Renames the signed-in player (the settings' name row). A service that keeps no names of its
  // own answers failure. `callback` may be empty.
  virtual void SetPlayerName(const std::string& name, PlayerNameCallback callback) {
    (void)name;
    if (callback) callback(false, PlayerName());
  }
  // Hands over the answers that came in on other threads; the facade calls it every frame. A
  // backend that answers inside its calls has nothing to do.
  virtual void Poll() {}
};

}  // namespace zumbly::Hollin
