/*
 * Renames a damaged database and its write-ahead log to a free numbered name, leaving the old name
 * open for a fresh database.
 */
#include "engine/db_file.h"

#include <string>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

}  // namespace

std::optional<fs::path> MoveDatabaseAside(const fs::path& file) {
  std::error_code ec;
  fs::path target;
  for (int n = 1;; ++n) {
    target = WithSuffix(file, ".corrupt-" + std::to_string(n));
    // A leftover log alone also makes a number taken, so an old log never pairs with this file.
    if (!fs::exists(target, ec) && !fs::exists(WithSuffix(target, "-wal"), ec)) break;
  }
  fs::rename(file, target, ec);
  if (ec) return std::nullopt;
  fs::path wal = WithSuffix(file, "-wal");
  if (fs::exists(wal, ec)) fs::rename(wal, WithSuffix(target, "-wal"), ec);
  fs::remove(WithSuffix(file, "-shm"), ec);
  return target;
}

}  // namespace engine
