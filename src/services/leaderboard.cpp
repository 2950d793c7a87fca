#include "services/leaderboard.h"

namespace zumbly {

void LeaderboardInfo::SetData(const LeaderboardData& data) {
  id_ = data.Id;
  title_ = data.Title;
  userID_ = data.UserID;
  rank_ = data.Rank;
  value_ = data.Value;
  formattedValue_ = data.FormattedValue;
  // The same list, emptied and refilled: whoever holds a reference to it sees the new rows.
  scores_.clear();
  scores_.insert(scores_.end(), data.Scores.begin(), data.Scores.end());
  profile_ = data.Profile;
  onUpdate_.Invoke();
}

}  // namespace zumbly
