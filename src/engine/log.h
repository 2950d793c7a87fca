// The engine's log. Every line goes to stderr (unless muted) and into a ring that tests read.
#pragma once

#include <fmt/format.h>

#include <iterator>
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

  // Lines are formatted on the stack, and an info line nobody reads or sees is not formatted at
  // all: the game logs a few on every vibration and the like, and a frame should not allocate.
  template <typename... Args>
  static void Info(fmt::format_string<Args...> f, Args&&... args) {
    if (InfoWanted()) Format(LogLevel::Info, f, std::forward<Args>(args)...);
  }
  template <typename... Args>
  static void Warning(fmt::format_string<Args...> f, Args&&... args) {
    Format(LogLevel::Warning, f, std::forward<Args>(args)...);
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> f, Args&&... args) {
    Format(LogLevel::Error, f, std::forward<Args>(args)...);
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
  static bool InfoWanted();  // echoed or kept
  template <typename... Args>
  static void Format(LogLevel level, fmt::format_string<Args...> f, Args&&... args) {
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), f, std::forward<Args>(args)...);
    Write(level, std::string_view(line.data(), line.size()));
  }
};

}  // namespace engine
