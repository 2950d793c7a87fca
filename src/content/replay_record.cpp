/*
 * Turns a replay record into text and back, and judges which records this build can play and which
 * starts are fair. FormatReplay and ParseReplay mirror each other line by line under the same
 * version tests, so a change to one needs the same change in the other. Floats travel as their bit
 * patterns and come back exactly equal. SaveReplay and LoadReplay add only the file access around
 * those two. Failure is a false return with one line in a string the caller may leave null, and a
 * failed parse leaves the caller's record untouched.
 */
#include "content/replay_record.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/float_path.h"
#include "engine/random.h"
#include "game/saved_board.h"

namespace zumbly {

namespace {

constexpr const char* kMagic = "zumbly-replay";

// The multiplication is meant to wrap at 64 bits. Reading each byte as unsigned matters: a signed
// char above 0x7f would be sign-extended and flip the upper bits of the hash, giving another sum.
uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Succeeds only if the number takes up the whole of `s`: "12x" stops early and fails, and so do an
// overflow, a leading space, a plus sign or, for an unsigned type, a minus. `out` may already be
// written when it fails, as "12x" leaves 12 there.
template <typename T>
bool Whole(std::string_view s, T& out, int base = 10) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && p == s.data() + s.size();
}

// The words are views into `line`, so they are good only until that text changes. Two spaces in a
// row give an empty word, which the callers' word counts then refuse; a single trailing space adds
// none.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  size_t i = 0;
  while (i < line.size()) {
    size_t j = line.find(' ', i);
    if (j == std::string_view::npos) j = line.size();
    w.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  return w;
}

// Takes exactly eight hex digits, as FormatReplay pads them: 3f800000 gives 1.0. Infinities and
// NaN pass here, so the time scale is checked for them separately.
bool FloatBits(std::string_view s, float& out) {
  uint32_t bits = 0;
  if (s.size() != 8 || !Whole(s, bits, 16)) return false;
  out = std::bit_cast<float>(bits);
  return true;
}

}  // namespace

std::string BuildFlavour() {
  // The board's maths comes from engine/float_path on every build, and x86-64 and wasm32 do
  // plain IEEE float and double arithmetic, so those two share records. Another architecture
  // (another compiler's Box2D, maybe with fused multiply-adds) is kept apart until shown equal.
#if defined(__EMSCRIPTEN__) || defined(__x86_64__)
  return engine::kFloatPathName;
#elif defined(__aarch64__)
  // The suffix makes the names differ, so FlavourReplaysHere refuses records from another
  // architecture even when the float path has the same name.
  return std::string(engine::kFloatPathName) + "-aarch64";
#elif defined(__i386__)
  return std::string(engine::kFloatPathName) + "-i386";
#else
  return std::string(engine::kFloatPathName) + "-other";
#endif
}

// The names must match exactly. The rfind calls with position 0 are prefix tests that choose the
// wording of the refusal; they never let a record through.
bool FlavourReplaysHere(const std::string& flavour, std::string* error) {
  const std::string here = BuildFlavour();
  if (flavour == here) return true;
  if (error) {
    // Records made before the builds shared one float path named the build that made them.
    const bool older = flavour.rfind("native-", 0) == 0 || flavour.rfind("browser-", 0) == 0;
    *error = older ? fmt::format("recorded by the {} build on its own maths library; this build replays records of "
                                 "float path {} only",
                                 flavour, here)
                   : fmt::format("recorded by the {} build; this is the {} build", flavour, here);
  }
  return false;
}

bool RecordableStartBoard(const std::string& board, std::string* why) {
  if (board.empty()) return true;
  SavedBoard b;
  std::string reason;
  // A line break is looked for first because the board is written as one line of the record, and a
  // break would shift every field after it. ReadSavedBoard puts its own reason in `reason`, which
  // is why the next branch is empty.
  if (board.find_first_of("\r\n") != std::string::npos) reason = "it spans lines";
  else if (!ReadSavedBoard(board, BoardBounds{}, b, reason)) {
  } else if (!b.fruits.empty()) reason = "it has pieces on it";
  else if (b.score != 0) reason = "it has points already";
  else return true;
  if (why) *why = reason;
  return false;
}

// The generator's state is compared only from version 3 on. Older records carry no such line, so a
// parsed version 2 record with seed 7 still holds the default state, that of seed 1. The game
// number counts only for whole runs: a version 3 record of game 5 passes if its state and board
// do.
bool StartsFromItsSeed(const ReplayRecord& r, std::string* why) {
  std::string reason;
  if (r.version >= 3 && r.random != engine::Random::StateForSeed(r.seed))
    reason = "it starts from a later state of the random generator than its seed gives";
  else if (!r.board.empty()) reason = "it starts from a stored board, which names its first two pieces";
  else if (r.WholeRun() && r.game != 1) reason = "it is not the first game played on its seed";
  else return true;
  if (why) *why = reason;
  return false;
}

std::string FormatReplay(const ReplayRecord& r) {
  const int version = std::clamp(r.version, 1, kReplayVersion);
  std::string s = fmt::format("{} {}\nflavour {}\nseed {}\n", kMagic, version, r.flavour, r.seed);
  if (version >= 3) s += fmt::format("random {:016x}\n", r.random);
  s += fmt::format("ads {}\nbest {}\n", HouseAdFillName(r.ads), r.best);
  // The dash stands for no board because the parser takes an empty value for a missing line.
  if (version >= 2) s += fmt::format("board {}\n", r.board.empty() ? std::string("-") : r.board);
  if (version >= 4)
    s += fmt::format("source {}\ndraws {}\n", r.source == ReplaySource::Window ? "window" : "bot", r.startDraws);
  s += fmt::format("game {}\nend {}\ninputs {}\n", r.game, r.endFrame, r.inputs.size());
  // The kind's enum value is itself the letter in the file, and the parser casts it straight back,
  // so changing those values changes the format. A drop has no position to write.
  for (const ReplayInput& in : r.inputs) {
    if (in.input.kind == GameManager::BoardInput::Kind::Drop) s += fmt::format("{} d\n", in.frame);
    else
      s += fmt::format("{} {} {:08x} {:08x}\n", in.frame, static_cast<char>(in.input.kind),
                       std::bit_cast<uint32_t>(in.input.pos.x), std::bit_cast<uint32_t>(in.input.pos.y));
  }
  if (version >= 4) {
    s += fmt::format("events {}\n", r.events.size());
    for (const ReplayEvent& e : r.events) {
      if (e.kind == ReplayEvent::Kind::TimeScale)
        s += fmt::format("{} s {:08x}\n", e.frame, std::bit_cast<uint32_t>(e.scale));
      else
        s += fmt::format("{} {}\n", e.frame, static_cast<char>(e.kind));
    }
  }
  // The hash is taken before the line is appended, so it covers everything up to and including the
  // newline above it, the same range ParseReplay hashes.
  s += fmt::format("checksum {:016x}\n", Fnv1a64(s));
  return s;
}

// The header is judged before the checksum, so a foreign file or an unknown version gets its own
// message instead of being called damaged. The fields are read only once the checksum matches.
bool ParseReplay(const std::string& bytes, ReplayRecord* out, std::string* error) {
  auto fail = [error](std::string m) {
    if (error) *error = std::move(m);
    return false;
  };
  std::string_view all(bytes);
  size_t eol = all.find('\n');
  std::vector<std::string_view> head = Words(all.substr(0, eol));
  if (eol == std::string_view::npos || head.size() != 2 || head[0] != kMagic) return fail("not a replay record");
  int version = 0;
  if (!Whole(head[1], version)) return fail("not a replay record (its version is not a number)");
  if (version < 1 || version > kReplayVersion)
    return fail(fmt::format("replay record version {} is not one this build reads (versions 1 to {})", head[1], kReplayVersion));
  // The checksum line is the last; whatever is cut off or changed above it shows here.
  if (all.empty() || all.back() != '\n') return fail("the replay record is truncated");
  // Finds the newline before the last line by skipping the final one. With a header line alone
  // there is none, and npos + 1 wraps to 0: the header is then taken for the checksum line and
  // refused as truncated.
  size_t last = all.rfind('\n', all.size() - 2);
  std::vector<std::string_view> sum = Words(all.substr(last + 1, all.size() - last - 2));
  uint64_t want = 0;
  if (sum.size() != 2 || sum[0] != "checksum" || sum[1].size() != 16 || !Whole(sum[1], want, 16))
    return fail("the replay record is truncated");
  if (want != Fnv1a64(all.substr(0, last + 1))) return fail("the replay record is damaged (its checksum does not match)");

  ReplayRecord r;
  r.version = version;
  std::istringstream in(std::string(all.substr(eol + 1, last - eol)));
  std::string line;
  // Reads one line and returns what follows "name ", so the calls must come in the order the lines
  // were written. A missing line, another name and an empty value all give an empty view, which
  // Whole refuses. The view points into `line` and dies with the next read, so text to be kept is
  // copied.
  auto field = [&](const char* name) -> std::string_view {
    if (!std::getline(in, line)) return {};
    std::string_view v(line);
    std::string prefix = std::string(name) + " ";
    if (v.substr(0, prefix.size()) != prefix) return {};
    return v.substr(prefix.size());
  };
  size_t count = 0;
  std::string_view v;
  r.flavour = std::string(field("flavour"));
  if (r.flavour.empty()) return fail("the replay record has no build flavour");
  if (!Whole(field("seed"), r.seed)) return fail("the replay record's seed is not a number");
  if (version >= 3) {
    v = field("random");
    if (v.size() != 16 || !Whole(v, r.random, 16) || r.random == 0)
      return fail("the replay record's random state is not one (16 hex digits, not all zero)");
  }
  v = field("ads");
  if (!ParseHouseAdFill(v, r.ads)) return fail("the replay record's ad behaviour is unknown");
  if (!Whole(field("best"), r.best) || r.best < 0) return fail("the replay record's best score is not a number");
  if (version >= 2) {
    v = field("board");
    if (v.empty()) return fail("the replay record has no board line");
    if (v != "-") r.board = std::string(v);
    std::string why;
    if (!RecordableStartBoard(r.board, &why)) return fail(fmt::format("the replay record's board is not an empty start ({})", why));
  }
  // The source is read before the draws and the events because both are allowed only for a
  // window's run.
  if (version >= 4) {
    v = field("source");
    if (v == "window") r.source = ReplaySource::Window;
    else if (v != "bot") return fail("the replay record's source is unknown");
    // A handful at most (the music's tune, twice); a large count would only make a replay slow.
    if (!Whole(field("draws"), r.startDraws) || r.startDraws < 0 || r.startDraws > 16 ||
        (r.startDraws > 0 && r.source != ReplaySource::Window))
      return fail("the replay record's start draws are not a small number of a window's run");
  }
  if (!Whole(field("game"), r.game) || r.game < 1) return fail("the replay record's game number is not a number");
  if (!Whole(field("end"), r.endFrame) || r.endFrame < 0) return fail("the replay record's end frame is not a number");
  // A huge count costs nothing up front: no room is reserved for it, and the loop stops at the
  // first missing line.
  if (!Whole(field("inputs"), count)) return fail("the replay record's input count is not a number");
  // Frames may repeat but not go back: 120, 120, 122 passes and 122, 120 does not. Starting from 0
  // also refuses negative frames.
  int64_t previous = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!std::getline(in, line)) return fail(fmt::format("the replay record ends after {} of its {} inputs", i, count));
    std::vector<std::string_view> w = Words(line);
    ReplayInput ri;
    const bool framed = w.size() >= 2 && Whole(w[0], ri.frame) && ri.frame >= previous && ri.frame <= r.endFrame;
    const bool drop = w.size() == 2 && w[1] == "d";
    // Board points came with version 4.
    const bool kindKnown = w.size() == 4 && (w[1] == "m" || w[1] == "l" || (version >= 4 && (w[1] == "M" || w[1] == "L")));
    // The word count is tested first, so w[2] and w[3] exist by the time they are read.
    const bool pointed = kindKnown && FloatBits(w[2], ri.input.pos.x) && FloatBits(w[3], ri.input.pos.y);
    if (!framed || !(drop || pointed)) return fail(fmt::format("the replay record's input {} is malformed", i + 1));
    ri.input.kind = drop ? GameManager::BoardInput::Kind::Drop : static_cast<GameManager::BoardInput::Kind>(w[1][0]);
    previous = ri.frame;
    r.inputs.push_back(ri);
  }
  if (version >= 4) {
    if (!Whole(field("events"), count)) return fail("the replay record's event count is not a number");
    if (count > 0 && r.source != ReplaySource::Window) return fail("the replay record has events but was played by the bot");
    // Events keep their own frame order, independent of the inputs', so the comparison starts
    // over.
    previous = 0;
    for (size_t i = 0; i < count; ++i) {
      if (!std::getline(in, line)) return fail(fmt::format("the replay record ends after {} of its {} events", i, count));
      std::vector<std::string_view> w = Words(line);
      ReplayEvent e;
      const bool framed = w.size() >= 2 && w[1].size() == 1 && Whole(w[0], e.frame) && e.frame >= previous && e.frame <= r.endFrame;
      // A badly framed line gets the letter 0, which matches no kind, so both tests below fail on
      // it.
      const char k = framed ? w[1][0] : 0;
      const bool scaled = k == 's' && w.size() == 3 && FloatBits(w[2], e.scale) && std::isfinite(e.scale) && e.scale >= 0;
      const bool plain = (k == 'c' || k == 'n' || k == 'r' || k == 'R') && w.size() == 2;
      if (!scaled && !plain) return fail(fmt::format("the replay record's event {} is malformed", i + 1));
      e.kind = static_cast<ReplayEvent::Kind>(k);
      previous = e.frame;
      r.events.push_back(e);
    }
  }
  // Catches counts that are too small. In version 4 a surplus input line fails sooner, where the
  // events line is expected.
  if (std::getline(in, line)) return fail("the replay record has lines after its inputs");
  *out = std::move(r);
  return true;
}

// Writes a file beside the target and renames it over, so a failed write leaves an earlier record
// at `path` as it was.
bool SaveReplay(const std::string& path, const ReplayRecord& record, std::string* error) {
  const std::string tmp = path + ".part";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << FormatReplay(record);
    // Buffered data may fail only as it goes out, so the flush is what gets tested. The inner
    // block then closes the file before the rename.
    if (!f.flush()) {
      if (error) *error = fmt::format("cannot write the replay record {}", path);
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = fmt::format("cannot write the replay record {}", path);
    return false;
  }
  return true;
}

// Opened as binary so that no newline is translated, which would change the checksum.
bool LoadReplay(const std::string& path, ReplayRecord* out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot be read";
    return false;
  }
  std::ostringstream s;
  s << f.rdbuf();
  return ParseReplay(s.str(), out, error);
}

}  // namespace zumbly
