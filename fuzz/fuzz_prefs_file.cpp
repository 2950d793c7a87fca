// The preferences file on any bytes: opening it never crashes; a file that cannot be used is
// moved aside and a fresh store works; a file that opens serves every key without error.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/prefs.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {
fs::path& Dir() {
  static fs::path dir;
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zumbly::fuzz::QuietLog();
  // A memory-backed folder where there is one: every input is a file written, synced and
  // checkpointed, and a disk's syncs would leave the fuzzer a few runs a second.
  std::error_code ec;
  fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "zumbly-fuzz-prefs-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  Dir() = tmpl;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Dir(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zumbly::fuzz::ClearLog();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Dir(), ec)) fs::remove(entry.path(), ec);
  const fs::path file = Dir() / engine::PlayerPrefs::kFileName;
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  std::unique_ptr<engine::SqlitePrefsStore> store = engine::SqlitePrefsStore::Open(file);
  FUZZ_CHECK(store);  // the folder is ours: a bad file is moved aside, never a reason to give up
  for (const char* key : {"BGM", "Sound", "Language", "FruitSkin", "Coin", "CoinRewardTime", "Skin0", "Skin11", "GameData", "CloudData"})
    (void)store->Read(key);
  store->Write("Coin", int32_t{7});
  store->Flush();
  std::optional<engine::PrefValue> coin = store->Read("Coin");
  FUZZ_CHECK(coin && std::get<int32_t>(*coin) == 7);
  FUZZ_CHECK(engine::Log::Messages(engine::LogLevel::Error).empty());
  return 0;
}
