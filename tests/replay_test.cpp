// Replay records through the real binary: seeded bot games recorded, replayed to the same
// game-over line, and records that are cut short, damaged or of another version refused.
#include <gtest/gtest.h>

#include <bit>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_zumbly.h"
#include "content/replay_record.h"
#include "content/replay_verify.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "game/saved_board.h"

using namespace zumbly;
namespace fs = std::filesystem;

namespace {
using test::Outcome;
using test::Zumbly;

std::vector<nlohmann::json> GameOvers(const std::string& text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    nlohmann::json j = nlohmann::json::parse(line);
    if (j["event"] == "game_over") {
      j.erase("wall_ms");
      out.push_back(j);
    }
  }
  return out;
}

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A record's text changed by hand, with its checksum line made again over the change.
std::string Resealed(std::string text) {
  text.erase(text.rfind("checksum"));
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char ch : text) h = (h ^ ch) * 0x100000001b3ull;
  return text + fmt::format("checksum {:016x}\n", h);
}

fs::path FreshDir() {
  fs::path d = fs::path(::testing::TempDir()) / ("zumbly_replay_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(Replay, BotGamesReplayToTheSameGameOverLine) {
  const fs::path dir = FreshDir();
  struct Case {
    const char* bot;
    int seed;
  };
  for (Case c : {Case{"random", 3}, Case{"greedy", 11}}) {
    const fs::path rec = dir / (std::string(c.bot) + ".zrec");
    Outcome played = Zumbly(fmt::format("--headless --games 2 --seed {} --bot {} --record {}", c.seed, c.bot, rec.string()));
    ASSERT_EQ(played.code, 0) << played.err;
    std::vector<nlohmann::json> want = GameOvers(played.out);
    ASSERT_EQ(want.size(), 2u);
    // Each game's record is that game alone: the second begins where the first left the random
    // generator and the stored board, and its frames count from there.
    const fs::path files[] = {rec, fs::path(rec.string() + ".2")};
    ReplayRecord first, second;
    std::string why;
    ASSERT_TRUE(LoadReplay(files[0].string(), &first, &why)) << why;
    ASSERT_TRUE(LoadReplay(files[1].string(), &second, &why)) << why;
    EXPECT_EQ(second.version, kReplayVersion);
    EXPECT_EQ(second.game, 2);
    EXPECT_EQ(first.random, engine::Random::StateForSeed(static_cast<uint64_t>(c.seed)));
    EXPECT_NE(second.random, first.random);
    EXPECT_FALSE(second.board.empty());  // the pieces the first game's end left to come next
    EXPECT_EQ(second.seed, first.seed);
    ASSERT_FALSE(second.inputs.empty());
    EXPECT_LT(second.inputs.front().frame, first.endFrame);
    for (int g = 0; g < 2; ++g) {
      Outcome replayed = Zumbly("--replay " + files[g].string());
      ASSERT_EQ(replayed.code, 0) << c.bot << " game " << g + 1 << ": " << replayed.err;
      std::vector<nlohmann::json> got = GameOvers(replayed.out);
      ASSERT_EQ(got.size(), 1u) << replayed.out;
      EXPECT_EQ(got[0], want[g]) << c.bot << " game " << g + 1;
    }
  }

  // The board acts on the record, not on a bot: other drop points give another game.
  ReplayRecord r;
  std::string why;
  ASSERT_TRUE(LoadReplay((dir / "random.zrec").string(), &r, &why)) << why;
  for (ReplayInput& in : r.inputs) in.input.pos.x = 0;  // every drop at the left wall
  ASSERT_TRUE(SaveReplay((dir / "changed.zrec").string(), r, &why)) << why;
  Outcome changed = Zumbly("--replay " + (dir / "changed.zrec").string());
  std::vector<nlohmann::json> got = GameOvers(changed.out);
  Outcome original = Zumbly("--replay " + (dir / "random.zrec").string());
  EXPECT_TRUE(changed.code != 0 || got != GameOvers(original.out)) << changed.out;
  fs::remove_all(dir);
}

TEST(Replay, OneProcessReplaysRecordAfterRecord) {
  // As a server's replay worker does: each record's line is its own game's, whatever came before.
  const fs::path dir = FreshDir();
  const fs::path rec = dir / "run.zrec";
  Outcome played = Zumbly("--headless --games 2 --seed 6 --bot random --record " + rec.string());
  ASSERT_EQ(played.code, 0) << played.err;
  std::vector<nlohmann::json> want = GameOvers(played.out);
  ASSERT_EQ(want.size(), 2u);
  const std::string records[] = {Read(rec), Read(rec.string() + ".2")};
  for (int round = 0; round < 2; ++round)
    for (int g : {1, 0}) {
      ReplayOutcome o = PlayReplayText(records[g]);
      ASSERT_EQ(o.status, ReplayOutcome::Status::Played) << o.error;
      EXPECT_EQ(GameOvers(o.gameOver), std::vector<nlohmann::json>{want[static_cast<size_t>(g)]}) << "game " << g + 1;
    }
  fs::remove_all(dir);
}

TEST(Replay, BrokenRecordsAreRefusedWithOneLine) {
  const fs::path dir = FreshDir();
  const fs::path rec = dir / "good.zrec";
  ASSERT_EQ(Zumbly("--headless --games 1 --seed 4 --record " + rec.string()).code, 0);
  const std::string good = Read(rec);
  ASSERT_GT(good.size(), 200u);
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x01;
  std::string version = good;
  version.replace(0, fmt::format("zumbly-replay {}", kReplayVersion).size(), "zumbly-replay 9");
  std::string flavour = good;
  flavour.replace(flavour.find("flavour fp1"), 11, "flavour fp9");
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), "truncated"},
      {"cut at a line end", good.substr(0, good.rfind('\n', good.size() - 2) + 1), "truncated"},
      {"flipped", flipped, "checksum"},
      {"version", version, "version 9"},
      {"flavour", flavour, "checksum"},  // a changed name is a change like any other
      {"empty", "", "not a replay record"},
      {"other file", "\x89PNG\r\n\x1a\n", "not a replay record"},
  };
  for (const Case& c : cases) {
    const fs::path p = dir / "bad.zrec";
    Write(p, c.bytes);
    Outcome r = Zumbly("--replay " + p.string());
    EXPECT_EQ(r.code, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
  }
  Outcome missing = Zumbly("--replay " + (dir / "none.zrec").string());
  EXPECT_EQ(missing.code, 2) << missing.err;
  fs::remove_all(dir);
}

TEST(Replay, RecordOfAnotherFlavourIsRefused) {
  ReplayRecord r;
  r.flavour = "browser-wasm32";
  r.endFrame = 10;
  const fs::path dir = FreshDir();
  std::string why;
  ASSERT_TRUE(SaveReplay((dir / "web.zrec").string(), r, &why)) << why;
  Outcome run = Zumbly("--replay " + (dir / "web.zrec").string());
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("recorded by the browser-wasm32 build"), std::string::npos) << run.err;
  fs::remove_all(dir);
}

TEST(Replay, ARunInAFolderThatPlayedBeforeReplays) {
  // A finished game leaves an empty board stored, naming the current and the next piece; the
  // next run starts from those instead of drawing them, and its record must say so.
  const fs::path dir = FreshDir();
  const fs::path data = dir / "data";
  for (int run = 1; run <= 2; ++run) {
    const fs::path rec = dir / fmt::format("run{}.zrec", run);
    Outcome played = Zumbly(fmt::format("--headless --games 1 --seed 5 --data-dir {} --record {}", data.string(), rec.string()));
    ASSERT_EQ(played.code, 0) << played.err;
    Outcome replayed = Zumbly("--replay " + rec.string());
    ASSERT_EQ(replayed.code, 0) << "run " << run << ": " << replayed.err;
    EXPECT_EQ(GameOvers(replayed.out), GameOvers(played.out)) << "run " << run;
  }
  fs::remove_all(dir);
}

TEST(Replay, TheGameAfterAStartThatFinishedTheLastOneReplays) {
  // A start may finish the game the last run left: one left above the line starts over (and
  // counts as lost), a recording a kill cut short is completed. Either leaves an empty board, and
  // the new game played from it is recorded like any other and replays to the same line.
  const std::string above =
      R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":0,"PositionX":0,"PositionY":4.9,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0}],"Score":50})";
  const std::string below =
      R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":3,"PositionX":0.5,"PositionY":-5.0,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":30}],"Score":120})";
  struct Case {
    const char* name;
    std::string board;
    std::string mark;  // GameDataEnding
  };
  const Case cases[] = {{"a piece above the line", above, ""},
                        {"a recording cut short", below, R"({"Score":120,"ClearCount":3})"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir();
    const fs::path data = dir / "data", rec = dir / "game.zrec";
    engine::PlayerPrefs::OpenDataDir(data);
    engine::PlayerPrefs::SetString("GameData", c.board);
    if (!c.mark.empty()) engine::PlayerPrefs::SetString("GameDataEnding", c.mark);
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::SetStore(nullptr);
    Outcome played =
        Zumbly(fmt::format("--headless --games 1 --seed 5 --bot greedy --data-dir {} --record {}", data.string(), rec.string()));
    ASSERT_EQ(played.code, 0) << played.err;
    ASSERT_EQ(GameOvers(played.out).size(), 1u) << played.out;
    ReplayRecord r;
    std::string why;
    ASSERT_TRUE(LoadReplay(rec.string(), &r, &why)) << why << "\n" << played.err;
    EXPECT_FALSE(r.board.empty());  // the empty board the start left, naming the next pieces
    Outcome replayed = Zumbly("--replay " + rec.string());
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(GameOvers(replayed.out), GameOvers(played.out));
    fs::remove_all(dir);
  }
}

TEST(Replay, ARecordCannotStartFromPiecesOrPoints) {
  // The start board is the record's to name, so it could smuggle in a head start: refused.
  ReplayRecord r;
  r.flavour = BuildFlavour();
  r.endFrame = 10;
  SavedBoard points;
  points.score = 5000;
  SavedBoard pieces;
  pieces.fruits.push_back({9, {0, 0, 0}, {0, 0, 0}});
  struct Case {
    std::string board;
    const char* said;
  };
  const Case cases[] = {{WriteSavedBoard(points), "points"}, {WriteSavedBoard(pieces), "pieces"}, {"not a board", ""}};
  for (const Case& c : cases) {
    r.board = c.board;
    ReplayRecord back;
    std::string why;
    EXPECT_FALSE(ParseReplay(FormatReplay(r), &back, &why)) << c.board;
    EXPECT_NE(why.find("not an empty start"), std::string::npos) << why;
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
  r.board = R"({"CurrentFruit":3,"NextFruit":1,"Fruits":[],"IsLastChanceUsed":false,"Score":0})";
  ReplayRecord back;
  std::string why;
  ASSERT_TRUE(ParseReplay(FormatReplay(r), &back, &why)) << why;
  EXPECT_EQ(back.board, r.board);
}

TEST(Replay, AnOlderRecordOfAWholeRunStillVerifies) {
  // Recorded by the build before records held one game each: the second game of a run, whose
  // record holds the run from its first game on (what a queue of unsent scores may still hold).
  const std::string dir = std::string(ZUMBLY_SOURCE_DIR) + "/tests/fixtures/replay/";
  ReplayRecord r;
  std::string why;
  ASSERT_TRUE(LoadReplay(dir + "v2_random_seed8_game2.zrec", &r, &why)) << why;
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(r.game, 2);
  Outcome replayed = Zumbly("--replay " + dir + "v2_random_seed8_game2.zrec");
  ASSERT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_EQ(GameOvers(replayed.out), GameOvers(Read(dir + "v2_random_seed8_game2.want")));
  // Written back, it is the same version-2 text, byte for byte.
  EXPECT_EQ(FormatReplay(r), Read(dir + "v2_random_seed8_game2.zrec"));
}

TEST(Replay, ARecordNamesWhetherItFacedItsSeedsOwnPieces) {
  ReplayRecord fresh;
  fresh.flavour = BuildFlavour();
  fresh.seed = 42;
  fresh.random = engine::Random::StateForSeed(42);
  fresh.endFrame = 10;
  const std::string stored = R"({"CurrentFruit":3,"NextFruit":1,"Fruits":[],"IsLastChanceUsed":false,"Score":0})";
  struct Case {
    const char* name;
    int version;
    uint64_t random;
    std::string board;
    int game;
    const char* said;  // empty: it did
  };
  const Case cases[] = {
      {"its seed's start", 3, fresh.random, "", 1, ""},
      {"a later state", 3, fresh.random + 2, "", 1, "later state"},
      {"a stored board", 3, fresh.random, stored, 1, "stored board"},
      {"an old run's first game", 2, 0, "", 1, ""},
      {"an old run's later game", 2, 0, "", 2, "not the first game"},
      {"an old run from a stored board", 2, 0, stored, 1, "stored board"},
  };
  for (const Case& c : cases) {
    ReplayRecord r = fresh;
    r.version = c.version;
    r.random = c.random;
    r.board = c.board;
    r.game = c.game;
    ReplayRecord back;
    std::string why;
    ASSERT_TRUE(ParseReplay(FormatReplay(r), &back, &why)) << c.name << ": " << why;
    EXPECT_EQ(StartsFromItsSeed(back, &why), std::string(c.said).empty()) << c.name;
    if (*c.said) {
      EXPECT_NE(why.find(c.said), std::string::npos) << c.name << ": " << why;
    }
  }
}

TEST(Replay, ARandomStateThatIsNotOneIsRefused) {
  ReplayRecord r;
  r.flavour = BuildFlavour();
  r.random = 7;
  r.endFrame = 10;
  const std::string good = FormatReplay(r);
  for (const char* state : {"0000000000000000", "12345", "000000000000000g"}) {
    std::string text = good;
    const size_t at = text.find("random ") + 7;
    text.replace(at, text.find('\n', at) - at, state);
    ReplayRecord back;
    std::string why;
    EXPECT_FALSE(ParseReplay(Resealed(text), &back, &why)) << state;
    EXPECT_NE(why.find("random state"), std::string::npos) << state << ": " << why;
  }
}

TEST(Replay, VersionOneRecordsStillLoad) {
  // Written before records named their start board: read as starting without one.
  ReplayRecord r;
  r.version = 2;
  r.flavour = BuildFlavour();
  r.endFrame = 10;
  std::string text = FormatReplay(r);
  text.replace(0, std::string("zumbly-replay 2").size(), "zumbly-replay 1");
  text.erase(text.find("board -\n"), std::string("board -\n").size());
  ReplayRecord back;
  std::string why;
  ASSERT_TRUE(ParseReplay(Resealed(text), &back, &why)) << why;
  EXPECT_EQ(back.board, "");
  EXPECT_EQ(back.endFrame, 10);
}

TEST(Replay, WindowRecordsKeepTheirBoardPointsAndEventsExactly) {
  ReplayRecord r;
  r.flavour = BuildFlavour();
  r.source = ReplaySource::Window;
  r.startDraws = 2;
  r.endFrame = 900;
  r.inputs = {{3, {GameManager::BoardInput::Kind::MoveTo, {0.1f, -2.5f}}}, {9, {GameManager::BoardInput::Kind::Drop, {}}},
              {40, {GameManager::BoardInput::Kind::PickAt, {-1.0e-7f, 3.75f}}}};
  r.events = {{0, ReplayEvent::Kind::TimeScale, 1.0f}, {12, ReplayEvent::Kind::TimeScale, 0.0f},
              {30, ReplayEvent::Kind::Continue, 1}, {600, ReplayEvent::Kind::Decline, 1},
              {700, ReplayEvent::Kind::Restart, 1}, {800, ReplayEvent::Kind::RestartSkin, 1}};
  ReplayRecord back;
  std::string why;
  ASSERT_TRUE(ParseReplay(FormatReplay(r), &back, &why)) << why;
  EXPECT_EQ(back.source, ReplaySource::Window);
  EXPECT_EQ(back.startDraws, 2);
  ASSERT_EQ(back.inputs.size(), r.inputs.size());
  for (size_t i = 0; i < r.inputs.size(); ++i) {
    EXPECT_EQ(back.inputs[i].input.kind, r.inputs[i].input.kind);
    EXPECT_EQ(std::bit_cast<uint64_t>(back.inputs[i].input.pos), std::bit_cast<uint64_t>(r.inputs[i].input.pos));
  }
  ASSERT_EQ(back.events.size(), r.events.size());
  for (size_t i = 0; i < r.events.size(); ++i) {
    EXPECT_EQ(back.events[i].frame, r.events[i].frame);
    EXPECT_EQ(back.events[i].kind, r.events[i].kind);
    EXPECT_EQ(back.events[i].scale, r.events[i].scale);
  }

  // Events out of order, past the end, of an unknown kind, with a scale that is no time scale,
  // or in a record the bot played: refused, each with one line.
  const std::string good = FormatReplay(r);
  auto changed = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return Resealed(t);
  };
  const std::string bads[] = {
      changed("600 n\n", "20 n\n"), changed("800 R\n", "901 R\n"), changed("700 r\n", "700 x\n"),
      changed("12 s 00000000\n", "12 s bf800000\n"), changed("12 s 00000000\n", "12 s 7fc00000\n"),
      changed("source window\n", "source bot\n"), changed("source window\n", "source robot\n"),
      changed("draws 2\n", "draws 17\n"), changed("draws 2\n", "draws -1\n")};
  for (const std::string& bad : bads) {
    ReplayRecord out;
    EXPECT_FALSE(ParseReplay(bad, &out, &why)) << bad;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}
