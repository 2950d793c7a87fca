/*
 * Plays a record through RunHeadless and sorts the result into refused, diverged or played. An
 * outcome starts as Refused, so the early returns need to fill in only the error. Text input is
 * parsed first and then takes the same path as a record.
 */
#include "content/replay_verify.h"

#include <sstream>

#include "content/headless_game.h"

namespace zumbly {

ReplayOutcome PlayReplay(const ReplayRecord& record, std::ostream* out) {
  ReplayOutcome o;
  if (!FlavourReplaysHere(record.flavour, &o.error)) return o;
  HeadlessOptions ro;
  ro.seed = record.seed;
  ro.ads = record.ads;
  ro.replay = &record;
  std::ostringstream lines;
  HeadlessResult r = RunHeadless(ro, lines);
  // A record of version 3 is its game alone; an older one plays its run up to that game.
  const int games = record.version >= 3 ? 1 : record.game;
  if (r.replayDiverged || r.gamesFinished < games) {
    o.status = ReplayOutcome::Status::Diverged;
    o.error = "the replayed game did not end as recorded";
    return o;
  }
  o.status = ReplayOutcome::Status::Played;
  o.score = r.lastScore;
  // The trailing newlines are cut so the stored text is the bare line; the stream gets one back.
  o.gameOver = lines.str();
  while (!o.gameOver.empty() && o.gameOver.back() == '\n') o.gameOver.pop_back();
  if (out) *out << o.gameOver << std::endl;
  return o;
}

ReplayOutcome PlayReplayText(const std::string& bytes, std::ostream* out) {
  ReplayRecord record;
  ReplayOutcome o;
  if (!ParseReplay(bytes, &record, &o.error)) return o;
  return PlayReplay(record, out);
}

}  // namespace zumbly
