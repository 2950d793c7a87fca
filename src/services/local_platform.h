// The game services of this machine: sign-in of a local player, the score boards and cloud
// slots, kept in "services.db" beside the stored preferences. It is the embedded default, and
// what a desktop player without an account uses. Several local players of one machine share
// the boards of one file; each has a stable generated id and a name of their own.
//
// Boards keep each player's best score per period: the current UTC day, the week (from Monday,
// UTC) and all time; every report is kept as well, with its UTC time. Equal scores share a rank
// (1, 2, 2, 4) and are listed in the order they were reached. Ranks come from per-period counts
// kept in six levels of 64 slots, so finding a player's place reads at most a few hundred rows
// however long the board is.
//
// Answers come back at once, inside the call, on the caller's thread. Every statement binds its
// values; nothing from outside is ever part of an SQL text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/i_platform.h"

struct sqlite3;

namespace zumbly {

class LocalPlatform : public Hollin::IPlatform {
 public:
  static constexpr const char* kFileName = "services.db";
  static constexpr int kSchemaVersion = 1;
  static constexpr const char* kScoreLeaderboardId = "score";

  struct Options {
    std::filesystem::path file;  // empty: an in-memory store that ends with the process
    std::string player;          // sign in as this local player (made on first use); empty: the default one
    // UTC now in milliseconds since 1970; the system clock when empty.
    std::function<int64_t()> nowMs;
  };

  // Opens or creates the file. A file that is not a readable services store of this version (a
  // corrupt file, someone else's database, a newer schema) is moved to "<name>.corrupt-<n>" with
  // a warning and a fresh one is made. If no file can be used at all, the store lives in memory
  // (logged as an error). Never null.
  static std::unique_ptr<LocalPlatform> Open(Options options);
  ~LocalPlatform() override;
  LocalPlatform(const LocalPlatform&) = delete;
  LocalPlatform& operator=(const LocalPlatform&) = delete;

  // IPlatform
  std::string ScoreLeaderboardId() const override { return kScoreLeaderboardId; }
  bool Authenticated() const override { return !playerId_.empty(); }
  void Initialize() override {}
  void Login(LoginCallback callback) override;
  void Logout() override { playerId_.clear(); }
  void LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position, LeaderboardUpdateCycle cycle,
                       LeaderboardCallback callback) override;
  void ReportLeaderboard(const std::string& id, int64_t score, ReportCallback callback) override;
  // The player's last named game is kept beside the boards and stored with its score in one
  // commit: the same game reported again adds nothing.
  void ReportGameScore(const std::string& id, int64_t score, const std::string& game, ReportCallback callback) override;
  void LoadUsers(const std::vector<std::string>& userIDs, UsersCallback callback) override;
  // The local "native leaderboard screen" is the game's own ranking popup: these ask `showBoards`.
  void ShowAllLeaderboardUI() override;
  void ShowDailyLeaderboardUI() override;
  void ShowAllTimeLeaderboardUI() override;
  void SaveCloud(const std::string& key, const std::string& value, CloudSavedCallback onCloudSaved) override;
  void LoadCloud(const std::string& key, CloudLoadedCallback onCloudLoaded) override;
  void DeleteCloud(const std::string& key, CloudSavedCallback onCloudDeleted) override;

  // Set by the content to open the ranking popup; may stay empty.
  std::function<void()> showBoards;
  // The name the player chose in the settings, asked at every sign-in of the default player:
  // when it is set, the player is renamed to it (cleaned as SetPlayerName does). Not asked for a
  // player named with Options::player, who is someone else. May stay empty.
  std::function<std::string()> chosenName;

  // The signed-in player's id and name; empty before Login.
  const std::string& PlayerId() const { return playerId_; }
  std::string PlayerName() const override;
  // Renames the signed-in player (the settings). The name is trimmed, stripped of control
  // characters and cut to 24 characters; false (and nothing changed) when it ends up empty,
  // another local player has it, or no one is signed in.
  bool SetPlayerName(const std::string& name);
  // The same, answered at once through `callback` with the name the player has afterwards.
  void SetPlayerName(const std::string& name, PlayerNameCallback callback) override;

  // The board as the services answer it, for tools that read it without signing in: the top
  // `rows` when `aroundPlayer` is empty, else the window of `rows` centred on that player.
  std::optional<LeaderboardData> Board(LeaderboardUpdateCycle cycle, int32_t rows, const std::string& aroundPlayer = {});

  // The profiles of the ids that are local players, in the order asked; unknown ids are left out.
  std::vector<UserProfile> Profiles(const std::vector<std::string>& userIDs);

  // Fills boards in bulk (tests and benchmarks): each row as if that player had reported it at
  // that time; players are made with the name "player <id>" when new. One transaction; the rank
  // counts are rebuilt once at the end.
  struct ImportedScore {
    std::string playerId;
    int64_t score = 0;
    int64_t atMs = 0;
  };
  void Import(const std::vector<ImportedScore>& scores);

  const std::filesystem::path& file() const { return file_; }

  // Makes a name fit to show: trimmed, no control characters, at most 24 characters.
  static std::string CleanName(const std::string& name);

  struct Db;  // the connection and its prepared statements; private to the .cpp

 private:
  LocalPlatform(std::unique_ptr<Db> db, std::filesystem::path file, Options o);
  int64_t NowMs() const;
  std::string ResolvePlayer(const std::string& wanted, std::string& why);
  bool AddScore(const std::string& board, const std::string& player, int64_t score, int64_t atMs);
  void RebuildTallies();

  std::unique_ptr<Db> db_;
  std::filesystem::path file_;
  Options options_;
  std::string playerId_;
};

}  // namespace zumbly
