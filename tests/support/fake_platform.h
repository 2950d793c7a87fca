// A game-services backend for facade tests: answers at once from what the test put in it, and
// counts what it was asked.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/i_platform.h"

namespace zumbly::testing {

// Tests set the public fields before a call and read them after it. Callbacks run inside the call,
// so their results are in place when it returns.
class FakePlatform : public Hollin::IPlatform {
 public:
  struct BoardRequest {
    int32_t rows;
    LeaderboardPosition position;
    LeaderboardUpdateCycle cycle;
  };

  bool loginSucceeds = true;
  bool signedIn = false;
  bool leaderboardsFail = false;
  bool cloudLoadFails = false;
  std::map<std::pair<int, int>, LeaderboardData> boards;  // by (position, cycle)
  std::map<std::string, UserProfile> profiles;
  std::map<std::string, std::string> cloud;
  std::vector<BoardRequest> boardRequests;
  std::vector<std::vector<std::string>> userRequests;
  std::vector<std::pair<std::string, int64_t>> reports;
  int cloudSaves = 0;
  int loginCalls = 0;

  // Builds the key for `boards`; plain ints give the pair the ordering std::map needs.
  static std::pair<int, int> Key(LeaderboardPosition p, LeaderboardUpdateCycle c) { return {static_cast<int>(p), static_cast<int>(c)}; }

  std::string ScoreLeaderboardId() const override { return "score"; }
  bool Authenticated() const override { return signedIn; }
  void Initialize() override {}
  void Login(LoginCallback callback) override {
    ++loginCalls;
    // Set before the callback, which therefore sees the new state. A failed login also clears an
    // earlier sign-in.
    signedIn = loginSucceeds;
    callback(loginSucceeds, loginSucceeds ? "ok" : "no account");
  }
  void Logout() override { signedIn = false; }
  void LoadLeaderboard(const std::string&, int32_t rowCount, LeaderboardPosition position, LeaderboardUpdateCycle cycle,
                       LeaderboardCallback callback) override {
    // Recorded before the failure check, so failed requests are counted too.
    boardRequests.push_back({rowCount, position, cycle});
    if (leaderboardsFail) return callback(false, LeaderboardData{});
    // A board the test never filled is inserted here with default data and reported as a success.
    // The row count is only recorded; it does not shorten the data.
    callback(true, boards[Key(position, cycle)]);
  }
  void ReportLeaderboard(const std::string& id, int64_t score, ReportCallback callback) override {
    reports.emplace_back(id, score);
    // The callback may be empty here, as in SaveCloud and DeleteCloud; the login and load calls
    // invoke theirs unchecked.
    if (callback) callback(true);
  }
  void LoadUsers(const std::vector<std::string>& ids, UsersCallback callback) override {
    userRequests.push_back(ids);
    std::vector<UserProfile> out;
    // Keeps the order and repeats of the request and leaves out unknown ids: asking for a, x, a
    // with only a known gives two profiles.
    for (const auto& id : ids)
      if (auto it = profiles.find(id); it != profiles.end()) out.push_back(it->second);
    // Points to a local vector, so the callback must copy whatever it wants to keep.
    callback(&out);
  }
  void ShowAllLeaderboardUI() override {}
  void ShowDailyLeaderboardUI() override {}
  void ShowAllTimeLeaderboardUI() override {}
  void SaveCloud(const std::string& key, const std::string& value, CloudSavedCallback done) override {
    ++cloudSaves;
    cloud[key] = value;
    if (done) done(true);
  }
  void LoadCloud(const std::string& key, CloudLoadedCallback done) override {
    if (cloudLoadFails) return done(false, {});
    auto it = cloud.find(key);
    // A missing key is a success with an empty string, the same answer as for a stored empty
    // value; only `cloudLoadFails` gives false.
    done(true, it == cloud.end() ? std::string() : it->second);
  }
  void DeleteCloud(const std::string& key, CloudSavedCallback done) override {
    // Erasing a missing key does nothing, and the call still reports success.
    cloud.erase(key);
    if (done) done(true);
  }
};

}  // namespace zumbly::testing
