// Replays run in worker processes, never in the server's own: the game's engine keeps
// process-wide state (the random generator, the input, the piece registries, the singletons of
// one board), so one process plays one board at a time, and a replay that crashes takes only
// its worker with it. The pool keeps a fixed number of workers (the server itself, started
// again with --verify-worker) and a bounded queue in front of them: past it, a submission is
// turned away at once rather than holding a request thread that reads need.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zserver {

struct Verdict {
  enum class Kind { Played, Refused, Busy, Failed };
  Kind kind = Kind::Failed;
  int score = 0;
  unsigned long long seed = 0;
  // Played: whether the game faced exactly the pieces its seed gives (it starts from the seed's
  // own random state with no stored board); if not, `notFromSeed` says why.
  bool fromSeed = false;
  std::string notFromSeed;
  std::string error;  // for Refused and Failed: one line a player may read
};

class VerifyPool {
 public:
  // `self`: the server's executable; `workers` processes; at most `queue` submissions waiting
  // for one; a replay that runs past `timeoutSeconds` has its worker killed.
  VerifyPool(std::string self, int workers, int queue, int timeoutSeconds);
  ~VerifyPool();
  Verdict Verify(const std::string& record);

 private:
  struct Worker {
    pid_t pid = -1;
    int to = -1, from = -1;
    std::string pending;  // bytes read past the last answer
  };
  bool Start(Worker& w);
  void Stop(Worker& w);
  Verdict Ask(Worker& w, const std::string& record);

  std::string self_;
  int queue_, timeout_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<Worker> workers_;
  std::vector<size_t> idle_;
  int waiting_ = 0;
};

// The worker's side: reads records from stdin, one "<length>\n<bytes>" at a time, plays each and
// answers one JSON line per record on what was stdout (which is pointed at stderr meanwhile, so
// nothing the game prints can break the answers). Returns when stdin closes.
int RunVerifyWorker();

}  // namespace zserver
