/*
 * Turns the program's arguments into a checked set of options and prepares the folder given with
 * --data-dir. ParseCommandLine walks the arguments once, checking each value by itself, then tests
 * the combinations and finally picks the run mode. Numbers go through ParseWhole, whose verdict
 * RangedNumber and SeedNumber turn into a message. The first problem ends the parse with exit code
 * 2, and user text quoted in a message passes through OneLine.
 */
#include "content/command_line.h"

#include "content/desktop_game.h"
#include "services/network_platform.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fmt/format.h>

namespace zumbly {

namespace fs = std::filesystem;

namespace {

enum class Number { Ok, NotANumber, OutOfRange };

// Whole decimal numbers only: "12", "-3"; not "12abc", " 12", "0x10" or "1e3".
template <typename T>
Number ParseWhole(const std::string& s, T& out) {
  // from_chars skips no spaces and accepts no plus sign, which gives the strict form. Use `out`
  // only when the result is Ok: "12abc" stores 12 before the leftover letters are noticed, while
  // an overflow leaves `out` untouched.
  const char* b = s.data();
  const char* e = b + s.size();
  if (b == e) return Number::NotANumber;
  auto [p, ec] = std::from_chars(b, e, out, 10);
  // Tested before the leftover check, so too many digits count as out of range even with letters
  // after them.
  if (ec == std::errc::result_out_of_range) return Number::OutOfRange;
  if (ec != std::errc() || p != e) return Number::NotANumber;
  return Number::Ok;
}

// A flag's number in [lo, hi]; a value beyond what any integer holds is out of range too.
bool RangedNumber(const std::string& flag, const std::string& value, long long lo, long long hi, long long& out,
                  std::string& error) {
  const std::string range = fmt::format("{} to {}", lo, hi);
  // Out of range is found in two places: 99999999999999999999 does not fit a long long and is
  // caught here, while 0 for --games parses and fails the bounds below.
  switch (ParseWhole(value, out)) {
    case Number::NotANumber:
      error = fmt::format("{} {} is not a number (a whole number from {})", flag, OneLine(value), range);
      return false;
    case Number::OutOfRange:
      error = fmt::format("{} {} is out of range ({})", flag, OneLine(value), range);
      return false;
    case Number::Ok:
      break;
  }
  if (out < lo || out > hi) {
    error = fmt::format("{} {} is out of range ({})", flag, OneLine(value), range);
    return false;
  }
  return true;
}

bool SeedNumber(const std::string& value, uint64_t& out, std::string& error) {
  const std::string range = fmt::format("0 to {}", std::numeric_limits<uint64_t>::max());
  // An unsigned from_chars takes a minus sign for no number at all. Reading the text as signed
  // first tells "-5", a number outside the range, from "-x", which is none; "-0" is refused as out
  // of range too.
  if (!value.empty() && value[0] == '-') {
    long long negative = 0;
    if (ParseWhole(value, negative) == Number::NotANumber) {
      error = fmt::format("--seed {} is not a number (a whole number from {})", OneLine(value), range);
      return false;
    }
    error = fmt::format("--seed {} is out of range ({})", OneLine(value), range);
    return false;
  }
  switch (ParseWhole(value, out)) {
    case Number::NotANumber:
      error = fmt::format("--seed {} is not a number (a whole number from {})", OneLine(value), range);
      return false;
    case Number::OutOfRange:
      error = fmt::format("--seed {} is out of range ({})", OneLine(value), range);
      return false;
    case Number::Ok:
      break;
  }
  return true;
}

}  // namespace

// Control characters become visible escapes: a tab turns into a backslash and a t, byte 0x1b into
// the four characters \x1b. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the 0x20 test without
    // this cast.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b != 0x7f) {
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else {
      out += fmt::format("\\x{:02x}", b);
    }
  }
  return out;
}

const char* UsageText() {
  return "usage: zumbly [--headless | --screenshot FILE.png] [--seed N] [--games N] [--drops N] "
         "[--bot random|greedy] [--data-dir DIR] [--player NAME] [--ads fill|empty|fail|slow]\n"
         "              [--record FILE]   (each finished game's replay record: FILE, then FILE.2, FILE.3, ...)\n"
         "       zumbly [--data-dir DIR] [--debug]   (--debug: the debug button on the board; F12 opens it anyway)\n"
         "       zumbly --screenshot FILE.png [--seed N] [--drops N | --until game-over] [--open POPUPKIND] [--ads ...]\n"
         "       zumbly --leaderboard daily|alltime [--data-dir DIR]\n"
         "       zumbly [--headless ...] --server URL [--daily-challenge]   (a game server: its boards, the player\n"
         "              record; headless games go to it with their replays; the challenge plays today's seed)\n"
         "       zumbly --leaderboard daily|alltime|challenge --server URL\n"
         "       zumbly --replay FILE   (plays a replay record back headless; prints its game-over line)\n";
}

// Options may come in any order, and a repeated one overwrites its earlier value: --seed 1 --seed
// 2 leaves 2.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine r;
  CommandLine& c = r.line;
  bool headless = false, help = false;
  // Returns a copy of the result as it stands: options read before the error stay set but no mode
  // has been picked, so look at the error first.
  auto fail = [&r](std::string message) {
    r.exitCode = 2;
    r.error = std::move(message);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A flag with a value needs an entry here as well as a branch below, or its value would be
    // read as the next option. The next argument is taken whatever it looks like: --player --debug
    // names the player "--debug".
    const bool takesValue =
        a == "--seed" || a == "--games" || a == "--drops" || a == "--screenshot" || a == "--bot" || a == "--data-dir" ||
        a == "--until" || a == "--open" || a == "--player" || a == "--leaderboard" || a == "--ads" ||
        a == "--record" || a == "--replay" || a == "--server";
    if (takesValue && i + 1 >= args.size()) return fail(a + " needs a value");
    const std::string value = takesValue ? args[++i] : std::string();
    long long n = 0;
    std::string error;
    if (a == "--headless") {
      headless = true;
    } else if (a == "--debug") {
      c.debug = true;
    } else if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--seed") {
      if (!SeedNumber(value, c.headless.seed, error)) return fail(error);
    } else if (a == "--games") {
      if (!RangedNumber(a, value, 1, kMaxGames, n, error)) return fail(error);
      c.headless.games = static_cast<int>(n);
    } else if (a == "--drops") {
      if (!RangedNumber(a, value, 0, kMaxDrops, n, error)) return fail(error);
      c.headless.drops = static_cast<int>(n);
      // 0 is a permitted count, so the number alone cannot show whether --drops was given.
      c.dropsGiven = true;
    } else if (a == "--screenshot") {
      if (value.empty()) return fail("--screenshot needs a file name");
      c.screenshot = value;
    } else if (a == "--bot") {
      if (value != "random" && value != "greedy") return fail(fmt::format("--bot {} is not a bot (random or greedy)", OneLine(value)));
      c.headless.bot = value;
    } else if (a == "--until") {
      if (value != "game-over") return fail(fmt::format("--until {} is not a moment to play to (game-over)", OneLine(value)));
      c.until = value;
    } else if (a == "--open") {
      if (!IsScreenshotPopupName(value))
        return fail(fmt::format("--open {} is not a popup ({})", OneLine(value), ScreenshotPopupNames()));
      c.open = value;
    } else if (a == "--ads") {
      if (!ParseHouseAdFill(value, c.headless.ads))
        return fail(fmt::format("--ads {} is not an ad behaviour (fill, empty, fail or slow)", OneLine(value)));
      c.adsGiven = true;
    } else if (a == "--data-dir") {
      if (value.empty()) return fail("--data-dir needs a folder");
      c.headless.dataDir = value;
    } else if (a == "--player") {
      if (value.empty()) return fail("--player needs a name");
      c.headless.player = value;
    } else if (a == "--leaderboard") {
      if (value != "daily" && value != "alltime" && value != "challenge")
        return fail(fmt::format("--leaderboard {} is not a board (daily, alltime, or challenge with --server)", OneLine(value)));
      c.leaderboard = value;
    } else if (a == "--server") {
      ServerAddress address;
      if (!ParseServerUrl(value, &address, &error)) return fail(OneLine(error));
      c.server = c.headless.server = value;
    } else if (a == "--daily-challenge") {
      c.dailyChallenge = true;
    } else if (a == "--record") {
      if (value.empty()) return fail("--record needs a file name");
      c.headless.recordPath = value;
    } else if (a == "--replay") {
      if (value.empty()) return fail("--replay needs a file name");
      c.replay = value;
    } else {
      return fail(fmt::format("unknown option '{}'", OneLine(a)));
    }
  }
  // Rules on combinations wait until the loop is done, so the order of the options does not
  // matter. They apply with --help as well: --help --debug --headless still fails.
  if (c.debug && (headless || !c.screenshot.empty() || !c.leaderboard.empty())) return fail("--debug goes with the window only");
  if (c.screenshot.empty() && (!c.until.empty() || !c.open.empty()))
    return fail(fmt::format("{} goes with --screenshot", c.until.empty() ? "--open" : "--until"));
  // A replay takes everything from its record; another option would only be ignored.
  if (!c.replay.empty() && args.size() != 2) return fail("--replay goes alone: the record holds everything else");
  if (!c.headless.recordPath.empty() && !headless) return fail("--record goes with --headless");
  if (c.leaderboard == "challenge" && c.server.empty()) return fail("--leaderboard challenge needs --server (the server sets the challenge)");
  if (c.dailyChallenge && c.server.empty()) return fail("--daily-challenge needs --server (the server sets the day's seed)");
  if (c.dailyChallenge && (!c.leaderboard.empty() || !c.screenshot.empty()))
    return fail("--daily-challenge goes with a game (headless or in the window)");
  if (!c.server.empty() && !c.screenshot.empty()) return fail("--server goes with a game or --leaderboard, not --screenshot");
  // The order decides when several modes would fit: --headless --screenshot a.png picks
  // Screenshot, and --headless --leaderboard daily picks Leaderboard.
  if (help) c.mode = RunMode::Help;
  else if (!c.replay.empty()) c.mode = RunMode::Replay;
  else if (!c.leaderboard.empty()) c.mode = RunMode::Leaderboard;
  else if (!c.screenshot.empty()) c.mode = RunMode::Screenshot;
  else if (headless) c.mode = RunMode::Headless;
  else c.mode = RunMode::Desktop;
  return r;
}

// Creates at most one level: for data/saves, the folder data must already exist. On failure the
// reason goes to `error`, which may be null.
bool PrepareDataDir(const std::string& dir, std::string* error) {
  auto say = [error](std::string m) {
    if (error) *error = std::move(m);
    return false;
  };
  // These overloads report through `ec` instead of throwing. If exists itself fails it returns
  // false, and the steps below go on to find the reason.
  std::error_code ec;
  const fs::path p(dir);
  if (fs::exists(p, ec)) {
    if (!fs::is_directory(p, ec)) return say(fmt::format("--data-dir {} exists but is not a folder", OneLine(dir)));
    return true;
  }
  // "dir/" names the folder itself; its parent is the one above.
  fs::path parent = (p.has_filename() ? p : p.parent_path()).parent_path();
  // A bare name such as "saves" has an empty parent path, which names no folder; the current
  // folder is meant.
  if (parent.empty()) parent = ".";
  if (!fs::is_directory(parent, ec))
    return say(fmt::format("--data-dir {}: the folder it would go in, {}, does not exist", OneLine(dir), OneLine(parent.string())));
  // create_directory also returns false, with `ec` clear, when the folder is already there,
  // perhaps made by another process since the check above; that counts as success.
  if (!fs::create_directory(p, ec) && ec)
    return say(fmt::format("--data-dir {} cannot be created ({})", OneLine(dir), ec.message()));
  return true;
}

}  // namespace zumbly
