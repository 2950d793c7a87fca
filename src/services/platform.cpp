/*
 * Puts one game-service backend behind a single component and drives it from the frame hook. Start
 * makes the backend and signs in, and the sign-in answer goes through OnLogin. Leaderboard answers
 * fill the snapshots and drop the user ids they mention into userIds_; loadUsersFlag_ then makes
 * ProcessLoadUsers ask for the profiles, which land in userProfiles_ and raise onUserLoaded_. The
 * same Update runs the two refresh countdowns. A coroutine begun in Start lowers the flag that
 * marks the native leaderboard screen as up.
 */
#include "services/platform.h"

#include <fmt/format.h>

#include "data/cloud_data.h"
#include "data/setting_manager.h"
#include "engine/log.h"
#include "engine/time.h"

namespace zumbly {

using engine::Log;

Platform* Platform::instance_ = nullptr;

double Platform::Now() { return engine::Time::realtimeSinceStartup(); }

void Platform::Awake() { engine::ClaimSingleInstance(this, instance_); }

void Platform::OnDestroy() { engine::ReleaseSingleInstance(this, instance_); }

void Platform::Start() {
  if (instance_ != this) return;  // a second copy, on its way out
  StartCoroutine(LeaderboardWatcher());
  if (createBackend) backend_ = createBackend();
  if (loadSettings)
    if (SettingManager* s = SettingManager::Instance()) s->Load();
  // The record's local copy is in before the cloud's answer, which it seeds when that is empty.
  if (cloudData) cloudData->LoadLocal();
  if (!backend_) {
    Log::Error("Current Platform is not set.");
    return;
  }
  backend_->Initialize();
  backend_->Login([this](bool success, const std::string& reason) { OnLogin(success, reason); });
}

// onFirstLoadCompleted_ is raised after a failed sign-in too, and it does not wait for the
// leaderboard or cloud answers.
void Platform::OnLogin(bool success, const std::string& reason) {
  Log::Info("Login Process : {0}, reason : {1}", success ? "True" : "False", reason);
  if (success) {
    UpdateDailyLeaderboard();
    UpdateAllTimeLeaderboard();
    if (cloudData) cloudData->Load();
  }
  onFirstLoadCompleted_.Invoke();
}

// ------------------------------------------------------------------ pass-throughs

void Platform::Initialize() {
  if (backend_) backend_->Initialize();
}
// Without a backend the callback runs inside this call, before it returns. The other pass-throughs
// that take a callback do the same.
void Platform::Login(Hollin::IPlatform::LoginCallback callback) {
  if (backend_) backend_->Login(std::move(callback));
  else if (callback) callback(false, "Current Platform is not set.");
}
void Platform::Logout() {
  if (backend_) backend_->Logout();
}
void Platform::LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position, LeaderboardUpdateCycle cycle,
                               Hollin::IPlatform::LeaderboardCallback callback) {
  if (backend_) backend_->LoadLeaderboard(id, rowCount, position, cycle, std::move(callback));
  else if (callback) callback(false, LeaderboardData{});
}
void Platform::ReportLeaderboard(const std::string& id, int64_t score, Hollin::IPlatform::ReportCallback callback) {
  if (backend_) backend_->ReportLeaderboard(id, score, std::move(callback));
  else if (callback) callback(false);
}
void Platform::ReportGameScore(const std::string& id, int64_t score, const std::string& game,
                               Hollin::IPlatform::ReportCallback callback) {
  if (backend_) backend_->ReportGameScore(id, score, game, std::move(callback));
  else if (callback) callback(false);
}
void Platform::LoadUsers(const std::vector<std::string>& userIDs, Hollin::IPlatform::UsersCallback callback) {
  if (backend_) backend_->LoadUsers(userIDs, std::move(callback));
  else if (callback) callback(nullptr);
}
void Platform::ShowAllLeaderboardUI() {
  isLeaderboardShow_ = true;
  if (backend_) backend_->ShowAllLeaderboardUI();
}
void Platform::ShowDailyLeaderboardUI() {
  if (backend_) backend_->ShowDailyLeaderboardUI();
}
void Platform::ShowAllTimeLeaderboardUI() {
  if (backend_) backend_->ShowAllTimeLeaderboardUI();
}
void Platform::SaveCloud(const std::string& key, const std::string& value, Hollin::IPlatform::CloudSavedCallback onCloudSaved) {
  if (backend_) backend_->SaveCloud(key, value, std::move(onCloudSaved));
  else if (onCloudSaved) onCloudSaved(false);
}
void Platform::LoadCloud(const std::string& key, Hollin::IPlatform::CloudLoadedCallback onCloudLoaded) {
  if (backend_) backend_->LoadCloud(key, std::move(onCloudLoaded));
  else if (onCloudLoaded) onCloudLoaded(false, {});
}
void Platform::DeleteCloud(const std::string& key, Hollin::IPlatform::CloudSavedCallback onCloudDeleted) {
  if (backend_) backend_->DeleteCloud(key, std::move(onCloudDeleted));
  else if (onCloudDeleted) onCloudDeleted(false);
}

void Platform::SetPlayerName(const std::string& name, Hollin::IPlatform::PlayerNameCallback callback) {
  if (!backend_) {
    if (callback) callback(false, {});
    return;
  }
  // The name written to the profile is the one the backend reports back, not the one asked for.
  backend_->SetPlayerName(name, [this, callback](bool success, const std::string& now) {
    if (success) {
      // The player's own rows carry their id in the player-centred answers.
      bool changed = false;
      // Both snapshots may hold the same id; the second pass then finds the name already in place,
      // and the event is still raised once. A player whose profile has not been loaded gets no
      // entry here and waits for the LoadUsers answer.
      for (LeaderboardInfo* mine : {myDailyLeaderboard, myAllTimeLeaderboard}) {
        if (!mine || mine->UserID().empty()) continue;
        auto it = userProfiles_.find(mine->UserID());
        if (it != userProfiles_.end() && it->second.UserName != now) {
          it->second.UserName = now;
          changed = true;
        }
      }
      loadUsersFlag_ = true;  // and what the service itself now says, on the next frame
      if (changed) onUserLoaded_.Invoke();
    }
    if (callback) callback(success, now);
  });
}

// ------------------------------------------------------------------ leaderboards

void Platform::UpdateDailyLeaderboard(std::function<void()> callback) { UpdateLeaderboard(DailyCycle(), false, std::move(callback)); }
void Platform::UpdateAllTimeLeaderboard(std::function<void()> callback) {
  UpdateLeaderboard(AllTimeCycle(), false, std::move(callback));
}
void Platform::ForcedUpdateDailyLeaderboard(std::function<void()> callback) {
  UpdateLeaderboard(DailyCycle(), true, std::move(callback));
}
void Platform::ForcedUpdateAllTimeLeaderboard(std::function<void()> callback) {
  UpdateLeaderboard(AllTimeCycle(), true, std::move(callback));
}

// The time is stamped when the requests go out, not when they are answered, so a failed answer
// also uses up the 180 s. With a stamp at 200 s, an unforced call at 379 s returns without running
// callback, and one at 380 s goes through. A forced call stamps too and so restarts the countdown.
void Platform::UpdateLeaderboard(const Cycle& c, bool forced, std::function<void()> callback) {
  double now = Now();
  if (!forced && now - *c.refreshTime < kRefreshSeconds) return;
  *c.refreshTime = now;
  std::string id = ScoreLeaderboardId();
  // Builds one answer handler for each target snapshot. The word and callback are copied, since c
  // refers to a temporary that is gone once an answer arrives in a later frame.
  auto answer = [this, word = c.word, callback](LeaderboardInfo* into) {
    return [this, word, callback, into](bool success, const LeaderboardData& data) {
      if (success) {
        if (into) into->SetData(data);
        AddUserId(data.UserID);
        for (const LeaderboardElement& e : data.Scores) AddUserId(e.UserID);
        // A flag instead of a direct request lets answers that come in before the next
        // ProcessLoadUsers share one LoadUsers call.
        loadUsersFlag_ = true;
      } else {
        Log::Error("LoadLeaderboard Fail.({})", word);
      }
      // Runs after a failure as well, and so does the event, so listeners of onLeaderboardUpdate_
      // must not take it as proof of new data.
      if (callback) callback();
      onLeaderboardUpdate_.Invoke();
      Log::Info("LoadLeaderboard Callback.({})", word);
    };
  };
  LoadLeaderboard(id, 10, LeaderboardPosition::TopScores, c.cycle, answer(c.top));
  LoadLeaderboard(id, 3, LeaderboardPosition::PlayerCentered, c.cycle, answer(c.mine));
}

void Platform::AddUserId(const std::string& userId) {
  if (!userId.empty()) userIds_.insert(userId);
}

// ------------------------------------------------------------------ each frame

void Platform::Update() {
  // Polled first, so an answer delivered inside Poll has its user ids requested in the same frame.
  if (backend_) backend_->Poll();
  ProcessLoadUsers();
  TickRefresh(DailyCycle(), &Platform::UpdateDailyLeaderboard);
  TickRefresh(AllTimeCycle(), &Platform::UpdateAllTimeLeaderboard);
}

void Platform::ProcessLoadUsers() {
  if (!loadUsersFlag_) return;
  loadUsersFlag_ = false;
  // userIds_ only grows, so each request names every player seen since the facade was made, once
  // each.
  std::vector<std::string> ids(userIds_.begin(), userIds_.end());
  if (ids.empty()) return;
  Log::Info("ProcessLoadUsers() Count: {0}", ids.size());
  LoadUsers(ids, [this](const std::vector<UserProfile>* profiles) {
    if (!profiles) {
      Log::Error("userProfiles is null");
      return;
    }
    for (const UserProfile& p : *profiles) {
      if (p.Id.empty()) {
        Log::Error("Profile is null");
        continue;
      }
      userProfiles_[p.Id] = p;
    }
    Log::Info("Completed LoadUsers() Count: {0}", userProfiles_.size());
    onUserLoaded_.Invoke();
  });
}

// The update stamps refreshTime anew, so the branch is taken once per period. It needs more than
// 180 s, while UpdateLeaderboard turns away only less than 180 s, so the call is not refused.
void Platform::TickRefresh(const Cycle& c, void (Platform::*update)(std::function<void()>)) {
  double d = Now() - *c.refreshTime;
  if (d > kRefreshSeconds) {
    if (c.text) c.text->SetValue("");
    (this->*update)({});
    return;
  }
  int left = static_cast<int>(kRefreshSeconds - d);  // whole seconds left: 0.5 s reads 00:00
  if (!c.text) return;
  // Asked every frame for a text that changes once a second: written by hand, as formatting it
  // with fmt cost more than the rest of the frame's hook (the same value written again notifies
  // nobody).
  const int minutes = left / 60, seconds = left % 60;
  // With d at 54.5, left is 125 and the text is 02:05. A period of 180 s gives at most 3 minutes;
  // fmt takes over from 100 minutes or for a negative value, which the two digits written by hand
  // cannot show.
  if (left >= 0 && minutes < 100) {
    const char mmss[] = {static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10), ':',
                         static_cast<char>('0' + seconds / 10), static_cast<char>('0' + seconds % 10)};
    // The array has no closing zero, so its length must be passed.
    c.text->SetValue(std::string(mmss, sizeof mmss));
  } else {
    c.text->SetValue(fmt::format("{:02d}:{:02d}", minutes, seconds));
  }
}

// ------------------------------------------------------------------ native leaderboard screen

void Platform::OnApplicationPause(bool paused) {
  if (!paused && isLeaderboardShow_) leaderboardHideTrigger_ = true;
}

void Platform::NotifyLeaderboardScreenClosed() {
  if (isLeaderboardShow_) leaderboardHideTrigger_ = true;
}

// An interstitial asked for in the very frame the player comes back must still be held back,
// so the flag stays up one frame longer than the return.
engine::Routine Platform::LeaderboardWatcher() {
  for (;;) {
    // A trigger seen in frame 10 lowers the flag in frame 11, and the next look comes in frame 12.
    // The trigger is reset before the wait, so a return during it is still noticed.
    if (leaderboardHideTrigger_) {
      leaderboardHideTrigger_ = false;
      co_await engine::NextFrame{};
      isLeaderboardShow_ = false;
    }
    co_await engine::NextFrame{};
  }
}

}  // namespace zumbly
