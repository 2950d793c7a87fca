/*
 * Plays against a game server over HTTP, with this machine's own services behind it as fallback. A
 * public call either goes straight to local_ or posts a job to one worker thread, which runs jobs
 * in order and alone touches the connection, token_ and slotVersions_. Results come back as
 * answers that Poll runs on its caller's thread, so server callbacks arrive only while Poll is
 * being called. Finished games pass through a queue file first and leave it once the server takes
 * or refuses them. The command-line helpers at the end use a connection of their own and no
 * worker.
 */
#include "services/network_platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "data/cloud_data.h"
#include "engine/log.h"
#include "services/http_connection.h"

namespace zumbly {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using engine::Log;

namespace {

constexpr const char* kDeviceKeyFile = "device_key";
constexpr int kLogInfo = 0, kLogWarning = 1, kLogError = 2;
// Not a severity of its own: WriteLine logs it as info and also prints it to stderr when
// announceScores is set.
constexpr int kLogScore = 3;  // what became of a finished game: info, and said on stderr when asked

// The URL-safe base64 letters. Device keys, slot keys and Escape all build on this set, so
// widening it changes what goes unescaped into request paths.
bool KeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Guards against a damaged or hand-edited key file. Keys made by NewDeviceKey have 43 letters,
// well inside the 16 to 128 allowed here.
bool ValidDeviceKey(const std::string& k) {
  if (k.size() < 16 || k.size() > 128) return false;
  for (char c : k)
    if (!KeyChar(c)) return false;
  return true;
}

// A slot key as the server takes it: 1..64 of [A-Za-z0-9_.-]. Checked here too, as it goes into
// the request's path.
bool ValidSlotKey(const std::string& k) {
  if (k.empty() || k.size() > 64) return false;
  for (char c : k)
    if (!KeyChar(c) && c != '.') return false;
  return true;
}

// Anything from outside that goes into a path or a query: every byte but the unreserved ones
// escaped.
std::string Escape(const std::string& s) {
  std::string out;
  // Taken as unsigned so that a byte above 127 prints as two hex digits: a space becomes %20, and
  // the UTF-8 pair C3 A9 becomes %C3%A9.
  for (unsigned char c : s) {
    if (KeyChar(static_cast<char>(c)) || c == '.' || c == '~') out += static_cast<char>(c);
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string NewDeviceKey() {
  // 256 bits from the system's generator, written with the URL-safe base64 letters.
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::random_device rd;
  std::string key;
  uint32_t bits = 0;
  int have = 0;
  // 43 letters of 6 bits hold 258 bits, the shortest length that covers 256.
  while (key.size() < 43) {
    // Refills 16 bits when fewer than 6 are left, so have runs 0, 16, 10, 4, 20, 14 and so on and
    // never passes 20. The bits that shift out at the top of the 32 have already been used.
    if (have < 6) {
      bits = (bits << 16) | (rd() & 0xffffu);
      have += 16;
    }
    key += kLetters[(bits >> (have - 6)) & 63u];
    have -= 6;
  }
  return key;
}

// Flushes the folder entry itself; fsync on a file does not promise that its new name is on the
// disk.
bool SyncDir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes `bytes` to `file` whole or not at all: a temporary file beside it, flushed to the disk,
// renamed over it, and the folder flushed so the rename itself survives a power cut.
bool WriteWhole(const fs::path& file, const std::string& bytes, mode_t mode, std::string* why) {
  // The temporary file has to be in the same folder, because rename replaces a file in one step
  // only within one file system.
  const fs::path tmp = file.string() + ".part";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    if (why) *why = fmt::format("cannot write {}", tmp.string());
    return false;
  }
  ::fchmod(fd, mode);  // a left-over temporary file may have had others
  size_t done = 0;
  // write may take fewer bytes than asked, so it goes on from where it stopped. An error leaves
  // done short, which the next check turns into a failure.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The bytes must be on the disk before the rename, or a power cut could leave the final name
  // pointing at an empty or partial file.
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when ok is already
  // false; a close that fails counts as a failed write.
  ok = ::close(fd) == 0 && ok;
  // A failed write skips the rename, so the previous file stays as it was and only the temporary
  // one is removed.
  if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
    std::remove(tmp.c_str());
    if (why) *why = fmt::format("cannot write {}", file.string());
    return false;
  }
  SyncDir(file.parent_path().empty() ? fs::path(".") : file.parent_path());
  return true;
}

// Moves an unreadable file aside as "<name>.corrupt-<n>" so that nothing is thrown away.
void MoveAside(const fs::path& file) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    fs::path to = file.string() + ".corrupt-" + std::to_string(n);
    // Earlier rescued files are never overwritten: with .corrupt-1 present, the next one becomes
    // .corrupt-2.
    if (fs::exists(to, ec)) continue;
    fs::rename(file, to, ec);
    return;
  }
}

// The word the server uses in a board's path. Null tells LoadLeaderboard to ask this machine's
// board instead.
const char* CycleWord(LeaderboardUpdateCycle c) {
  switch (c) {
    case LeaderboardUpdateCycle::Daily: return "daily";
    case LeaderboardUpdateCycle::AllTime: return "alltime";
    default: return nullptr;  // no weekly board on the server
  }
}

}  // namespace

// ------------------------------------------------------------------ address

bool ParseServerUrl(const std::string& url, ServerAddress* out, std::string* why) {
  // Returns false so that each check can leave with one return; why may be null.
  auto fail = [&](std::string m) {
    if (why) *why = fmt::format("--server {}: {}", url, m);
    return false;
  };
  std::string scheme;
  size_t rest = 0;
  // rfind with position 0 only looks at the start, which makes it a prefix test; rest is the
  // length of the prefix to cut off.
  if (url.rfind("http://", 0) == 0) scheme = "http", rest = 7;
  else if (url.rfind("https://", 0) == 0) scheme = "https", rest = 8;
  else return fail("not a server address (http://HOST:PORT or https://HOST[:PORT])");
  std::string hostPort = url.substr(rest);
  if (!hostPort.empty() && hostPort.back() == '/') hostPort.pop_back();
  if (hostPort.empty()) return fail("names no host");
  // Leaves out /, @, ? and #, so a path, a user name or a query cannot slip into the address that
  // requests are built on.
  for (char c : hostPort)
    if (!(KeyChar(c) || c == '.' || c == ':' || c == '[' || c == ']'))
      return fail("only a scheme, a host and a port are expected (no path, user or query)");
  std::string host = hostPort;
  // An IPv6 host has colons of its own, so the brackets decide where it ends: [::1]:8443 gives the
  // host ::1 and the rest :8443.
  if (host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return fail("its IPv6 host has no closing ]");
    std::string port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && (port[0] != ':' || port.size() == 1)) return fail("its port is not a number");
  } else if (size_t colon = host.find(':'); colon != std::string::npos) {
    std::string port = host.substr(colon + 1);
    host = host.substr(0, colon);
    // The order matters: at most five characters, all digits, is settled before std::stoi runs, so
    // it can neither throw nor overflow. 65535 passes, 0 and 70000 do not.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) == 0 ||
        std::stoi(port) > 65535)
      return fail("its port is not a number from 1 to 65535");
  }
  if (host.empty()) return fail("names no host");
  const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "::1";
  if (scheme == "http" && !loopback)
    return fail("plain http is only for a server on this machine; use https:// (the sign-in token must not cross the "
                "network in the clear)");
  // schemeHostPort keeps the port and any brackets, as the connection needs them; host is the bare
  // name. out is written only when every check has passed.
  out->schemeHostPort = scheme + "://" + hostPort;
  out->host = host;
  return true;
}

// ------------------------------------------------------------------ device key

std::string LoadOrCreateDeviceKey(const fs::path& dir, std::string* why) {
  // Without a folder the key is not kept, so each run is a new player to the server.
  if (dir.empty()) return NewDeviceKey();
  const fs::path file = dir / kDeviceKeyFile;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    // Octal 077 covers the rights of group and others: mode 0644 leaves 044 and is tightened, 0600
    // leaves 0 and is fine.
    if ((st.st_mode & 077) != 0) {
      ::chmod(file.c_str(), 0600);
      Log::Warning("the device key {} could be read by others; it is now the owner's only", file.string());
    }
    std::ifstream f(file, std::ios::binary);
    std::string key;
    // getline drops the newline that is written after the key below; anything after the first line
    // is ignored.
    std::getline(f, key);
    if (ValidDeviceKey(key)) return key;
    // The bad file must be moved before a new key is written to the same path, or its contents
    // would be lost.
    MoveAside(file);
    Log::Warning("the device key {} is unreadable; it is kept aside and a new one made (a new player on the server)",
                 file.string());
  }
  std::string key = NewDeviceKey();
  // An empty result means failure, with the reason in why; Create then makes no platform.
  if (!WriteWhole(file, key + "\n", 0600, why)) return {};
  return key;
}

// ------------------------------------------------------------------ queue

ScoreQueue::ScoreQueue(fs::path file) : file_(std::move(file)) {
  // An empty path means a queue in memory only. The constructor takes no lock, since no other
  // thread can know the object yet.
  if (file_.empty()) return;
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  std::ifstream f(file_, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  // With exceptions turned off, broken JSON comes back as a discarded value, which the checks
  // below treat like a file of the wrong shape.
  Json j = Json::parse(s.str(), nullptr, false);
  bool ok = !j.is_discarded() && j.is_object() && j.contains("entries") && j["entries"].is_array() && j.contains("next") &&
            j["next"].is_number_unsigned();
  // Entries are gathered here and moved to entries_ only when the whole file has been read, so a
  // bad entry halfway leaves no partial queue.
  std::vector<Entry> read;
  if (ok) {
    nextId_ = j["next"].get<uint64_t>();
    for (const Json& e : j["entries"]) {
      // Types are checked before get, which would throw on the wrong one. One bad entry makes the
      // whole file count as unreadable.
      if (!e.is_object() || !e.contains("id") || !e["id"].is_number_unsigned() || !e.contains("score") ||
          !e["score"].is_number_integer() || !e.contains("cycle") || !e["cycle"].is_string() || !e.contains("replay") ||
          !e["replay"].is_string()) {
        ok = false;
        break;
      }
      read.push_back({e["id"].get<uint64_t>(), e["score"].get<int64_t>(), e["cycle"].get<std::string>(),
                      e["replay"].get<std::string>()});
      // Keeps ids unique even if next lags behind the entries: with next at 3 and an entry of id
      // 7, the next game gets 8. Remove goes by id, so a repeated one would take out two games.
      if (read.back().id >= nextId_) nextId_ = read.back().id + 1;
    }
  }
  if (!ok) {
    MoveAside(file_);
    // Kept instead of logged here; the platform's constructor reads it through LoadWarning and
    // logs it.
    loadWarning_ = fmt::format("the queue of games to send, {}, is unreadable; it is kept aside and the queue starts empty",
                               file_.string());
    // May already have been taken from the bad file, so it goes back to the start along with the
    // empty queue.
    nextId_ = 1;
    return;
  }
  entries_ = std::move(read);
}

// The caller must hold mutex_. The whole queue is rewritten at each change, and WriteWhole makes
// sure the file holds either the old list or the new one.
bool ScoreQueue::WriteLocked(std::string* why) {
  if (file_.empty()) return true;
  Json j;
  j["version"] = 1;
  j["next"] = nextId_;
  j["entries"] = Json::array();
  for (const Entry& e : entries_)
    j["entries"].push_back({{"id", e.id}, {"score", e.score}, {"cycle", e.cycle}, {"replay", e.replay}});
  return WriteWhole(file_, j.dump() + "\n", 0600, why);
}

bool ScoreQueue::Add(int64_t score, const std::string& cycle, const std::string& replay, std::string* why) {
  std::lock_guard lock(mutex_);
  // The entry stays in memory even if the write below fails. False therefore means "not on disk",
  // not "not queued".
  entries_.push_back({nextId_++, score, cycle, replay});
  return WriteLocked(why);
}

bool ScoreQueue::Remove(uint64_t id, std::string* why) {
  std::lock_guard lock(mutex_);
  // An id that is no longer there removes nothing, and the file is still written. If that write
  // fails, the game is gone from memory but may be read from the file again at the next start.
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  return WriteLocked(why);
}

std::vector<ScoreQueue::Entry> ScoreQueue::Entries() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so FlushQueue can spend time on the network without holding the lock while
  // SubmitGame adds more games.
  return entries_;
}

size_t ScoreQueue::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// ------------------------------------------------------------------ merge

std::string MergePlayerRecords(const std::string& mine, const std::string& theirs) {
  CloudDataFormat a, b;
  // An empty text counts as unreadable, which covers a slot that was never saved.
  const bool readA = !mine.empty() && CloudData::FromJson(mine, a);
  const bool readB = !theirs.empty() && CloudData::FromJson(theirs, b);
  // With only one readable record, that one wins untouched. If neither can be read, mine is
  // returned as it stands, even when empty.
  if (!readA) return readB ? theirs : mine;
  if (!readB) return mine;
  CloudDataFormat m;
  // The one field where the sides are not equal: the id in theirs wins whenever it has one, so
  // callers must pass the server's copy second.
  m.DeviceId = b.DeviceId.empty() ? a.DeviceId : b.DeviceId;
  m.AdFlag = a.AdFlag || b.AdFlag;
  // Takes the larger value and never the sum, so merging the same record twice changes nothing:
  // 500 points with 3 clears and 300 with 7 give 500 and 7.
  m.MaxScore = std::max(a.MaxScore, b.MaxScore);
  m.ClearCount = std::max(a.ClearCount, b.ClearCount);
  m.Review = a.Review || b.Review;
  CloudData out;
  out.SetData(m);
  return out.ToJson();
}

// ------------------------------------------------------------------ HTTP

std::unique_ptr<HttpConnection> ConnectHttp(const std::string& schemeHostPort, std::string* why) {
  using Connect = HttpConnection* (*)(const char*);
  // The module is looked up once per process, by whichever thread comes first. A failure is
  // remembered too, so later calls report the same reason without trying again.
  static std::once_flag once;
  static Connect connect = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    // Beside the running program: the game, its tests and its benchmarks are built side by side.
    std::string path = "libzumbly_http.so";
    char self[4096];
    // readlink adds no closing zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      std::string exe(self, static_cast<size_t>(n));
      // Cuts after the last slash: /games/bin/play gives /games/bin/ plus the module's name. If
      // readlink failed, the bare name is left to dlopen's usual search.
      path = exe.substr(0, exe.rfind('/') + 1) + path;
    }
    // RTLD_NOW makes a missing symbol fail here with a message instead of during a request;
    // RTLD_LOCAL keeps the module's symbols from being used by libraries loaded later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* e = dlerror();
      failure = fmt::format("the HTTP module cannot be loaded: {}", e ? e : path);
      return;
    }
    connect = reinterpret_cast<Connect>(dlsym(module, "zumbly_http_connect"));
    if (!connect) failure = fmt::format("{} has no zumbly_http_connect", path);
  });
  if (!connect) {
    if (why) *why = failure;
    return nullptr;
  }
  // The caller owns the connection from here on. The module is never unloaded, so the connection's
  // code stays valid as long as the process runs.
  std::unique_ptr<HttpConnection> c(connect(schemeHostPort.c_str()));
  if (!c && why) *why = "the HTTP module made no connection to " + schemeHostPort;
  return c;
}


// The outcome of one request. Send keeps a rule that callers rely on: when Ok() holds, body is
// some JSON value other than null, though not necessarily an object.
struct HttpAnswer {
  int status = 0;  // 0: no answer at all
  Json body;       // null when the answer was not JSON
  std::string error;  // one line: the transport's failure or the server's message
  bool Ok() const { return status >= 200 && status < 300; }
};

// Turns a raw HTTP reply into an HttpAnswer. It has no lock, so each instance belongs to one
// thread: Work has one for the platform, and each command-line helper makes its own.
class NetworkPlatform::Client {
 public:
  // A failed connection does not throw; its reason is kept, and every later Send reports it as "no
  // answer".
  explicit Client(const std::string& schemeHostPort) : http_(ConnectHttp(schemeHostPort, &noConnection_)) {}

  // A null body sends an empty one, and an empty token marks a request made without signing in.
  HttpAnswer Send(const std::string& method, const std::string& path, const Json* body, const std::string& token) {
    HttpAnswer a;
    if (!http_) {
      a.error = fmt::format("no answer ({})", noConnection_);
      return a;
    }
    const std::string text = body ? body->dump() : std::string();
    HttpReply r = http_->Send(method, path, text, token);
    if (!r.answered) {
      a.error = fmt::format("no answer ({})", r.error);
      return a;
    }
    a.status = r.status;
    a.body = Json::parse(r.body, nullptr, false);
    if (a.body.is_discarded()) a.body = nullptr;
    if (!a.Ok()) {
      // Prefers the server's own message: status 422 with the message "bad replay" reads "422 bad
      // replay", and without one just "422".
      const Json* m = a.body.is_object() && a.body.contains("message") && a.body["message"].is_string() ? &a.body["message"] : nullptr;
      a.error = m ? fmt::format("{} {}", a.status, m->get<std::string>()) : fmt::format("{}", a.status);
    } else if (a.body.is_null()) {
      // A success without JSON, such as a page from something between here and the server, is
      // treated as no answer. FlushQueue then keeps the game instead of counting it as taken.
      a.status = 0;
      a.error = "the server's answer is not JSON";
    }
    return a;
  }

 private:
  // Must stay declared before http_: members are built in that order, and ConnectHttp writes its
  // reason into this string while http_ is being built.
  std::string noConnection_;
  std::unique_ptr<HttpConnection> http_;
};

namespace {

// A board answer's rows; false when it is not one.
bool ReadBoard(const Json& body, const std::string& id, std::vector<LeaderboardElement>* rows) {
  // Rank, player id and score are required in each row; a name is optional. Rows read before a bad
  // one stay in rows, so a caller that needs a whole board must look at the result.
  if (!body.is_object() || !body.contains("entries") || !body["entries"].is_array()) return false;
  for (const Json& e : body["entries"]) {
    if (!e.is_object() || !e.contains("rank") || !e["rank"].is_number_integer() || !e.contains("player_id") ||
        !e["player_id"].is_string() || !e.contains("score") || !e["score"].is_number_integer())
      return false;
    LeaderboardElement row;
    row.LeaderboardId = id;
    row.UserID = e["player_id"].get<std::string>();
    row.Rank = e["rank"].get<int32_t>();
    row.Value = e["score"].get<int64_t>();
    row.FormattedValue = std::to_string(row.Value);
    row.Profile.Id = row.UserID;
    if (e.contains("name") && e["name"].is_string()) row.Profile.UserName = e["name"].get<std::string>();
    rows->push_back(std::move(row));
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------------ the backend

std::unique_ptr<NetworkPlatform> NetworkPlatform::Create(Options o, std::string* why) {
  ServerAddress address;
  if (!ParseServerUrl(o.url, &address, why)) return nullptr;
  if (!o.local) {
    if (why) *why = "the server's services need this machine's services behind them";
    return nullptr;
  }
  // The key's own reason is collected separately so that it can be wrapped in a message that says
  // what the key was for.
  std::string keyWhy;
  std::string key = LoadOrCreateDeviceKey(o.dataDir, &keyWhy);
  if (key.empty()) {
    if (why) *why = fmt::format("no device key for the server: {}", keyWhy);
    return nullptr;
  }
  if (o.dataDir.empty())
    Log::Warning("no data folder: the device key and the games still to send last only as long as this run");
  std::unique_ptr<NetworkPlatform> p(new NetworkPlatform(std::move(o), address));
  // The key has to be in place before the thread starts, because SignIn reads it there without a
  // lock. The raw pointer stays good because the destructor joins the thread.
  p->deviceKey_ = std::move(key);
  p->worker_ = std::thread([raw = p.get()] { raw->Work(); });
  return p;
}

// local_ and queue_ are set up from options_, so options_ has to be declared ahead of them in the
// class. options_.local is empty afterwards; use local_.
NetworkPlatform::NetworkPlatform(Options o, ServerAddress address)
    : options_(std::move(o)),
      address_(std::move(address)),
      local_(std::move(options_.local)),
      queue_(options_.dataDir.empty() ? fs::path() : options_.dataDir / ScoreQueue::kFileName) {
  if (!queue_.LoadWarning().empty()) Log::Warning("{}", queue_.LoadWarning());
  if (queue_.Size() > 0) Log::Info("{} finished games wait to be sent to the game server", queue_.Size());
  // Games left from an earlier run are tried as soon as the worker starts. No lock is needed, as
  // there is no worker yet.
  flushWanted_ = queue_.Size() > 0;
}

NetworkPlatform::~NetworkPlatform() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for the job in hand and for what the worker still gets done within exitGraceSeconds.
  // Only after this may the members it uses go away.
  if (worker_.joinable()) worker_.join();
  // The callbacks' owners are going too; the log lines are still worth having.
  std::vector<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    // These answers are dropped without being run, so a callback still waiting at shutdown is
    // never called.
    left.swap(answers_);
  }
  (void)left;
  // Read without the lock, since the worker that could add lines has ended.
  for (const auto& [level, line] : pendingLines_) WriteLine(level, line);
}

// Called from Poll and from the destructor; the worker hands its lines to Say instead.
void NetworkPlatform::WriteLine(int level, const std::string& line) const {
  if (level == kLogError) Log::Error("{}", line);
  else if (level == kLogWarning) Log::Warning("{}", line);
  else Log::Info("{}", line);
  if (level == kLogScore && options_.announceScores) std::fprintf(stderr, "zumbly: %s\n", line.c_str());
}

// Jobs run one at a time in the order posted, so a job may rely on what an earlier one left in
// token_ or slotVersions_.
void NetworkPlatform::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

// Used by jobs to bring a result back. Whatever the answer needs must be captured by value,
// because the worker's own fields may have changed by the time Poll runs it.
void NetworkPlatform::Answer(std::function<void()> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

void NetworkPlatform::Say(int level, std::string message) {
  std::lock_guard lock(mutex_);
  pendingLines_.emplace_back(level, std::move(message));
}

void NetworkPlatform::Poll() {
  std::vector<std::function<void()>> now;
  std::vector<std::pair<int, std::string>> lines;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the callbacks run without the lock. They may call back into the
    // platform, and Post would otherwise wait forever on a mutex this thread already holds.
    // Answers added meanwhile wait for the next Poll.
    now.swap(answers_);
    lines.swap(pendingLines_);
  }
  for (const auto& [level, line] : lines) WriteLine(level, line);
  for (auto& a : now) a();
}

void NetworkPlatform::Work() {
  // Made on the worker, so that loading the module and connecting do not hold up the game.
  Client client(address_.schemeHostPort);
  using Clock = std::chrono::steady_clock;
  auto nextRetry = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.retrySeconds));
  // The zero time means that no stop has been seen yet.
  Clock::time_point exitBy{};
  for (;;) {
    Job job;
    bool flush = false, stopping = false;
    {
      std::unique_lock lock(mutex_);
      // Wakes for a stop, a job or a wanted flush, and otherwise at nextRetry, which is what sends
      // waiting games again without any call from the game.
      wake_.wait_until(lock, nextRetry, [this] { return stopping_ || !jobs_.empty() || flushWanted_; });
      stopping = stopping_;
      // Jobs go before the queue, so a player waiting for a board is not held up by old games.
      // flushWanted_ stays set until a pass finds no job.
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      } else if (flushWanted_ || Clock::now() >= nextRetry) {
        flush = true;
        flushWanted_ = false;
      }
    }
    // The grace time starts at the first pass that sees the stop. It is checked between steps, so
    // a request already under way is not cut short.
    if (stopping && exitBy == Clock::time_point{})
      exitBy = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.exitGraceSeconds));
    if (stopping && Clock::now() > exitBy) break;
    if (job) {
      job(client);
      continue;
    }
    if (flush || stopping) {
      // Set before sending, so a failed try waits a full interval: with retrySeconds at 30, a
      // flush begun at second 100 is repeated at about 130 unless something asks for one sooner.
      nextRetry = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.retrySeconds));
      if (queue_.Size() > 0) FlushQueue(client);
    }
    if (stopping) break;  // the jobs are done and the queue had its last try
  }
}

// Worker only. Sets the token, the worker's copy of the player and online_ together. A failure
// only clears online_, which sends the game's later calls to local_.
bool NetworkPlatform::SignIn(Client& c, std::string* why) {
  Json body = {{"device_key", deviceKey_}};
  HttpAnswer a = c.Send("POST", "/v1/signin", &body, {});
  // Both the token and the player id are needed, since later requests carry the one and name the
  // other. A missing name is accepted as empty.
  if (!a.Ok() || !a.body.is_object() || !a.body.contains("token") || !a.body["token"].is_string() ||
      !a.body.contains("player_id") || !a.body["player_id"].is_string()) {
    if (why) *why = a.Ok() ? "the sign-in answer is not one" : a.error;
    online_ = false;
    return false;
  }
  token_ = a.body["token"].get<std::string>();
  workerPlayerId_ = a.body["player_id"].get<std::string>();
  workerPlayerName_ = a.body.contains("name") && a.body["name"].is_string() ? a.body["name"].get<std::string>() : std::string();
  online_ = true;
  return true;
}

void NetworkPlatform::Login(LoginCallback callback) {
  bool localOk = false;
  std::string localReason;
  // Capturing by reference relies on the local services answering inside the call; the job below
  // needs both values already filled in.
  local_->Login([&](bool ok, const std::string& reason) {
    localOk = ok;
    localReason = reason;
  });
  const std::string name = local_->Authenticated() ? local_->PlayerName() : std::string();
  Post([this, callback, localOk, localReason, name](Client& c) {
    std::string why;
    const bool ok = SignIn(c, &why);
    std::string serverName = workerPlayerName_;
    // Sent only when the names differ, which saves a request at an ordinary sign-in. The name the
    // server answers with is the one kept, as it may differ from the one sent.
    if (ok && !name.empty() && name != serverName) {
      // The player's name goes with them; a name the server will not take is only logged.
      Json body = {{"name", name}};
      HttpAnswer a = c.Send("PUT", "/v1/me/name", &body, token_);
      if (!a.Ok()) Say(kLogWarning, fmt::format("the game server did not take the name \"{}\" ({})", name, a.error));
      else if (a.body.contains("name") && a.body["name"].is_string()) serverName = a.body["name"].get<std::string>();
    }
    const std::string id = workerPlayerId_;
    // serverPlayerId_ and serverName_ belong to the thread that polls, so they are set in the
    // answer and not in the job.
    Answer([this, callback, ok, why, localOk, localReason, id, serverName] {
      if (ok) {
        serverPlayerId_ = id;
        serverName_ = serverName;
        Log::Info("signed in to the game server {} as player {}", address_.schemeHostPort, id);
        if (callback) callback(true, "signed in to the game server");
      } else {
        Log::Warning("the game server {} did not sign in ({}); playing on this machine's services", address_.schemeHostPort, why);
        // With the server out of reach, the player still gets whatever the local sign-in said.
        if (callback) callback(localOk, localReason);
      }
    });
    // Comes after the answer has been queued, so the sign-in is not kept waiting while old games
    // are sent.
    if (ok && queue_.Size() > 0) FlushQueue(c);
  });
}

std::string NetworkPlatform::PlayerName() const {
  // online_ turns true on the worker before Poll has run the answer that sets serverName_; until
  // then the local name fills the gap.
  return online_ && !serverName_.empty() ? serverName_ : local_->PlayerName();
}

void NetworkPlatform::SetPlayerName(const std::string& name, PlayerNameCallback callback) {
  bool localOk = false;
  std::string localName;
  // The local name is changed first and at once; offline that result is the final one.
  local_->SetPlayerName(name, [&](bool ok, const std::string& kept) {
    localOk = ok;
    localName = kept;
  });
  if (!online_) {
    if (callback) callback(localOk, localName);
    return;
  }
  // Cleaned by the same rules as the local name, so both sides are asked for the same text.
  const std::string wanted = LocalPlatform::CleanName(name);
  Post([this, wanted, callback](Client& c) {
    Json body = {{"name", wanted}};
    HttpAnswer a = c.Send("PUT", "/v1/me/name", &body, token_);
    const bool ok = a.Ok() && a.body.contains("name") && a.body["name"].is_string();
    const std::string kept = ok ? a.body["name"].get<std::string>() : std::string();
    const std::string why = a.Ok() ? "its answer has no name" : a.error;
    Answer([this, ok, kept, why, wanted, callback] {
      if (ok) serverName_ = kept;
      else Log::Warning("the game server did not take the name \"{}\" ({}); it keeps \"{}\"", wanted, why, serverName_);
      // A refusal still reports the name now in force, so the settings can show it again.
      if (callback) callback(ok, ok ? kept : PlayerName());
    });
  });
}

void NetworkPlatform::Logout() {
  local_->Logout();
  online_ = false;
  serverPlayerId_.clear();
  serverName_.clear();
  // token_ belongs to the worker, so it is cleared by a job. Requests posted before the logout
  // still go out with it.
  Post([this](Client&) { token_.clear(); });
}

void NetworkPlatform::LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position,
                                      LeaderboardUpdateCycle cycle, LeaderboardCallback callback) {
  const char* word = CycleWord(cycle);
  // The server is asked only for what it has: the score board, daily or all time. Weekly boards,
  // other ids and odd row counts go to the local services.
  if (!online_ || !word || id != ScoreLeaderboardId() || rowCount < 1) {
    local_->LoadLeaderboard(id, rowCount, position, cycle, std::move(callback));
    return;
  }
  // Requests ask for at most 100 rows; the local fallback in the answer gets the same reduced
  // count.
  const int32_t n = std::min<int32_t>(rowCount, 100);
  Post([this, id, n, position, cycle, word = std::string(word), callback](Client& c) {
    const std::string me = workerPlayerId_;
    const std::string base = "/v1/boards/" + word;
    const std::string around = base + "/around/" + Escape(me) + "?n=";
    HttpAnswer a = c.Send("GET", position == LeaderboardPosition::TopScores ? base + "/top?n=" + std::to_string(n)
                                                                             : around + std::to_string(n),
                          nullptr, {});
    LeaderboardData data;
    data.Id = id;
    data.UserID = me;
    bool ok = a.Ok() && ReadBoard(a.body, id, &data.Scores);
    std::vector<LeaderboardElement> mine;
    // Asks for a window of one row around the player, which gives the rank even when it is far
    // below the top. If this fails, the list is still shown without it.
    if (ok && position == LeaderboardPosition::TopScores) {
      // The top list still says where the player stands.
      HttpAnswer m = c.Send("GET", around + "1", nullptr, {});
      if (m.Ok()) ReadBoard(m.body, id, &mine);
    }
    // The player's own window is looked at last, so it wins over the top list if a score changed
    // between the two requests. A player in neither leaves rank and value at their defaults.
    for (const auto* list : {&data.Scores, &mine})
      for (const LeaderboardElement& e : *list)
        if (e.UserID == me) {
          data.Rank = e.Rank;
          data.Value = e.Value;
          data.FormattedValue = e.FormattedValue;
          data.Profile = e.Profile;
        }
    data.Profile.Id = me;
    data.Profile.State = PlatformUserState::Online;
    const std::string why = a.Ok() ? "its answer is not a board" : a.error;
    Answer([this, ok, data, why, id, n, position, cycle, callback]() mutable {
      if (ok) {
        if (callback) callback(true, data);
        return;
      }
      Log::Warning("the game server's board did not load ({}); showing this machine's", why);
      // The callback is passed on, not called here, so it gets exactly one result whichever side
      // answers.
      local_->LoadLeaderboard(id, n, position, cycle, std::move(callback));
    });
  });
}

// A bare score stays on this machine, here and in ReportGameScore; the server gets games through
// SubmitGame, together with their replay.
void NetworkPlatform::ReportLeaderboard(const std::string& id, int64_t score, ReportCallback callback) {
  local_->ReportLeaderboard(id, score, std::move(callback));
}

void NetworkPlatform::ReportGameScore(const std::string& id, int64_t score, const std::string& game, ReportCallback callback) {
  local_->ReportGameScore(id, score, game, std::move(callback));
}

// The game is written to the queue before any attempt to send it, so with a data folder it
// survives a crash or an offline evening.
void NetworkPlatform::SubmitGame(int64_t score, const std::string& cycle, const std::string& replay) {
  std::string why;
  if (!queue_.Add(score, cycle, replay, &why))
    Log::Error("the finished game ({} points) is queued for the game server in memory only: {}", score, why);
  {
    // Set under the lock so that the worker cannot test the flag, miss the change and then go to
    // sleep past the wake-up.
    std::lock_guard lock(mutex_);
    flushWanted_ = true;
  }
  wake_.notify_all();
}

// Worker only. Sends the waiting games oldest first, dropping each from the queue only after the
// server has given a final word on it.
void NetworkPlatform::FlushQueue(Client& c) {
  if (token_.empty()) {
    std::string why;
    if (!SignIn(c, &why)) return;  // offline: the next try comes
  }
  for (const ScoreQueue::Entry& e : queue_.Entries()) {
    Json body = {{"score", e.score}, {"cycle", e.cycle}, {"replay", e.replay}};
    HttpAnswer a = c.Send("POST", "/v1/scores", &body, token_);
    if (a.status == 401) {
      // The token is no longer good: one fresh sign-in, one more try.
      std::string why;
      if (!SignIn(c, &why)) return;
      // If the fresh token is refused as well, the status is still 401 and the game falls through
      // to the waiting branch, so this cannot loop.
      a = c.Send("POST", "/v1/scores", &body, token_);
    }
    std::string why;
    // Removed only after the server's yes. If the answer is lost on the way, the same game is sent
    // again at the next try.
    if (a.Ok()) {
      if (!queue_.Remove(e.id, &why)) Say(kLogError, why);
      Say(kLogScore, fmt::format("the game server took the score {} ({})", e.score, e.cycle));
    } else if (a.status == 422 || a.status == 400 || a.status == 413) {
      // Refused for what it is, not for the moment: it would be refused again.
      if (!queue_.Remove(e.id, &why)) Say(kLogError, why);
      Say(kLogWarning, fmt::format("the game server refused the score {} ({}); it is dropped", e.score, a.error));
    } else {
      // Offline, busy or in trouble: the queue waits for the next try.
      if (a.status == 0) online_ = false;
      Say(kLogWarning, fmt::format("the game server did not take the score {} yet ({}); {} games wait", e.score, a.error,
                                   queue_.Size()));
      // Stops at the first game that has to wait: the rest would likely meet the same trouble, and
      // the order is kept.
      return;
    }
  }
}

void NetworkPlatform::LoadUsers(const std::vector<std::string>& userIDs, UsersCallback callback) {
  if (!online_ || userIDs.empty()) {
    local_->LoadUsers(userIDs, std::move(callback));
    return;
  }
  Post([this, userIDs, callback](Client& c) {
    std::vector<UserProfile> found;
    bool ok = true;
    std::string why;
    // Asks in groups of 100: 250 ids make three requests of 100, 100 and 50. One failed group
    // gives up the whole load, and the local services are asked for all the ids.
    for (size_t i = 0; ok && i < userIDs.size(); i += 100) {
      std::string ids;
      // Each id is escaped on its own, so a comma inside one becomes %2C and cannot be taken for
      // the separator.
      for (size_t j = i; j < std::min(userIDs.size(), i + 100); ++j) ids += (ids.empty() ? "" : ",") + Escape(userIDs[j]);
      HttpAnswer a = c.Send("GET", "/v1/players?ids=" + ids, nullptr, {});
      ok = a.Ok() && a.body.is_object() && a.body.contains("players") && a.body["players"].is_array();
      if (!ok) {
        why = a.Ok() ? "its answer is not a list of players" : a.error;
        break;
      }
      for (const Json& p : a.body["players"]) {
        // A malformed player is left out without failing the others.
        if (!p.is_object() || !p.contains("player_id") || !p["player_id"].is_string()) continue;
        UserProfile u;
        u.Id = p["player_id"].get<std::string>();
        if (p.contains("name") && p["name"].is_string()) u.UserName = p["name"].get<std::string>();
        found.push_back(std::move(u));
      }
    }
    Answer([this, ok, found, why, userIDs, callback]() mutable {
      if (ok) {
        // The list lives in this answer, so the pointer is good only during the callback.
        if (callback) callback(&found);
        return;
      }
      Log::Warning("the game server's profiles did not load ({}); asking this machine's", why);
      local_->LoadUsers(userIDs, std::move(callback));
    });
  });
}

// Worker only. Saves a slot on condition that the server still has the version last seen here. The
// key goes into the path unescaped, so callers must have checked it with ValidSlotKey. data is a
// copy because a merge replaces it.
bool NetworkPlatform::PutSlot(Client& c, const std::string& key, std::string data, std::string* why) {
  // Four tries, so that devices that keep overtaking each other cannot hold the worker here for
  // good.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // A key not seen before reads as version 0, the same value that marks a slot the server does
    // not have.
    Json body = {{"version", slotVersions_[key]}, {"data", data}};
    HttpAnswer a = c.Send("PUT", "/v1/slots/" + key, &body, token_);
    if (a.Ok() && a.body.contains("version") && a.body["version"].is_number_integer()) {
      slotVersions_[key] = a.body["version"].get<int64_t>();
      return true;
    }
    // Only 409 is worth another round; any other failure is for the caller to report.
    if (a.status != 409) {
      if (why) *why = a.Ok() ? "its answer has no version" : a.error;
      return false;
    }
    // Another device saved since this one last read: take its copy, merge, save on top of it.
    HttpAnswer newer = c.Send("GET", "/v1/slots/" + key, nullptr, token_);
    if (newer.status == 404) {
      // The slot was deleted between the two requests, so the next round saves it as a new one.
      slotVersions_[key] = 0;
      continue;
    }
    if (!newer.Ok() || !newer.body.contains("version") || !newer.body["version"].is_number_integer() ||
        !newer.body.contains("data") || !newer.body["data"].is_string()) {
      if (why) *why = newer.Ok() ? "the newer copy is not one" : newer.error;
      return false;
    }
    // For example, 3 is known here and the server is at 5: the save gets 409, the read brings 5,
    // and the next save is sent on top of 5.
    slotVersions_[key] = newer.body["version"].get<int64_t>();
    const std::string theirs = newer.body["data"].get<std::string>();
    // Only the player record can be merged field by field; for any other key this device's text
    // replaces the newer copy.
    data = key == CloudData::kCloudKey ? MergePlayerRecords(data, theirs) : data;
    Say(kLogInfo, fmt::format("the cloud slot \"{}\" was saved from another device meanwhile; merged with it", key));
  }
  if (why) *why = "other devices kept saving it";
  return false;
}

void NetworkPlatform::SaveCloud(const std::string& key, const std::string& value, CloudSavedCallback onCloudSaved) {
  bool localOk = false;
  // Kept on this machine first, so the value is not lost if the server cannot be reached.
  local_->SaveCloud(key, value, [&localOk](bool ok) { localOk = ok; });
  if (!online_ || !ValidSlotKey(key)) {
    if (onCloudSaved) onCloudSaved(localOk);
    return;
  }
  Post([this, key, value, onCloudSaved, localOk](Client& c) {
    std::string why;
    const bool ok = PutSlot(c, key, value, &why);
    Answer([ok, why, key, onCloudSaved, localOk] {
      if (!ok) Log::Warning("the cloud slot \"{}\" did not reach the game server ({}); this machine keeps it", key, why);
      // One kept copy is enough to call it saved.
      if (onCloudSaved) onCloudSaved(ok || localOk);
    });
  });
}

void NetworkPlatform::LoadCloud(const std::string& key, CloudLoadedCallback onCloudLoaded) {
  if (!online_ || !ValidSlotKey(key)) {
    local_->LoadCloud(key, std::move(onCloudLoaded));
    return;
  }
  Post([this, key, onCloudLoaded](Client& c) {
    HttpAnswer a = c.Send("GET", "/v1/slots/" + key, nullptr, token_);
    bool ok = false;
    std::string data;
    // A slot that does not exist is a good answer with empty data, not a failure; what this
    // machine kept may then fill it.
    if (a.status == 404) {
      slotVersions_[key] = 0;
      ok = true;
    } else if (a.Ok() && a.body.contains("data") && a.body["data"].is_string() && a.body.contains("version") &&
               a.body["version"].is_number_integer()) {
      // Remembered so that the next PutSlot saves on top of exactly this copy.
      slotVersions_[key] = a.body["version"].get<int64_t>();
      data = a.body["data"].get<std::string>();
      ok = true;
    }
    const std::string why = a.Ok() ? "its answer is not a slot" : a.error;
    Answer([this, key, ok, data, why, onCloudLoaded]() mutable {
      if (!ok) {
        Log::Warning("the cloud slot \"{}\" did not load from the game server ({}); using this machine's", key, why);
        local_->LoadCloud(key, std::move(onCloudLoaded));
        return;
      }
      // What this machine kept (a game played offline, say) is merged in, and saved back when it
      // adds anything.
      std::string mine;
      local_->LoadCloud(key, [&mine](bool okLocal, const std::string& text) {
        if (okLocal) mine = text;
      });
      std::string merged = data;
      // The server's copy goes second, so its device id is kept. With 300 points there and 500
      // here, the merged 500 differs from data and is saved back below.
      if (key == CloudData::kCloudKey) merged = MergePlayerRecords(mine, data);
      else if (data.empty()) merged = mine;
      // Runs during Poll, which holds no lock by now, so SaveCloud can post its job. Two empty
      // sides save nothing.
      if (merged != data && !merged.empty()) SaveCloud(key, merged, nullptr);
      if (onCloudLoaded) onCloudLoaded(true, merged);
    });
  });
}

void NetworkPlatform::DeleteCloud(const std::string& key, CloudSavedCallback onCloudDeleted) {
  bool localOk = false;
  local_->DeleteCloud(key, [&localOk](bool ok) { localOk = ok; });
  if (!online_ || !ValidSlotKey(key)) {
    if (onCloudDeleted) onCloudDeleted(localOk);
    return;
  }
  Post([this, key, onCloudDeleted](Client& c) {
    HttpAnswer a = c.Send("DELETE", "/v1/slots/" + key, nullptr, token_);
    // Already gone counts as deleted. Version 0 lets the next save start the slot anew; the old
    // number would no longer match.
    if (a.Ok() || a.status == 404) slotVersions_[key] = 0;
    const bool ok = a.Ok() || a.status == 404;
    const std::string why = a.error;
    Answer([ok, why, key, onCloudDeleted] {
      if (!ok) Log::Warning("the cloud slot \"{}\" was not deleted on the game server ({})", key, why);
      if (onCloudDeleted) onCloudDeleted(ok);
    });
  });
}

// ------------------------------------------------------------------ command line

bool FetchDailyChallenge(const std::string& url, DailyChallenge* out, std::string* why, bool* answered) {
  // Set first, so that a bad address also reports that no server answered.
  if (answered) *answered = false;
  ServerAddress address;
  if (!ParseServerUrl(url, &address, why)) return false;
  // Runs on the caller's thread and blocks until the reply is there; no sign-in is needed.
  NetworkPlatform::Client c(address.schemeHostPort);
  HttpAnswer a = c.Send("GET", "/v1/challenge", nullptr, {});
  // Lets the caller tell a server that is out of reach from one that replied without a challenge.
  // A success that was not JSON counts as no answer too.
  if (answered) *answered = a.status != 0;
  if (!a.Ok() || !a.body.is_object() || !a.body.contains("seed") || !a.body["seed"].is_number_unsigned()) {
    if (why) *why = a.Ok() ? "its answer has no seed" : a.error;
    return false;
  }
  // The seed is required and unsigned, while a missing day is left empty. out is not touched on
  // failure.
  out->seed = a.body["seed"].get<uint64_t>();
  out->day = a.body.contains("day") && a.body["day"].is_string() ? a.body["day"].get<std::string>() : std::string();
  return true;
}

bool PrintServerLeaderboard(const std::string& url, const std::string& cycle, std::ostream& out, std::string* why) {
  ServerAddress address;
  if (!ParseServerUrl(url, &address, why)) return false;
  NetworkPlatform::Client c(address.schemeHostPort);
  // cycle comes from the command line, so it is escaped and the server decides whether it knows
  // the board.
  HttpAnswer a = c.Send("GET", "/v1/boards/" + Escape(cycle) + "/top?n=100", nullptr, {});
  std::vector<LeaderboardElement> rows;
  if (!a.Ok() || !ReadBoard(a.body, "score", &rows)) {
    if (why) *why = fmt::format("the game server {} gave no board ({})", address.schemeHostPort,
                                a.Ok() ? "its answer is not a board" : a.error);
    return false;
  }
  for (const LeaderboardElement& e : rows) {
    // Keeps the keys in the order they are set; the plain json type would sort them as player,
    // rank, score.
    nlohmann::ordered_json line;
    line["rank"] = e.Rank;
    line["player"] = e.Profile.UserName.empty() ? e.UserID : e.Profile.UserName;
    line["score"] = e.Value;
    // One object per line without indentation, easy for scripts to read. Bytes that are not valid
    // UTF-8 are replaced, because dump would throw on them by default.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  out.flush();
  return true;
}

}  // namespace zumbly
