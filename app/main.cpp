// Zumbly: the desktop game, and its headless mode for autoplay and benchmarks.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "content/command_line.h"
#include "content/desktop_game.h"
#include "content/headless_game.h"
#include "content/leaderboard_print.h"
#include "content/no_window.h"
#include "content/replay_record.h"
#include "content/replay_verify.h"
#include "engine/log.h"
#include "services/network_platform.h"

// Parses the command line, then runs the one mode it names and turns the result into the exit
// code. Help and replay return early; the other modes share a copy of the headless options, which
// the daily challenge may change and whose data folder is prepared before any of them starts.
// Messages about the run go to stderr, so stdout carries only what was asked for. A replay that
// can't be loaded or is refused, or a data folder that can't be prepared, gives 2; a mode that
// fails later gives 1.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  zumbly::ParsedCommandLine parsed = zumbly::ParseCommandLine(args);
  if (parsed.exitCode != 0) {
    std::fprintf(stderr, "zumbly: %s\n%s", parsed.error.c_str(), zumbly::UsageText());
    return parsed.exitCode;
  }
  const zumbly::CommandLine& c = parsed.line;
  if (c.mode == zumbly::RunMode::Help) {
    std::fputs(zumbly::UsageText(), stdout);
    return 0;
  }
  // Handled before the challenge and the data folder, so a replay neither asks the server for a
  // seed nor prepares a folder.
  if (c.mode == zumbly::RunMode::Replay) {
    zumbly::ReplayRecord record;
    std::string why;
    if (!zumbly::LoadReplay(c.replay, &record, &why)) {
      std::fprintf(stderr, "zumbly: --replay %s: %s\n", zumbly::OneLine(c.replay).c_str(), zumbly::OneLine(why).c_str());
      return 2;
    }
    zumbly::ReplayOutcome r = zumbly::PlayReplay(record, &std::cout);
    if (r.status != zumbly::ReplayOutcome::Status::Played) {
      std::fprintf(stderr, "zumbly: --replay %s: %s\n", zumbly::OneLine(c.replay).c_str(), zumbly::OneLine(r.error).c_str());
      return r.status == zumbly::ReplayOutcome::Status::Refused ? 2 : 1;
    }
    return 0;
  }
  // A copy, since the challenge below overwrites the seed and cycle while c stays as parsed.
  zumbly::HeadlessOptions o = c.headless;
  std::optional<uint64_t> challengeSeed;
  if (c.dailyChallenge) {
    // The day's seed is asked once, before the game; without it the game is an ordinary one.
    zumbly::DailyChallenge today;
    std::string why;
    bool answered = false;
    if (zumbly::FetchDailyChallenge(c.server, &today, &why, &answered)) {
      challengeSeed = today.seed;
      // Replaces any seed already in the options, so headless and screenshot runs get the day's
      // seed too.
      o.seed = today.seed;
      o.cycle = "challenge";
      std::fprintf(stderr, "zumbly: the daily challenge of %s\n", today.day.c_str());
    } else {
      // The player hears what it means for their game; the log keeps what went wrong.
      engine::Log::Warning("the daily challenge did not load from {}: {}", c.server, zumbly::OneLine(why));
      std::fprintf(stderr, "zumbly: %s\n", zumbly::DailyChallengeOfflineLine(answered).c_str());
    }
  }
  if (!o.dataDir.empty()) {
    std::string why;
    if (!zumbly::PrepareDataDir(o.dataDir, &why)) {
      std::fprintf(stderr, "zumbly: %s\n", zumbly::OneLine(why).c_str());
      return 2;
    }
  }
  if (c.mode == zumbly::RunMode::Leaderboard) {
    std::string why;
    const bool printed = c.server.empty() ? zumbly::PrintLeaderboard(c.leaderboard, o.dataDir, std::cout, &why)
                                          : zumbly::PrintServerLeaderboard(c.server, c.leaderboard, std::cout, &why);
    if (!printed) {
      std::fprintf(stderr, "zumbly: %s\n", zumbly::OneLine(why).c_str());
      return 1;
    }
    return 0;
  }
  if (c.mode == zumbly::RunMode::Screenshot) {
    zumbly::ScreenshotOptions so;
    so.path = c.screenshot;
    so.seed = o.seed;
    // Without the flag the screenshot keeps its own default, not the headless one; the same goes
    // for ads below.
    if (c.dropsGiven) so.drops = o.drops;
    so.dataDir = o.dataDir;
    so.until = c.until;
    so.open = c.open;
    if (c.adsGiven) so.ads = o.ads;
    std::string why;
    if (!zumbly::RunScreenshot(so, &why)) {
      std::fprintf(stderr, "zumbly: no screenshot: %s\n", zumbly::OneLine(why).c_str());
      return 1;
    }
    return 0;
  }
  if (c.mode == zumbly::RunMode::Desktop) {
    std::string why;
    // The values are matched to fields by position, so their order must follow the struct's.
    // challengeSeed stays empty unless the fetch succeeded.
    if (zumbly::RunDesktop({o.dataDir, o.player, c.debug, o.ads, c.server, challengeSeed, o.cycle}, &why)) return 0;
    // A desktop run that fails falls back to this and still exits with 0.
    zumbly::PlayWithoutWindow(o, why, stderr);
    return 0;
  }
  zumbly::RunHeadless(o, std::cout);
  return 0;
}
