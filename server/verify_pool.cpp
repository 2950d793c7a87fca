/*
 * Both ends of a pipe protocol: the pool sends a replay to a child process and turns the answer
 * into a Verdict, and RunVerifyWorker is the loop that child runs. Verify takes a worker's index
 * out of `idle_`, lets Ask send the record and wait for one JSON line, then puts the index back.
 * In Verify the mutex guards `idle_` and `waiting_` but is not held during the replay; a Worker
 * belongs to the thread that holds its index. A worker that fails in Ask is stopped and started
 * again in the same slot.
 */
#include "verify_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "content/replay_verify.h"
#include "engine/log.h"

namespace zserver {

namespace {

using Clock = std::chrono::steady_clock;

// A pipe may take part of the bytes, so each turn resumes at `done`. After false an unknown part
// may have been sent and the stream is out of step: Ask then replaces the worker, and the worker's
// side exits.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A record the server would not replay to its end in reasonable time: longer than two hours of
// play, counting every game of its run.
constexpr int64_t kMaxFrames = 60 * 60 * 60 * 2;

}  // namespace

VerifyPool::VerifyPool(std::string self, int workers, int queue, int timeoutSeconds)
    : self_(std::move(self)), queue_(queue), timeout_(timeoutSeconds) {
  // Zero or negative `workers` still gives one. The vector keeps this size, so the Worker
  // references used without the lock stay valid.
  workers_.resize(static_cast<size_t>(std::max(1, workers)));
  for (size_t i = 0; i < workers_.size(); ++i) {
    // A failed start leaves pid at -1, and Verify tries again when the slot is next used.
    Start(workers_[i]);
    idle_.push_back(i);
  }
}

VerifyPool::~VerifyPool() {
  for (Worker& w : workers_) Stop(w);
}

// True means that the fork succeeded, not that the program ran: a child that cannot exec exits
// with 127, and Ask notices its closed pipe. On failure `w` is left as it was.
bool VerifyPool::Start(Worker& w) {
  int in[2], out[2];
  // Close-on-exec keeps these ends out of other children. The copies dup2 makes on 0 and 1 do not
  // inherit the flag, so they survive the exec.
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child: its pipes on stdin and stdout, nothing else of the server's (not its listening
    // socket, which would keep the port taken after the server went), and gone with the server.
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close_range(3, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::execl(self_.c_str(), self_.c_str(), "--verify-worker", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  w.pid = pid;
  w.to = in[1];
  w.from = out[0];
  // Bytes left from an earlier process would be read as this one's first answer.
  w.pending.clear();
  return true;
}

void VerifyPool::Stop(Worker& w) {
  if (w.to >= 0) ::close(w.to);
  if (w.from >= 0) ::close(w.from);
  if (w.pid > 0) {
    ::kill(w.pid, SIGKILL);
    ::waitpid(w.pid, nullptr, 0);
  }
  // Back to pid -1 and descriptors -1, so a second Stop does nothing and Verify sees an empty
  // slot.
  w = Worker{};
}

Verdict VerifyPool::Verify(const std::string& record) {
  size_t index;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // With a queue of 2, no idle worker and two callers waiting, a third is turned away. With a
    // queue of 0, a caller gets in just when a worker is idle.
    if (idle_.empty() && waiting_ >= queue_) return {Verdict::Kind::Busy, 0, 0, false, {}, "the server is busy replaying games"};
    ++waiting_;
    freed_.wait(lock, [this] { return !idle_.empty(); });
    --waiting_;
    index = idle_.back();
    idle_.pop_back();
  }
  Worker& w = workers_[index];
  Verdict v;
  if (w.pid <= 0 && !Start(w)) {
    v = {Verdict::Kind::Failed, 0, 0, false, {}, "the replay could not be started"};
  } else {
    v = Ask(w, record);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The index goes back after a failure too, or the pool would shrink with each one.
    idle_.push_back(index);
  }
  freed_.notify_one();
  return v;
}

Verdict VerifyPool::Ask(Worker& w, const std::string& record) {
  Verdict v;
  auto lost = [&](const char* why) {
    // The pid is printed first because Stop resets it.
    std::fprintf(stderr, "zumbly-server: replay worker %d %s; starting another\n", static_cast<int>(w.pid), why);
    Stop(w);
    Start(w);
    return Verdict{Verdict::Kind::Failed, 0, 0, false, {}, "the replay could not be played to its end"};
  };
  // A worker that died while idle is no fault of this record: it gets one fresh worker.
  const std::string message = std::to_string(record.size()) + "\n" + record;
  if (!WriteAll(w.to, message)) {
    std::fprintf(stderr, "zumbly-server: replay worker %d was gone; starting another\n", static_cast<int>(w.pid));
    Stop(w);
    if (!Start(w) || !WriteAll(w.to, message)) return lost("stopped taking records");
  }
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_);
  size_t eol;
  while ((eol = w.pending.find('\n')) == std::string::npos) {
    // Worked out afresh each turn, so answers arriving in pieces or interrupted calls do not
    // extend the limit: 4 s into a limit of 10, poll gets at most 6000 ms.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) return lost("ran past its time on one replay");
    pollfd p{w.from, POLLIN, 0};
    int rc = ::poll(&p, 1, left);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(w.from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return lost("ended during a replay");
    w.pending.append(buf, static_cast<size_t>(n));
  }
  std::string line = w.pending.substr(0, eol);
  w.pending.erase(0, eol + 1);
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
  nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (!j.is_object() || !j.contains("ok")) return lost("answered nonsense");
  if (j.value("ok", false)) {
    v.kind = Verdict::Kind::Played;
    v.score = j.value("score", 0);
    // The `0ull` default also sets the type read, so a 64-bit seed is not cut to an int.
    v.seed = j.value("seed", 0ull);
    v.fromSeed = j.value("from_seed", false);
    v.notFromSeed = j.value("not_from_seed", std::string());
  } else {
    v.kind = Verdict::Kind::Refused;
    v.error = j.value("error", std::string("the replay record was refused"));
  }
  return v;
}

int RunVerifyWorker() {
  // Answers go on the real stdout; anything else written there goes to stderr.
  int answers = ::dup(1);
  ::dup2(2, 1);
  ::fcntl(answers, F_SETFD, FD_CLOEXEC);
  engine::Log::SetEcho(false, false);  // a refused record is the client's news, not the log's
  std::string buffered;
  auto readSome = [&]() {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      buffered.append(buf, static_cast<size_t>(n));
      return true;
    }
  };
  for (;;) {
    size_t eol;
    while ((eol = buffered.find('\n')) == std::string::npos)
      if (!readSome()) return 0;
    // The length, not a newline, ends a record, so its bytes may contain newlines. For "5\nhello",
    // `eol` is 1, two bytes are dropped and the next five are the record.
    size_t length = std::strtoull(buffered.substr(0, eol).c_str(), nullptr, 10);
    buffered.erase(0, eol + 1);
    while (buffered.size() < length)
      if (!readSome()) return 0;
    std::string bytes = buffered.substr(0, length);
    buffered.erase(0, length);

    nlohmann::json answer;
    zumbly::ReplayRecord record;
    std::string why;
    if (!zumbly::ParseReplay(bytes, &record, &why)) {
      answer = {{"ok", false}, {"error", why}};
    } else if (record.endFrame > kMaxFrames) {
      answer = {{"ok", false}, {"error", "the replay record is longer than the server replays"}};
    } else {
      zumbly::ReplayOutcome o = zumbly::PlayReplay(record);
      if (o.status == zumbly::ReplayOutcome::Status::Played)
      {
        std::string notFromSeed;
        const bool fromSeed = zumbly::StartsFromItsSeed(record, &notFromSeed);
        answer = {{"ok", true}, {"score", o.score}, {"seed", record.seed}, {"from_seed", fromSeed}, {"not_from_seed", notFromSeed}};
      }
      else
        answer = {{"ok", false}, {"error", o.error}};
    }
    // dump() without an indent escapes newlines inside strings, so the added one is the sole line
    // end Ask looks for.
    if (!WriteAll(answers, answer.dump() + "\n")) return 1;
  }
}

}  // namespace zserver
