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

  GameAssets assets;
  assets.ResetVariables();
  assets.services.player = o.player;
  assets.services.server = o.server;
  assets.services.announceScores = true;
  {
    engine::Engine engine;
    engine.SetClock(SimulatedClock());
    engine::Screen::SetSize(1080, 1920);
    ScriptedPointer pointer;
    engine.SetBackend(&pointer);
    engine::Random::InitState(o.seed);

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
    // The board the run starts from: a replay's comes from its record, as the recorded run found it.
    if (o.replay && !o.replay->board.empty()) engine::PlayerPrefs::SetString(GameManager::kGameDataKey, o.replay->board);
    const std::string startBoard = engine::PlayerPrefs::GetString(GameManager::kGameDataKey, "");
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
    AutoplayBot bot(o.bot == "greedy", gm, &pointer, o.seed);

    engine.Frame(kFrame);  // the controller starts and restores the saved board
    int restored = 0;
    for (Fruit* f : Fruit::ActivatedFruits()) restored += f == gm->CurrentFruit() ? 0 : 1;
    const ReplayRecord* replay = o.replay;
    if (replay) {
      assets.cloudData.MaxScore = replay->best;  // what the recorded run's stored best was
    } else {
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

    // Every input that reaches the board, on the frame of the run it came: the replay record.
    int64_t frame = 0;
    ReplayRecord record;
    // With a game server every game is recorded, in memory at least: it takes a score only with
    // its record.
    bool recording = !replay && (!o.recordPath.empty() || !o.server.empty());
    if (recording && (restored > 0 || !RecordableStartBoard(startBoard, nullptr))) {
      engine::Log::Warning("the run resumes a saved board, which a replay record cannot hold; not recording");
      recording = false;
    }
    if (recording) {
      record.flavour = BuildFlavour();
      record.seed = o.seed;
      record.ads = o.ads;
      record.best = assets.cloudData.MaxScore;
      record.board = startBoard;
      gm->SetBoardInputWatcher([&](const GameManager::BoardInput& in) { record.inputs.push_back({frame, in}); });
    }
    size_t nextInput = 0;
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
    const int games = replay ? replay->game : o.games;
    while (result.gamesFinished < games) {
      // The bot says yes to the last chance and taps the highest piece; it dismisses the
      // network notice of a failed ad. Otherwise it drops pieces.
      // A replay answers the popups as the run did; its taps on the board come from the record.
      if (popups.lastChance->IsOpen()) {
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
        break;
      }
      if (o.drops >= 0 && gm->dropCount() >= o.drops) {
        engine.SendApplicationQuit();  // saves the board exactly as quitting does
        break;
      }
      double played = engine.timeState().unscaledTime - gameStart;
      bool stuck = played > o.maxGameSeconds;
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
      if (!replay || result.gamesFinished == replay->game) out << line.dump() << std::endl;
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
          net->SubmitGame(assets.score.Value(), o.cycle, FormatReplay(record));
      }
      if (result.gamesFinished >= games) break;
      // A tap on the finished board starts the next game.
      ended = false;
      Fruit::Stats() = {};
      gm->ForceResume();
      gm->ResetGame(false);
      gameStart = engine.timeState().unscaledTime;
      dropsAtGameStart = gm->dropCount();
      gameWallStart = std::chrono::steady_clock::now();
    }
    gm->SetBoardInputWatcher(nullptr);
    gm->SetBoardInputFeed(nullptr);
    result.drops = gm->dropCount();
    result.simSeconds = engine.timeState().unscaledTime;
    engine.SetBackend(nullptr);
  }
  engine::PlayerPrefs::SetStore(nullptr);  // closing commits what is pending
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return result;
}

}  // namespace zumbly
