// The engine's log. Every line goes to stderr (unless muted) and into a ring that tests read.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string message;
};

class Log {
 public:
  static void Write(LogLevel level, std::string_view message);

  template <typename... Args>
  static void Info(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Warning(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
  }

  // What tests read: the entries kept since the last Clear (info lines are kept only when asked).
  static const std::vector<LogEntry>& Entries();
  static std::vector<std::string> Messages(LogLevel level);
  static bool Contains(LogLevel level, std::string_view fragment);
  static void Clear();

  // Echo to stderr: info lines are quiet by default, warnings and errors are echoed.
  static void SetEcho(bool warnings, bool info);
  static void SetKeepInfo(bool keep);

 private:
  static constexpr size_t kMaxEntries = 4096;
};

}  // namespace engine
