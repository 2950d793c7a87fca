// Stored SQLite files that turn out damaged are kept for a look, not deleted.
#pragma once

#include <filesystem>
#include <optional>

namespace engine {

// Moves "<file>" to "<file>.corrupt-<n>" with the first free n, and its write-ahead log with it:
// left behind, SQLite would replay the old log into the fresh file. The shared-memory index is
// removed. Returns the new name, or nothing when the file could not be moved. No SQLite
// connection may hold the file while it moves.
std::optional<std::filesystem::path> MoveDatabaseAside(const std::filesystem::path& file);

}  // namespace engine
