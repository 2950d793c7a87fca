// Where the server keeps players, tokens, boards and cloud slots. Two stores stand behind this
// one interface: SQLite (one file, the embedded default) and Redis (shared by several server
// processes). Every call is safe from many threads at once; a failure of the store throws
// StoreError, which the server answers as an internal error without its details.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "security.h"

namespace zserver {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Player {
  std::string id, name;
};

// A board is a cycle's name and its period: "daily" and "challenge" count UTC days since
// 1970-01-01, "alltime" has the one period 0.
struct BoardKey {
  std::string cycle;
  int64_t period = 0;
};

struct BoardRow {
  int64_t rank = 0;
  std::string playerId;
  int64_t score = 0;
  std::string name;  // the player's name as the board was read
};

struct BoardPage {
  std::vector<BoardRow> rows;
  int64_t playerCount = 0;
};

struct Slot {
  int64_t version = 0;
  std::string data;
  bool operator==(const Slot&) const = default;
};

class Store {
 public:
  virtual ~Store() = default;

  // The player of this device key's hash, made (with `newId` and `newName`) when it is new; the
  // token's hash is added to the player's tokens either way.
  virtual Player SignIn(const std::string& deviceHash, const std::string& newId, const std::string& newName,
                        const std::string& tokenHash) = 0;
  virtual std::optional<std::string> PlayerOfToken(const std::string& tokenHash) = 0;
  virtual bool SetName(const std::string& playerId, const std::string& name) = 0;
  // The players among `ids` that exist, in the order asked.
  virtual std::vector<Player> Players(const std::vector<std::string>& ids) = 0;

  // Keeps the player's best of each board: a score goes on a board only when it beats the
  // player's entry there. Every board is written or none is, before this returns.
  virtual void AddScore(const std::vector<BoardKey>& boards, const std::string& playerId, int64_t score, int64_t atMs) = 0;
  // Best first; equal scores in the order they were reached, then by player id. Equal scores
  // share a rank, one more than the number of better scores. Rows carry the players' names, read
  // with the board in one go.
  virtual BoardPage Top(const BoardKey& board, int n) = 0;
  // `n` rows around the player's entry, centred where the board allows; none when the player has
  // no entry.
  virtual BoardPage Around(const BoardKey& board, const std::string& playerId, int n) = 0;

  virtual std::optional<Slot> GetSlot(const std::string& playerId, const std::string& key) = 0;
  // Stores `data` as version expected + 1 when the stored version (0 for none) is `expected`.
  // Returns the version now stored: expected + 1 on success, the unchanged one on a conflict.
  virtual int64_t PutSlot(const std::string& playerId, const std::string& key, int64_t expected, const std::string& data,
                          bool* stored) = 0;
  virtual void DeleteSlot(const std::string& playerId, const std::string& key) = 0;

  // A value stored once under `name`: the first caller's `candidate` wins, every later caller
  // (of any server process on the same store) gets that one.
  virtual std::string StoredOnce(const std::string& name, const std::string& candidate) = 0;

  // The token buckets of one limit (`name`: which one, so limits never share a bucket). The
  // default keeps them in this process, which is right for a store only one process opens; a
  // store that several server processes share keeps them where every process counts alike.
  virtual std::unique_ptr<RateLimiter> Limiter(const std::string& name, double rate, double burst) {
    (void)name;
    return std::make_unique<LocalRateLimiter>(rate, burst);
  }
};

std::unique_ptr<Store> OpenSqliteStore(const std::string& file);
// "redis://HOST:PORT"
std::unique_ptr<Store> OpenRedisStore(const std::string& url);

// The window rule both stores share: of `others` rows around the player, the later half (rounded
// up) goes after, the rest before; at an end of the board the window slides to stay full.
inline void CentreWindow(size_t others, size_t haveBefore, size_t haveAfter, size_t* nBefore, size_t* nAfter) {
  size_t a = std::min(haveAfter, others - others / 2);
  size_t b = std::min(haveBefore, others - a);
  *nAfter = std::min(haveAfter, others - b);
  *nBefore = b;
}

}  // namespace zserver
