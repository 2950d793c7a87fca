/*
 * Keeps log lines in one process-wide state and prints them to stderr. Printing and keeping are
 * decided separately: a muted warning is still stored, and an info line can be printed without
 * being stored. The queries see only what was stored and has not been cleared or pushed out since.
 */
#include "engine/log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
  std::vector<LogEntry> entries;
  bool echoWarnings = true;
  bool echoInfo = false;
  bool keepInfo = false;
};
LogState& State() {
  static LogState s;
  return s;
}
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  bool echo = level == LogLevel::Info ? s.echoInfo : s.echoWarnings;
  // The view need not end in a zero byte, so its length is passed along.
  if (echo) std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
  if (level == LogLevel::Info && !s.keepInfo) return;
  // When the list is full the oldest entry makes room, so the latest lines survive.
  if (s.entries.size() >= kMaxEntries) s.entries.erase(s.entries.begin());
  s.entries.push_back({level, std::string(message)});
}

bool Log::InfoWanted() {
  const LogState& s = State();
  return s.echoInfo || s.keepInfo;
}

// This is the live list, not a copy: later writes and Clear change it under the caller.
const std::vector<LogEntry>& Log::Entries() { return State().entries; }

std::vector<std::string> Log::Messages(LogLevel level) {
  std::vector<std::string> out;
  for (const auto& e : State().entries)
    if (e.level == level) out.push_back(e.message);
  return out;
}

bool Log::Contains(LogLevel level, std::string_view fragment) {
  for (const auto& e : State().entries)
    if (e.level == level && e.message.find(fragment) != std::string::npos) return true;
  return false;
}

void Log::Clear() { State().entries.clear(); }

void Log::SetEcho(bool warnings, bool info) {
  State().echoWarnings = warnings;
  State().echoInfo = info;
}

void Log::SetKeepInfo(bool keep) { State().keepInfo = keep; }

}  // namespace engine
