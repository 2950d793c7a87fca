/*
 * Turns attribution and analytics reports into JSON lines and reads such lines back. Both report
 * methods build a parameter object and hand it to Append, which logs the line, opens the file on
 * first need and writes and flushes. The opened_ and failed_ flags carry the file's state from one
 * report to the next, so a broken file is tried again without repeating the warning.
 */
#include "services/event_log.h"

#include <fmt/chrono.h>

#include <chrono>
#include <system_error>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace zumbly {

namespace fs = std::filesystem;

namespace {
std::string TimeText() {
  using namespace std::chrono;
  system_clock::time_point now =
      engine::Engine::Current() ? engine::Engine::Current()->clock().Now() : system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // The remainder is negative for times before 1970, while floor rounds down to the earlier
  // second. One millisecond before the epoch gives -1, which becomes 999 of second 59.
  if (ms < 0) ms += 1000;
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", floor<seconds>(now), ms);
}
}  // namespace

fs::path EventLogPath() {
  const fs::path& dir = engine::PlayerPrefs::DataDir();
  // Joining onto an empty folder would give a relative path and write into the working directory.
  return dir.empty() ? fs::path{} : dir / "events.jsonl";
}

EventLog::EventLog(fs::path path) : path_(std::move(path)) {}

bool EventLog::Open() {
  if (opened_ && out_.good()) return true;
  out_.close();
  out_.clear();
  opened_ = false;
  // A file whose last line was cut short (a crash mid-write) gets its line ended first, so the
  // next report starts a line of its own and only the torn one is lost.
  std::error_code ec;
  bool endLine = false;
  // On an error file_size returns the largest value, which passes the size test, so ec is checked
  // after it. An empty file is left out because it has no last byte to seek to.
  if (fs::exists(path_, ec) && fs::file_size(path_, ec) > 0 && !ec) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(-1, std::ios::end);
    char last = '\n';
    if (in && in.get(last) && last != '\n') {
      endLine = true;
      engine::Log::Warning("events file {}: the last line is cut short; it is ended and kept as it is", path_.string());
    }
  }
  out_.open(path_, std::ios::binary | std::ios::app);
  if (!out_) return false;
  if (endLine) out_ << '\n';
  opened_ = true;
  return true;
}

void EventLog::Append(const char* service, const std::string& name, engine::Json parameters) {
  engine::Json line;
  line["service"] = service;
  line["name"] = name;
  line["parameters"] = std::move(parameters);
  line["time"] = TimeText();
  const std::string text = engine::DumpJson(line);
  engine::Log::Info("[{}] {}", service, text);
  if (path_.empty()) return;
  if (!Open()) {
    if (!failed_) engine::Log::Warning("events file {} cannot be opened; reports are not kept", path_.string());
    failed_ = true;
    return;
  }
  out_ << text << '\n';
  // The stream buffers, so a write error may only show once the line is flushed; the check below
  // relies on this.
  out_.flush();
  if (!out_) {
    if (!failed_) engine::Log::Warning("events file {} cannot be written; reports are not kept", path_.string());
    failed_ = true;
    // Part of the line may have reached the file. Dropping the flag makes the next report go
    // through the full Open, which looks at the last byte again.
    opened_ = false;
    return;
  }
  if (failed_) engine::Log::Info("events file {} is written again", path_.string());
  failed_ = false;
  ++written_;
}

void EventLog::TrackAdRevenue(const AdRevenueRecord& r) {
  engine::Json p;
  p["source"] = r.source;
  p["revenue"] = r.revenue;
  p["currency"] = r.currency;
  p["network"] = r.network;
  p["unit"] = r.unit;
  p["placement"] = r.placement;
  Append("attribution", "ad_revenue", std::move(p));
}

void EventLog::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
  // Starting from an object makes an event without parameters write {} and not null.
  engine::Json p = engine::Json::object();
  for (const AnalyticsParameter& a : parameters)
    std::visit([&p, &a](const auto& v) { p[a.name] = v; }, a.value);
  Append("analytics", name, std::move(p));
}

std::vector<engine::Json> ReadEventLog(const fs::path& path) {
  std::vector<engine::Json> events;
  std::ifstream in(path, std::ios::binary);
  if (!in) return events;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted too, so the number in the warning matches the line in the file.
    ++number;
    if (line.empty()) continue;
    engine::Json j = engine::Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      engine::Log::Warning("events file {}: line {} is not a JSON object; skipped", path.string(), number);
      continue;
    }
    events.push_back(std::move(j));
  }
  return events;
}

}  // namespace zumbly
