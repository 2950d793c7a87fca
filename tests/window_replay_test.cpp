// Games played in the window replay exactly: the real desktop game under SDL's offscreen driver,
// played through SDL's own mouse and key events on turns of uneven length (the loop's clock is
// scripted), its records replayed headless and compared field by field with what the window
// said; and a window's game that reaches a real zumbly-server's board, while a forged copy of it
// is refused.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/desktop_game.h"
#include "content/replay_record.h"
#include "content/replay_verify.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/time.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "server_harness.h"
#include "ui/popup_gameover.h"
#include "ui/popup_last_chance.h"
#include "ui/popups.h"

using namespace zumbly;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

struct Played {
  std::string record;
  Json line;
  bool recordable = false;
};

void Push(SDL_Event e) { SDL_PushEvent(&e); }

// The mouse at the engine's screen point (origin bottom left), in the window's coordinates.
void Mouse(engine::SdlBackend& sdl, engine::Vector2 screen, Uint32 type) {
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  const int x = static_cast<int>(screen.x * static_cast<float>(sdl.windowWidth()) / w);
  const int y = static_cast<int>((h - 1 - screen.y) * static_cast<float>(sdl.windowHeight()) / h);
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  Push(e);
}

void Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.state = SDL_PRESSED;
  Push(e);
}

// A player: drops at a few points near the middle (so the box fills soon), pauses with Escape
// once, takes the last chance in the first game (tapping the highest piece) and declines it in
// the next, and begins a new game from the game-over popup. Quits after `games` games.
class Player {
 public:
  explicit Player(int games) : games_(games) {}
  std::vector<Played> played;

  void BeforeFrame(engine::SdlBackend& sdl, int64_t frame) {
    engine::Engine* engine = engine::Engine::Current();
    if (frame > 60000) {  // a game that never ends must not hang the test
      ADD_FAILURE() << "the scripted games did not end: " << (GameManager::Instance() ? GameManager::Instance()->dropCount() : -1)
                    << " drops, popup open " << PopupManager::IsAnyPopupOpen() << ", scale " << engine::Time::timeScale();
      engine->RequestQuit();
    }
    GameManager* gm = GameManager::Instance();
    if (frame < 0 || !gm) return;
    if (static_cast<int>(played.size()) >= games_) {
      engine->RequestQuit();
      return;
    }
    if (frame == 400) Key(SDLK_ESCAPE);  // the pause screen, for a while
    if (frame == 470) Key(SDLK_ESCAPE);
    PopupManager* pm = PopupManager::Instance();
    if (auto* offer = engine->FindObjectOfType<PopupLastChance>(); offer && offer->IsOpen() && offer->ButtonsReady()) {
      if (++offerFrames_ == 7) (played.empty() ? offer->continueButton : offer->noThanksButton)->Press();
      return;
    }
    offerFrames_ = 0;
    if (auto* over = engine->FindObjectOfType<PopupGameover>(); over && over->IsOpen()) {
      if (++overFrames_ == 90 && static_cast<int>(played.size()) < games_) over->restartButton->Press();
      return;
    }
    overFrames_ = 0;
    if (pickUp_) {
      Mouse(sdl, last_, SDL_MOUSEBUTTONUP);
      pickUp_ = false;
      return;
    }
    if (gm->DuringLastChance()) {
      // The highest piece, tapped.
      Fruit* top = nullptr;
      for (Fruit* f : Fruit::ActivatedFruits())
        if (f != gm->CurrentFruit() && (!top || f->transform()->position().y > top->transform()->position().y)) top = f;
      if (!top || !gm->mainCamera || ++pickFrames_ % 20 != 0) return;
      const engine::Vector3 at = gm->mainCamera->WorldToScreenPoint(top->transform()->position());
      last_ = {at.x, at.y};
      Mouse(sdl, last_, SDL_MOUSEMOTION);
      Mouse(sdl, last_, SDL_MOUSEBUTTONDOWN);
      pickUp_ = true;
      return;
    }
    if (pm && PopupManager::IsAnyPopupOpen()) return;
    const int phase = static_cast<int>(frame % 34);
    static constexpr float kAt[] = {0.47f, 0.52f, 0.44f, 0.56f, 0.5f};
    const float y = static_cast<float>(engine::Screen::height()) * 0.7f;
    if (phase == 0) {
      last_ = {static_cast<float>(engine::Screen::width()) * kAt[(drops_ % 5)], y};
      Mouse(sdl, last_, SDL_MOUSEMOTION);
      Mouse(sdl, last_, SDL_MOUSEBUTTONDOWN);
    } else if (phase == 3) {
      last_.x += 3;
      Mouse(sdl, last_, SDL_MOUSEMOTION);
    } else if (phase == 6) {
      Mouse(sdl, last_, SDL_MOUSEBUTTONUP);
      ++drops_;
    }
  }

 private:
  int games_;
  int offerFrames_ = 0, overFrames_ = 0, pickFrames_ = 0, drops_ = 0;
  bool pickUp_ = false;
  engine::Vector2 last_{};
};

// Turns of uneven length: short ones that run no frame, long ones that run two or three, and a
// stall longer than the loop catches up.
double ScriptedClock() {
  static constexpr double kTurns[] = {0.0167, 0.004, 0.021, 0.033, 0.012, 0.05, 0.0167, 0.009, 0.0167, 0.041};
  static double now = 0;
  static int i = 0;
  now += (++i % 997 == 0) ? 0.5 : kTurns[i % 10];
  return now;
}

std::vector<Played> PlayInTheWindow(const fs::path& data, int games, const std::string& server = {}) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Player player(games);
  DesktopOptions::Script script;
  script.clock = ScriptedClock;
  script.adsCloseThemselves = true;
  script.beforeFrame = [&player](engine::SdlBackend& sdl, int64_t frame) { player.BeforeFrame(sdl, frame); };
  script.gameRecorded = [&player](const std::string& record, const std::string& line, bool recordable) {
    player.played.push_back({record, Json::parse(line), recordable});
  };
  DesktopOptions o;
  o.dataDir = data.string();
  o.seed = 11;
  o.server = server;
  o.script = &script;
  std::string why;
  EXPECT_TRUE(RunDesktop(o, &why)) << why;
  return player.played;
}

}  // namespace

TEST(WindowReplay, TheWindowsGamesReplayToTheSameLine) {
  zharness::TempDir tmp("window_replay");
  std::vector<Played> played = PlayInTheWindow(tmp.path / "game", 2);
  ASSERT_EQ(played.size(), 2u);
  for (size_t g = 0; g < played.size(); ++g) {
    SCOPED_TRACE(fmt::format("game {}", g + 1));
    ASSERT_TRUE(played[g].recordable);
    ReplayRecord record;
    std::string why;
    ASSERT_TRUE(ParseReplay(played[g].record, &record, &why)) << why;
    EXPECT_EQ(record.source, ReplaySource::Window);
    EXPECT_EQ(record.game, static_cast<int>(g + 1));
    EXPECT_EQ(record.startDraws, 2);  // the tune, picked by the board and again by the HUD
    // What the window's player did besides the board: the pause, the answers, the next game.
    auto has = [&record](ReplayEvent::Kind k) {
      for (const ReplayEvent& e : record.events)
        if (e.kind == k && (k != ReplayEvent::Kind::TimeScale || e.scale == 0.0f)) return true;
      return false;
    };
    EXPECT_TRUE(has(ReplayEvent::Kind::TimeScale));
    EXPECT_TRUE(has(ReplayEvent::Kind::Continue));
    EXPECT_EQ(has(ReplayEvent::Kind::Restart), g == 1);
    EXPECT_EQ(has(ReplayEvent::Kind::Decline), g == 1);
    ReplayOutcome r = PlayReplay(record);
    ASSERT_EQ(r.status, ReplayOutcome::Status::Played) << r.error;
    Json replayed = Json::parse(r.gameOver);
    replayed.erase("wall_ms");
    EXPECT_EQ(replayed, played[g].line);
    EXPECT_GT(played[g].line["score"].get<int>(), 0);
    EXPECT_EQ(played[g].line["last_chance_used"], g == 0);
  }
}

TEST(WindowReplay, AWindowsGameLandsOnTheServersBoard) {
  zharness::TempDir tmp("window_server");
  zharness::Server server({"--data", (tmp.path / "server").string()});
  ASSERT_TRUE(server.Running());
  const std::string url = fmt::format("http://127.0.0.1:{}", server.Port());
  std::vector<Played> played = PlayInTheWindow(tmp.path / "game", 1, url);
  ASSERT_EQ(played.size(), 1u);
  ASSERT_TRUE(played[0].recordable);
  const int score = played[0].line["score"].get<int>();
  // Going away gave the queued game its chance to leave; nothing waits.
  httplib::Client c = server.Client();
  zharness::Response board = zharness::Call(c, "GET", "/v1/boards/alltime/top?n=10");
  ASSERT_EQ(board.status, 200) << board.raw;
  ASSERT_EQ(board.body["entries"].size(), 1u) << board.raw;
  EXPECT_EQ(board.body["entries"][0]["score"], score);
  // The same record claiming one point more is refused.
  zharness::Signed me = zharness::SignIn(c, "another-device-key-0123456789abcdef");
  zharness::Response forged = zharness::CallJson(
      c, "POST", "/v1/scores", {{"score", score + 1}, {"cycle", "alltime"}, {"replay", played[0].record}}, me.token);
  EXPECT_EQ(forged.status, 422) << forged.raw;
}

TEST(WindowReplay, TheGameAfterABoardLeftAboveTheLineReplaysAndReachesTheServer) {
  // The board the last run left has a piece above the line: that game starts over (counted as
  // lost, on this machine only), and the new one is the window's to send like any other.
  zharness::TempDir tmp("window_above");
  zharness::Server server({"--data", (tmp.path / "server").string()});
  ASSERT_TRUE(server.Running());
  const fs::path data = tmp.path / "game";
  engine::PlayerPrefs::OpenDataDir(data);
  engine::PlayerPrefs::SetString(
      GameManager::kGameDataKey,
      R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":0,"PositionX":0,"PositionY":4.9,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0}],"Score":50})");
  engine::PlayerPrefs::Save();
  engine::PlayerPrefs::SetStore(nullptr);
  std::vector<Played> played = PlayInTheWindow(data, 1, fmt::format("http://127.0.0.1:{}", server.Port()));
  ASSERT_EQ(played.size(), 1u);
  ASSERT_TRUE(played[0].recordable);
  ReplayRecord record;
  std::string why;
  ASSERT_TRUE(ParseReplay(played[0].record, &record, &why)) << why;
  ReplayOutcome r = PlayReplay(record);
  ASSERT_EQ(r.status, ReplayOutcome::Status::Played) << r.error;
  Json replayed = Json::parse(r.gameOver);
  replayed.erase("wall_ms");
  EXPECT_EQ(replayed, played[0].line);
  httplib::Client c = server.Client();
  zharness::Response board = zharness::Call(c, "GET", "/v1/boards/alltime/top?n=10");
  ASSERT_EQ(board.status, 200) << board.raw;
  ASSERT_EQ(board.body["entries"].size(), 1u) << board.raw;
  EXPECT_EQ(board.body["entries"][0]["score"], played[0].line["score"]);
}
