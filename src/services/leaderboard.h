// What the game services answer about the score leaderboard: one row per player, the answer as a
// whole, and the snapshot asset that the facade keeps and the ranking popup reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/callback.h"

namespace zumbly {

enum class LeaderboardPosition { TopScores = 1, PlayerCentered = 2 };
enum class LeaderboardUpdateCycle { Daily = 1, Weekly = 2, AllTime = 3 };
enum class PlatformUserState { Online = 0, OnlineAndAway = 1, OnlineAndBusy = 2, Offline = 3, Playing = 4 };

// A player's picture: RGBA pixels, row by row. The local backend has none.
struct ProfileImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

struct UserProfile {
  std::string UserName;
  std::string Id;
  bool IsFriend = false;
  std::shared_ptr<const ProfileImage> Image;  // may be empty
  PlatformUserState State = PlatformUserState::Offline;
};

// One row of a board.
struct LeaderboardElement {
  std::string LeaderboardId;
  std::string UserID;
  int32_t Rank = 0;  // 1 = best; equal scores share a rank
  int64_t Value = 0;
  std::string FormattedValue;
  UserProfile Profile;
};

// One answer of the backend: the rows asked for and the signed-in player's own standing.
struct LeaderboardData {
  std::string Id;
  std::string Title;
  std::string UserID;
  int32_t Rank = 0;  // 0: the player has no score on this board
  int64_t Value = 0;
  std::string FormattedValue;
  std::vector<LeaderboardElement> Scores;  // in rank order
  UserProfile Profile;
};

// A snapshot of one board shared by the facade and the ranking popup. SetData replaces its
// content and raises OnUpdate.
class LeaderboardInfo {
 public:
  const std::string& Id() const { return id_; }
  const std::string& Title() const { return title_; }
  const std::string& UserID() const { return userID_; }
  int32_t Rank() const { return rank_; }
  int64_t Value() const { return value_; }
  const std::string& FormattedValue() const { return formattedValue_; }
  const std::vector<LeaderboardElement>& Scores() const { return scores_; }
  const UserProfile& Profile() const { return profile_; }
  engine::Event<>& OnUpdate() { return onUpdate_; }

  void SetData(const LeaderboardData& data);

 private:
  std::string id_, title_, userID_;
  int32_t rank_ = 0;
  int64_t value_ = 0;
  std::string formattedValue_;
  std::vector<LeaderboardElement> scores_;
  UserProfile profile_;
  engine::Event<> onUpdate_;
};

}  // namespace zumbly
