// What a client sends the score server, on any bytes: every request body and parameter through
// the same readers the handlers use, and the replay record reader the replay workers use. Each
// reader either takes the input, and what it took holds what the handlers rely on, or refuses it
// with a client error whose JSON answer can be written; nothing else ever escapes.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "content/replay_record.h"
#include "engine/utf8.h"
#include "fuzz_support.h"
#include "requests.h"
#include "security.h"

namespace {

using json = nlohmann::json;

bool ValidUtf8(const std::string& s) { return engine::EncodeUtf8(engine::DecodeUtf8(s)) == s; }

// A refusal is a client error, one line, that goes out as the JSON answer the server writes.
void CheckRefusal(const zserver::ApiError& e) {
  FUZZ_CHECK(e.status == 400 || e.status == 413);
  FUZZ_CHECK(e.code == zserver::CodeOf(e.status));
  FUZZ_CHECK(!e.message.empty() && e.message.find('\n') == std::string::npos);
  FUZZ_CHECK(ValidUtf8(e.message));
  (void)json({{"error", e.code}, {"message", e.message}}).dump();
}

template <typename F>
void Read(F f) {
  try {
    f();
  } catch (const zserver::ApiError& e) {
    CheckRefusal(e);
  }
}

// The record reader: a refusal is one line (it reaches the player in a 422, and is valid UTF-8
// whenever the record was, as every record from a JSON body is); a record it takes is written
// back as one it takes again the same.
void CheckRecord(const std::string& bytes) {
  zumbly::ReplayRecord r;
  std::string error;
  if (!zumbly::ParseReplay(bytes, &r, &error)) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    if (ValidUtf8(bytes)) {
      FUZZ_CHECK(ValidUtf8(error));
      (void)json({{"ok", false}, {"error", error}}).dump();
    }
    return;
  }
  const std::string again = zumbly::FormatReplay(r);
  zumbly::ReplayRecord back;
  FUZZ_CHECK(zumbly::ParseReplay(again, &back, &error));
  FUZZ_CHECK(zumbly::FormatReplay(back) == again);
  FUZZ_CHECK(back.seed == r.seed && back.game == r.game && back.endFrame == r.endFrame && back.inputs.size() == r.inputs.size());
}

// The bytes with their last line replaced by the checksum they should carry, so that the
// fuzzer reaches the reader past the checksum as a forger would, who can always compute it.
std::string Resummed(const std::string& bytes) {
  std::string s = bytes;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  size_t cut = s.rfind('\n');
  s.resize(cut == std::string::npos ? 0 : cut + 1);
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a 64, as records sum themselves
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char line[32];
  std::snprintf(line, sizeof line, "checksum %016llx\n", static_cast<unsigned long long>(h));
  return s + line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zumbly::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zserver;
  zumbly::fuzz::ClearLog();
  const std::string body(zumbly::fuzz::Text(data, size));
  Read([&] {
    std::string device = ParseSignIn(body);
    FUZZ_CHECK(ValidDeviceKey(device));
  });
  Read([&] {
    std::string name = ParseName(body);
    FUZZ_CHECK(CheckName(name).empty());
    (void)json({{"name", name}}).dump();  // the answer echoes it
  });
  Read([&] {
    ScoreSubmission s = ParseSubmission(body);
    FUZZ_CHECK(s.score >= 0);
    FUZZ_CHECK(s.cycle == "alltime" || s.cycle == "challenge");
    CheckRecord(s.replay);
    CheckRecord(Resummed(s.replay));
  });
  Read([&] {
    SlotWrite w = ParseSlotWrite(body);
    FUZZ_CHECK(w.version >= 0 && w.version < INT64_MAX);  // version + 1 is stored
    FUZZ_CHECK(w.data.size() <= kMaxSlotData);
    (void)json({{"data", w.data}}).dump();  // a read of the slot echoes it
  });
  // The parts of a path and a query string.
  Read([&] { FUZZ_CHECK(ValidSlotKey(CheckedSlotKey(body))); });
  Read([&] {
    int n = ParseRows(body);
    FUZZ_CHECK(n >= 1 && n <= 100);
  });
  Read([&] {
    std::vector<std::string> ids = ParseIds(body);
    FUZZ_CHECK(ids.size() <= kMaxIds);
    for (const std::string& id : ids) FUZZ_CHECK(!id.empty() && id.find(',') == std::string::npos);
  });
  CheckRecord(body);
  CheckRecord(Resummed(body));
  return 0;
}
