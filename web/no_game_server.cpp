// The browser build's stand-in for the game server's client (src/services/network_platform.cpp),
// whose HTTP library is a native one: in the page a server cannot be reached yet, and asking
// for one says so, as a server that does not answer would. Never compiled natively.
#include "services/network_platform.h"

namespace zumbly {

namespace {
constexpr const char* kNoServer = "the browser build has no game server client; playing on this device only";
}  // namespace

bool ParseServerUrl(const std::string& url, ServerAddress*, std::string* why) {
  if (why) *why = "--server " + url + ": " + kNoServer;
  return false;
}

std::unique_ptr<NetworkPlatform> NetworkPlatform::Create(Options, std::string* why) {
  if (why) *why = kNoServer;
  return nullptr;
}

// No object of the class is ever made here; these only complete it.
NetworkPlatform::~NetworkPlatform() = default;
void NetworkPlatform::Login(LoginCallback callback) { local_->Login(std::move(callback)); }
void NetworkPlatform::Logout() { local_->Logout(); }
void NetworkPlatform::LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position,
                                      LeaderboardUpdateCycle cycle, LeaderboardCallback callback) {
  local_->LoadLeaderboard(id, rowCount, position, cycle, std::move(callback));
}
void NetworkPlatform::ReportLeaderboard(const std::string& id, int64_t score, ReportCallback callback) {
  local_->ReportLeaderboard(id, score, std::move(callback));
}
void NetworkPlatform::LoadUsers(const std::vector<std::string>& userIDs, UsersCallback callback) {
  local_->LoadUsers(userIDs, std::move(callback));
}
void NetworkPlatform::SaveCloud(const std::string& key, const std::string& value, CloudSavedCallback onCloudSaved) {
  local_->SaveCloud(key, value, std::move(onCloudSaved));
}
void NetworkPlatform::LoadCloud(const std::string& key, CloudLoadedCallback onCloudLoaded) {
  local_->LoadCloud(key, std::move(onCloudLoaded));
}
void NetworkPlatform::DeleteCloud(const std::string& key, CloudSavedCallback onCloudDeleted) {
  local_->DeleteCloud(key, std::move(onCloudDeleted));
}
void NetworkPlatform::Poll() { local_->Poll(); }
std::string NetworkPlatform::PlayerName() const { return local_->PlayerName(); }
void NetworkPlatform::SetPlayerName(const std::string& name, PlayerNameCallback callback) {
  local_->SetPlayerName(name, std::move(callback));
}
void NetworkPlatform::SubmitGame(int64_t, const std::string&, const std::string&) {}

bool FetchDailyChallenge(const std::string&, DailyChallenge*, std::string* why, bool* answered) {
  if (why) *why = kNoServer;
  if (answered) *answered = false;
  return false;
}

bool PrintServerLeaderboard(const std::string&, const std::string&, std::ostream&, std::string* why) {
  if (why) *why = kNoServer;
  return false;
}

}  // namespace zumbly
