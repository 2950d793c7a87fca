// The game services of a Zumbly game server (`zumbly --server URL`), in front of this machine's
// own services.
//
// Sign-in is anonymous: a device key (random, made once, kept in the data folder readable by
// the owner only, never logged) gets a player id and a bearer token, which lives in memory only.
// The boards, the profiles and the cloud slots come from the server while it answers; whenever
// it does not (offline, refused, a server error) the local services answer instead, so the game
// goes on as it would without a server. Every report also goes to the local services.
//
// A finished game reaches the server as its score and its replay record, which the server plays
// again before it believes the score. Games wait in a queue in the data folder until the server
// has taken them: sent at once, again every half minute while the game runs, and at the next
// start. A game the server refuses (its replay does not give the score) is logged and dropped.
//
// Requests run on a thread of their own; answers come back on the main thread through Poll(),
// which the facade calls every frame. Nothing here waits on the network on the main thread,
// but going away: the destructor gives the last reports a few seconds to get out.
//
// The player record's slot is versioned on the server: a save that another device overtook is
// answered 409, and the two copies are merged (best score and counts the larger, flags kept
// when either has them) and saved again. A load merges the local copy in the same way, so a
// game played offline is not undone by an older cloud copy.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "services/i_platform.h"
#include "services/local_platform.h"

namespace zumbly {

// Where the server is: "http://127.0.0.1:8080" or "https://scores.example.org". Plain http only
// to this machine (127.0.0.1, localhost, ::1): elsewhere the token would cross the network in
// the clear. False, with one line in `why`, for anything else.
struct ServerAddress {
  std::string schemeHostPort;  // what the HTTP client is given
  std::string host;
};
bool ParseServerUrl(const std::string& url, ServerAddress* out, std::string* why);

// The device key in `dir` (made when absent, with owner-only permissions; a key file others may
// read is narrowed with a warning; an unreadable one is moved aside and replaced). Empty `dir`:
// a key for this run only. Empty result, with `why`, when no key can be kept.
std::string LoadOrCreateDeviceKey(const std::filesystem::path& dir, std::string* why);

// The games still to be sent, one file in the data folder. Each change rewrites the file whole
// through a temporary one and a rename, so a kill at any moment leaves the old queue or the new
// one, never a mix. An unreadable file is moved aside with a warning and the queue starts empty.
// Safe to use from several threads.
class ScoreQueue {
 public:
  static constexpr const char* kFileName = "score_queue.json";
  struct Entry {
    uint64_t id = 0;
    int64_t score = 0;
    std::string cycle;   // "alltime" or "challenge"
    std::string replay;  // the replay record's text
  };
  // Empty `file`: the queue lives in memory.
  explicit ScoreQueue(std::filesystem::path file);
  // False when the file could not be written (logged by the caller); the entry is queued in
  // memory all the same.
  bool Add(int64_t score, const std::string& cycle, const std::string& replay, std::string* why = nullptr);
  bool Remove(uint64_t id, std::string* why = nullptr);
  std::vector<Entry> Entries() const;
  size_t Size() const;
  // What loading the file said, for the log: empty when it read cleanly.
  const std::string& LoadWarning() const { return loadWarning_; }

 private:
  bool WriteLocked(std::string* why);
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  std::string loadWarning_;
};

// The player record's merge after a version conflict or a load: each count the larger, each
// flag set when either copy has it, the device id of `theirs` unless it has none. An unreadable
// copy gives way to the other.
std::string MergePlayerRecords(const std::string& mine, const std::string& theirs);

class NetworkPlatform : public Hollin::IPlatform {
 public:
  struct Options {
    std::string url;                   // checked with ParseServerUrl
    std::filesystem::path dataDir;     // the device key and the queue; empty: this run only
    std::unique_ptr<LocalPlatform> local;  // the services that answer when the server does not; required
    double retrySeconds = 30.0;        // how often unsent games are tried again
    double exitGraceSeconds = 5.0;     // how long going away may wait for the last reports
    bool announceScores = false;       // each game the server takes is also said on stderr (headless)
  };
  // Null, with one line in `why`, when the URL is not one to use.
  static std::unique_ptr<NetworkPlatform> Create(Options options, std::string* why);
  ~NetworkPlatform() override;
  NetworkPlatform(const NetworkPlatform&) = delete;
  NetworkPlatform& operator=(const NetworkPlatform&) = delete;

  // IPlatform
  std::string ScoreLeaderboardId() const override { return local_->ScoreLeaderboardId(); }
  bool Authenticated() const override { return online_ || local_->Authenticated(); }
  void Initialize() override {}
  void Login(LoginCallback callback) override;
  void Logout() override;
  void LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position, LeaderboardUpdateCycle cycle,
                       LeaderboardCallback callback) override;
  // The local board only: the server takes a score with its replay (SubmitGame).
  void ReportLeaderboard(const std::string& id, int64_t score, ReportCallback callback) override;
  void ReportGameScore(const std::string& id, int64_t score, const std::string& game, ReportCallback callback) override;
  void LoadUsers(const std::vector<std::string>& userIDs, UsersCallback callback) override;
  void ShowAllLeaderboardUI() override { local_->ShowAllLeaderboardUI(); }
  void ShowDailyLeaderboardUI() override { local_->ShowDailyLeaderboardUI(); }
  void ShowAllTimeLeaderboardUI() override { local_->ShowAllTimeLeaderboardUI(); }
  void SaveCloud(const std::string& key, const std::string& value, CloudSavedCallback onCloudSaved) override;
  void LoadCloud(const std::string& key, CloudLoadedCallback onCloudLoaded) override;
  void DeleteCloud(const std::string& key, CloudSavedCallback onCloudDeleted) override;
  void Poll() override;
  // The server's name for the player while signed in there, else this machine's.
  std::string PlayerName() const override;
  // Renames the player here and on the server (PUT /v1/me/name); the answer is the server's
  // when it is online.
  void SetPlayerName(const std::string& name, PlayerNameCallback callback) override;

  // A finished game for the server's `cycle` ("alltime", which also counts for the day, or
  // "challenge"): queued durably first, then sent.
  void SubmitGame(int64_t score, const std::string& cycle, const std::string& replay);

  LocalPlatform& Local() { return *local_; }
  bool Online() const { return online_; }
  // The server's id of this player; empty before a sign-in succeeds. Main thread.
  const std::string& ServerPlayerId() const { return serverPlayerId_; }
  size_t QueuedGames() const { return queue_.Size(); }

  class Client;  // one HTTP connection; private to the .cpp

 private:
  NetworkPlatform(Options o, ServerAddress address);
  using Job = std::function<void(Client&)>;
  void Post(Job job);
  // Runs `answer` on the main thread at the next Poll.
  void Answer(std::function<void()> answer);
  void Say(int level, std::string message);  // a log line, written on the main thread
  void WriteLine(int level, const std::string& line) const;
  void Work();
  bool SignIn(Client& c, std::string* why);  // worker thread
  void FlushQueue(Client& c);                // worker thread
  bool PutSlot(Client& c, const std::string& key, std::string data, std::string* why);  // worker thread

  Options options_;
  ServerAddress address_;
  std::unique_ptr<LocalPlatform> local_;
  ScoreQueue queue_;
  std::string deviceKey_;            // worker thread after Create
  std::string token_;                // worker thread only; never logged
  std::string workerPlayerId_;       // worker thread only
  std::string workerPlayerName_;     // worker thread only: the name the sign-in gave
  std::map<std::string, int64_t> slotVersions_;  // worker thread only
  std::string serverPlayerId_;       // main thread
  std::string serverName_;           // main thread
  std::atomic<bool> online_{false};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<std::function<void()>> answers_;
  std::vector<std::pair<int, std::string>> pendingLines_;  // the log is the main thread's
  bool stopping_ = false;
  bool flushWanted_ = false;
  std::thread worker_;
};

// Today's daily challenge from the server at `url`: its UTC day and seed. Waits for the answer
// (a few seconds at most): for the command line, before any game starts.
struct DailyChallenge {
  std::string day;
  uint64_t seed = 0;
};
// `answered` (when given) says whether the server answered at all, for the player's line.
bool FetchDailyChallenge(const std::string& url, DailyChallenge* out, std::string* why, bool* answered = nullptr);
// What the player is told when the day's challenge did not load: one line in their terms (the
// raw reason belongs in the log). `answered`: the server answered, but with no challenge.
inline std::string DailyChallengeOfflineLine(bool answered) {
  return answered ? "the game server has no daily challenge to give right now; this is a normal game instead"
                  : "the daily challenge needs the game server, which cannot be reached right now; this is a normal "
                    "game instead";
}

// `zumbly --leaderboard daily|alltime|challenge --server URL`: the server's top 100 of that
// cycle as JSON lines, one per row in rank order, as the local board prints:
// {"rank":1,"player":"ann","score":387}. False, with one line in `why`, when it cannot be read.
bool PrintServerLeaderboard(const std::string& url, const std::string& cycle, std::ostream& out, std::string* why);

}  // namespace zumbly
