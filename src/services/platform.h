// The one door from the game to the game services: sign-in, the score leaderboard with its four
// snapshots (daily and all-time, top ten and centred on the player) refreshed every three
// minutes, the names of the players seen in them, the native leaderboard screen and the cloud
// slots of the player record. One per run, kept across scene loads.
//
// The facade runs on the main thread and expects every backend answer there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/variable.h"
#include "engine/callback.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "services/i_platform.h"
#include "services/leaderboard.h"

namespace zumbly {

class CloudData;

class Platform : public engine::Component {
 public:
  static constexpr double kRefreshSeconds = 180.0;

  // The live facade; null before the first one is created and after it is destroyed.
  static Platform* Instance() { return instance_; }

  // What the content sets before the facade first becomes active. The variables, snapshots and
  // record are owned by the content and must outlive the facade; any may be null.
  VariableString* allTimeRefreshTimeText = nullptr;
  VariableString* dailyRefreshTimeText = nullptr;
  LeaderboardInfo* dailyLeaderboard = nullptr;
  LeaderboardInfo* allTimeLeaderboard = nullptr;
  LeaderboardInfo* myDailyLeaderboard = nullptr;
  LeaderboardInfo* myAllTimeLeaderboard = nullptr;
  CloudData* cloudData = nullptr;
  // Makes the backend for this system when the facade first becomes active; empty or returning
  // null leaves the facade without one ("Current Platform is not set.").
  std::function<std::unique_ptr<Hollin::IPlatform>()> createBackend;
  // The stored settings are loaded when the facade first becomes active, before sign-in; a
  // content that has loaded them already (before building its board) clears this.
  bool loadSettings = true;

  std::string ScoreLeaderboardId() const { return backend_ ? backend_->ScoreLeaderboardId() : std::string(); }
  bool Authenticated() const { return backend_ && backend_->Authenticated(); }
  const std::map<std::string, UserProfile>& UserProfiles() const { return userProfiles_; }
  engine::Event<>& OnUserLoaded() { return onUserLoaded_; }
  engine::Event<>& OnLeaderboardUpdate() { return onLeaderboardUpdate_; }
  engine::Event<>& OnFirstLoadCompleted() { return onFirstLoadCompleted_; }
  bool IsLeaderboardShow() const { return isLeaderboardShow_; }
  // The backend in use, owned by the facade; null without one. Valid until the facade goes.
  Hollin::IPlatform* Backend() const { return backend_.get(); }

  // Straight to the backend. Without one, callbacks answer at once with a failure.
  void Initialize();
  void Login(Hollin::IPlatform::LoginCallback callback);
  void Logout();
  void LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position, LeaderboardUpdateCycle cycle,
                       Hollin::IPlatform::LeaderboardCallback callback);
  void ReportLeaderboard(const std::string& id, int64_t score, Hollin::IPlatform::ReportCallback callback);
  void ReportGameScore(const std::string& id, int64_t score, const std::string& game, Hollin::IPlatform::ReportCallback callback);
  void LoadUsers(const std::vector<std::string>& userIDs, Hollin::IPlatform::UsersCallback callback);
  void ShowAllLeaderboardUI();  // marks the native screen as up first
  void ShowDailyLeaderboardUI();
  void ShowAllTimeLeaderboardUI();
  void SaveCloud(const std::string& key, const std::string& value, Hollin::IPlatform::CloudSavedCallback onCloudSaved);
  void LoadCloud(const std::string& key, Hollin::IPlatform::CloudLoadedCallback onCloudLoaded);
  void DeleteCloud(const std::string& key, Hollin::IPlatform::CloudSavedCallback onCloudDeleted);
  // The signed-in player's name as the backend holds it; empty without one.
  std::string PlayerName() const { return backend_ ? backend_->PlayerName() : std::string(); }
  // Renames the player at the backend. On success the player's loaded profile takes the new name
  // at once and `onUserLoaded` is raised, so the rankings show it without waiting for a refresh.
  void SetPlayerName(const std::string& name, Hollin::IPlatform::PlayerNameCallback callback);

  // Two requests each (top ten, and three rows round the player); nothing at all within 180 s
  // of the cycle's last refresh. `callback` (may be empty) runs after each answer.
  void UpdateDailyLeaderboard(std::function<void()> callback = {});
  void UpdateAllTimeLeaderboard(std::function<void()> callback = {});
  void ForcedUpdateDailyLeaderboard(std::function<void()> callback = {});
  void ForcedUpdateAllTimeLeaderboard(std::function<void()> callback = {});

  // A leaderboard screen drawn by the game itself (no trip to the background) says it closed:
  // the flag clears as if the app had come back.
  void NotifyLeaderboardScreenClosed();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  struct Cycle {
    LeaderboardUpdateCycle cycle;
    const char* word;
    double* refreshTime;
    LeaderboardInfo* top;
    LeaderboardInfo* mine;
    VariableString* text;
  };
  Cycle DailyCycle() { return {LeaderboardUpdateCycle::Daily, "Daily", &dailyRefreshTime_, dailyLeaderboard, myDailyLeaderboard, dailyRefreshTimeText}; }
  Cycle AllTimeCycle() {
    return {LeaderboardUpdateCycle::AllTime, "All Time", &allTimeRefreshTime_, allTimeLeaderboard, myAllTimeLeaderboard, allTimeRefreshTimeText};
  }
  void UpdateLeaderboard(const Cycle& c, bool forced, std::function<void()> callback);
  void OnLogin(bool success, const std::string& reason);
  void AddUserId(const std::string& userId);
  void ProcessLoadUsers();
  void TickRefresh(const Cycle& c, void (Platform::*update)(std::function<void()>));
  engine::Routine LeaderboardWatcher();
  static double Now();

  static Platform* instance_;
  std::unique_ptr<Hollin::IPlatform> backend_;
  double allTimeRefreshTime_ = 0;
  double dailyRefreshTime_ = 0;
  std::set<std::string> userIds_;
  std::map<std::string, UserProfile> userProfiles_;
  bool loadUsersFlag_ = false;
  engine::Event<> onUserLoaded_;
  engine::Event<> onLeaderboardUpdate_;
  engine::Event<> onFirstLoadCompleted_;
  bool isLeaderboardShow_ = false;
  bool leaderboardHideTrigger_ = false;
};

}  // namespace zumbly
