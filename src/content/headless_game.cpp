#include "content/headless_game.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "content/ad_content.h"
#include "content/process_state.h"
#include "content/autoplay_bot.h"
#include "content/replay_record.h"
#include "content/ingame_scene.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render.h"
#include "game/deadline.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "presentation/timeline.h"
#include "services/event_log.h"
#include "services/ad_manager.h"
#include "services/network_platform.h"
#include "services/platform.h"
#include "ui/popup.h"
#include "ui/popup_last_chance.h"
#include "ui/popups.h"
#include "ui/scene_controller.h"

namespace zumbly {

namespace {
using json = nlohmann::ordered_json;
constexpr float kFrame = 1.0f / 60.0f;
}  // namespace

HeadlessPopups BuildHeadlessPopups() {
  HeadlessPopups out;
  engine::GameObject* root = engine::GameObject::Create("Popups");
  auto* container = root->AddComponent<PopupContainer>();
  auto& list = container->PopupList();
  list.assign(static_cast<size_t>(PopupKind::End), nullptr);
  auto make = [root](const char* name) { return engine::GameObject::Create(name, root->transform()); };
  engine::GameObject* lc = make("PopupLastChance");
  out.lastChance = lc->AddComponent<PopupLastChance>();
  for (engine::Button** b : {&out.lastChance->continueButton, &out.lastChance->noThanksButton}) {
    engine::GameObject* g = engine::GameObject::Create("Button", lc->transform());
    g->AddComponent<engine::RectTransform>()->sizeDelta = {0, 0};
    *b = g->AddComponent<engine::Button>();
  }
  list[static_cast<size_t>(PopupKind::PopupLastChance)] = out.lastChance;
  out.networkStatus = make("PopupNetworkStatus")->AddComponent<Popup>();
  list[static_cast<size_t>(PopupKind::PopupNetworkStatus)] = out.networkStatus;
  list[static_cast<size_t>(PopupKind::PopupLoading)] = make("PopupLoading")->AddComponent<PopupLoading>();
  container->AssignKinds();
  for (Popup* p : list)
    if (p) p->gameObject()->SetActive(false);
  if (PopupManager* pm = PopupManager::Instance()) pm->SetContainer(container);
  return out;
}

HeadlessResult RunHeadless(const HeadlessOptions& o, std::ostream& out) {
  HeadlessResult result;
  auto wallStart = std::chrono::steady_clock::now();
  ResetProcessState();
  if (!o.dataDir.empty()) engine::PlayerPrefs::OpenDataDir(o.dataDir);

  const ReplayRecord* replay = o.replay;
  // Records of version 3 hold one game each, so every game of a run is played on an engine of
  // its own, built as the run's first one is: what the next game starts from is then only what
  // its record names (the generator's state and the stored board), and a replay of it plays that
  // game alone. An older record's run played all its games on one engine, and is replayed so.
  // A window's record is of its whole run too (the window plays every game on one engine), and
  // brings its player's answers and pauses as events: a replay of it answers nothing by itself.
  const bool wholeRun = replay && replay->WholeRun();
  const bool windowed = replay && replay->source == ReplaySource::Window;
  const int games = replay ? (wholeRun ? replay->game : 1) : o.games;
  double simSeconds = 0;
  int dropsBefore = 0;  // drops of the earlier engines' games
  bool stop = false;
  for (int engineGame = 1; !stop && result.gamesFinished < games; ++engineGame) {
    if (engineGame > 1) ResetProcessStateBetweenGames();
    GameAssets assets;
    assets.ResetVariables();
    assets.services.player = o.player;
    assets.services.server = o.server;
    assets.services.announceScores = true;
    engine::Engine engine;
    engine.SetClock(SimulatedClock());
    engine::Screen::SetSize(1080, 1920);
    ScriptedPointer pointer;
    engine.SetBackend(&pointer);
    // The first game begins from the seed (or from the state its record names); each later one
    // where the one before left the generator.
    if (replay && (!wholeRun || windowed)) engine::Random::SetState(replay->random);
    else if (engineGame == 1) engine::Random::InitState(o.seed);
    const uint64_t randomAtStart = engine::Random::State();

    BuildServices(assets);
    {
      // The board is built in place, not loaded, so the scene controller is told its name.
      engine::Engine::BuildScope build;
      engine::GameObject::Create("SceneController")->AddComponent<SceneController>();
      AdOptions ads;
      ads.fill = o.ads;
      ads.autoClose = true;  // nobody is there to press close: an ad closes once it may
      ads.eventsPath = EventLogPath();
      BuildAdManager(ads);
    }
    if (SceneController* sc = SceneController::Instance()) sc->SetCurrentSceneName(kInGameScene);
    if (SettingManager* s = SettingManager::Instance()) s->Load();
    if (windowed) {
      // The window drew its music's tune from the stream before the board dealt a piece; this
      // replay draws as many here and keeps its own music (which would draw again) off.
      assets.bgm.SetValue(false);
      for (int i = 0; i < replay->startDraws; ++i) engine::Random::Range(1, 4);
    }
    // The board the game starts from: a replay's comes from its record, as the recorded run found it.
    if (replay && !replay->board.empty()) engine::PlayerPrefs::SetString(GameManager::kGameDataKey, replay->board);
    // The daily challenge is the same pieces for everyone: the first two come from the day's seed,
    // not from the stored empty board the last game left (it holds nothing else worth keeping).
    // A board with pieces on it is the player's game in progress: kept, and played on.
    const bool challenge = !replay && engineGame == 1 && o.cycle == "challenge";
    if (challenge && engine::PlayerPrefs::HasKey(GameManager::kGameDataKey) &&
        RecordableStartBoard(engine::PlayerPrefs::GetString(GameManager::kGameDataKey, ""), nullptr))
      engine::PlayerPrefs::DeleteKey(GameManager::kGameDataKey);
    InGameScene scene;
    HeadlessPopups popups;
    {
      engine::Engine::BuildScope build;
      scene = BuildInGameScene(assets);
      popups = BuildHeadlessPopups();
    }
    GameManager* gm = scene.controller;
    bool ended = false;
    engine::Subscription endedSub = gm->OnGameEnded().SubscribeLambda([&ended] { ended = true; });
    // The bot's own choices: the run's seed for the first game, a step on from it for each later one.
    AutoplayBot bot(o.bot == "greedy", gm, &pointer, o.seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(engineGame - 1));

    Fruit::Stats() = {};  // this game's merges only (a replay worker plays one record after another)
    engine.Frame(kFrame);  // the controller starts and restores the saved board
    int restored = 0;
    for (Fruit* f : Fruit::ActivatedFruits()) restored += f == gm->CurrentFruit() ? 0 : 1;
    if (replay) {
      assets.cloudData.MaxScore = replay->best;  // what the recorded run's stored best was
    } else if (engineGame == 1) {
      json start;
      start["event"] = "start";
      start["resumed_pieces"] = restored;
      start["score"] = assets.score.Value();
      start["current"] = static_cast<int>(gm->CurrentFruitKind());
      start["next"] = static_cast<int>(gm->NextFruitKind());
      start["last_chance_used"] = gm->IsLastChanceUsed();
      start["best"] = assets.cloudData.MaxScore;
      start["seed"] = o.seed;
      start["bot"] = o.bot;
      out << start.dump() << std::endl;
    }

    // Every input that reaches the board, on the frame of this engine's play it came: the replay record.
    int64_t frame = 0;
    ReplayRecord record;
    // With a game server every game is recorded, in memory at least: it takes a score only with
    // its record.
    bool recording = !replay && (!o.recordPath.empty() || !o.server.empty());
    // The board as the game began from it: after a game left above the line started over, the
    // empty one that left, from which the new game replays.
    const std::string& startBoard = gm->StartBoard();
    if (recording && (restored > 0 || !RecordableStartBoard(startBoard, nullptr))) {
      engine::Log::Warning("the game resumes a saved board, which a replay record cannot hold; not recording");
      recording = false;
    }
    if (recording) {
      record.flavour = BuildFlavour();
      record.seed = o.seed;
      record.random = randomAtStart;
      record.ads = o.ads;
      record.best = assets.cloudData.MaxScore;
      record.board = startBoard;
      gm->SetBoardInputWatcher([&](const GameManager::BoardInput& in) { record.inputs.push_back({frame, in}); });
    }
    size_t nextInput = 0;
    size_t nextEvent = 0;
    bool scaleTrack = false;
    float scale = 1;
    if (replay) {
      gm->SetBoardInputFeed([&]() {
        std::vector<GameManager::BoardInput> now;
        for (; nextInput < replay->inputs.size() && replay->inputs[nextInput].frame <= frame; ++nextInput)
          if (replay->inputs[nextInput].frame == frame) now.push_back(replay->inputs[nextInput].input);
        return now;
      });
    }
    double gameStart = engine.timeState().unscaledTime;
    int dropsAtGameStart = gm->dropCount();
    auto gameWallStart = std::chrono::steady_clock::now();
    bool tapDown = false;
    // A whole-run replay plays every game of the run here; otherwise this engine plays one.
    const int lastGameHere = wholeRun ? games : result.gamesFinished + 1;
    while (result.gamesFinished < lastGameHere) {
      if (windowed) {
        for (; nextEvent < replay->events.size() && replay->events[nextEvent].frame <= frame; ++nextEvent) {
          const ReplayEvent& e = replay->events[nextEvent];
          if (e.frame != frame) continue;
          switch (e.kind) {
            case ReplayEvent::Kind::TimeScale:
              scaleTrack = true;
              scale = e.scale;
              break;
            case ReplayEvent::Kind::Continue: popups.lastChance->OnContinue(); break;
            case ReplayEvent::Kind::Decline: popups.lastChance->OnNoThanks(); break;
            case ReplayEvent::Kind::Restart:
            case ReplayEvent::Kind::RestartSkin:
              // As the game-over popup's button does: a new game, then the popup's pause goes.
              ended = false;
              Fruit::Stats() = {};
              gm->ResetGame(e.kind == ReplayEvent::Kind::RestartSkin);
              gm->ForceResume();
              gameStart = engine.timeState().unscaledTime;
              dropsAtGameStart = gm->dropCount();
              gameWallStart = std::chrono::steady_clock::now();
              break;
          }
        }
        // The window's popups paused the board where this replay has none: the record's time
        // scale holds at the start of every frame, whatever this run's own popups set.
        if (scaleTrack) engine::Time::SetTimeScale(scale);
      }
      // The bot says yes to the last chance and taps the highest piece; it dismisses the
      // network notice of a failed ad. Otherwise it drops pieces.
      // A replay answers the popups as the run did; its taps on the board come from the record.
      if (windowed) {
      } else if (popups.lastChance->IsOpen()) {
        if (popups.lastChance->ButtonsReady()) popups.lastChance->OnContinue();
      } else if (popups.networkStatus->IsOpen()) {
        popups.networkStatus->Close();
      } else if (replay) {
      } else if (gm->DuringLastChance()) {
        Fruit* top = nullptr;
        for (Fruit* f : Fruit::ActivatedFruits())
          if (f != gm->CurrentFruit() && (!top || f->transform()->position().y > top->transform()->position().y)) top = f;
        if (top && gm->mainCamera) {
          engine::Vector3 at = gm->mainCamera->WorldToScreenPoint(top->transform()->position());
          pointer.pos = {at.x, at.y};
        }
        tapDown = !tapDown;
        pointer.down = tapDown;
      } else if (gm->LastChanceSequenceFlag()) {
        pointer.down = tapDown = false;  // the ad, then the piece changing: nothing to do
      } else {
        bot.BeforeFrame(kFrame);
      }
      engine.Frame(kFrame);
      ++frame;
      if (replay && frame > replay->endFrame) {
        engine::Log::Warning("the replayed game did not end on frame {} as its record says", replay->endFrame);
        result.replayDiverged = true;
        stop = true;
        break;
      }
      if (o.drops >= 0 && dropsBefore + gm->dropCount() >= o.drops) {
        engine.SendApplicationQuit();  // saves the board exactly as quitting does
        stop = true;
        break;
      }
      double played = engine.timeState().unscaledTime - gameStart;
      // A player may leave a game paused for as long as they like; only the bot gets stuck.
      bool stuck = !windowed && played > o.maxGameSeconds;
      if (stuck) engine::Log::Warning("game {} ran {:.0f} s without ending; ending it", result.gamesFinished + 1, played);
      if (!(ended && !gm->gameoverTimeline->playing()) && !stuck) continue;

      const auto& stats = Fruit::Stats();
      if (stats.scoreSum != assets.score.Value()) result.scoreMatchedMerges = false;
      result.lastScore = assets.score.Value();
      json line;
      line["event"] = "game_over";
      line["seed"] = o.seed;
      line["score"] = assets.score.Value();
      line["drops"] = gm->dropCount() - dropsAtGameStart;
      line["merges"] = stats.merges;
      line["largest_kind"] = stats.largestKind;
      line["best"] = assets.cloudData.MaxScore;
      line["last_chance_used"] = gm->IsLastChanceUsed();
      line["sim_seconds"] = std::round(played * 1000.0) / 1000.0;
      line["wall_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gameWallStart).count();
      ++result.gamesFinished;
      if (!replay || result.gamesFinished == games) out << line.dump() << std::endl;
      if (recording) {
        record.game = result.gamesFinished;
        record.endFrame = frame;
        if (!o.recordPath.empty()) {
          std::string path = o.recordPath, why;
          if (record.game > 1) path += "." + std::to_string(record.game);
          if (!SaveReplay(path, record, &why)) engine::Log::Error("{}", why);
        }
        Platform* platform = Platform::Instance();
        if (auto* net = platform ? dynamic_cast<NetworkPlatform*>(platform->Backend()) : nullptr)
          // Only the run's first game faces the day's pieces, unless it began from a board the
          // last game left; the others are ordinary games.
          net->SubmitGame(assets.score.Value(),
                          (challenge && StartsFromItsSeed(record, nullptr)) || o.cycle != "challenge" ? o.cycle : std::string("alltime"),
                          FormatReplay(record));
      }
      if (result.gamesFinished >= games) break;
      if (windowed) {
        ended = false;  // the record says when the player began the next one
        continue;
      }
      // A tap on the finished board starts the next game: the board resets (storing the pieces
      // that come next) and an interstitial may show. The next game then begins on an engine of
      // its own from what this left, unless a whole run is replayed here.
      ended = false;
      Fruit::Stats() = {};
      gm->ForceResume();
      gm->ResetGame(false);
      gameStart = engine.timeState().unscaledTime;
      dropsAtGameStart = gm->dropCount();
      gameWallStart = std::chrono::steady_clock::now();
      if (result.gamesFinished < lastGameHere) continue;
      AdManager* adManager = AdManager::Instance();
      for (int wait = 0; adManager && adManager->IsInterstitialAdPlaying() && wait < 60 * 60; ++wait) engine.Frame(kFrame);
      break;
    }
    gm->SetBoardInputWatcher(nullptr);
    gm->SetBoardInputFeed(nullptr);
    dropsBefore += gm->dropCount();
    simSeconds += engine.timeState().unscaledTime;
    // The game is over and its board stored: what the next game starts from is in the
    // preferences, as quitting after it would leave them.
    engine.SetBackend(nullptr);
  }
  result.drops = dropsBefore;
  result.simSeconds = simSeconds;
  engine::PlayerPrefs::SetStore(nullptr);  // closing commits what is pending
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return result;
}

}  // namespace zumbly
