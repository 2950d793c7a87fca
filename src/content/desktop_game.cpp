#include "content/desktop_game.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/audio_manager.h"
#include "content/ad_content.h"
#include "content/process_state.h"
#include "content/replay_record.h"
#include "content/art.h"
#include "content/autoplay_bot.h"
#include "content/desktop_share.h"
#include "content/desktop_pause.h"
#include "content/celebration_content.h"
#include "content/hud_content.h"
#include "content/popup_content.h"
#include "content/scenes.h"
#include "content/sounds.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/url.h"
#include "game/deadline.h"
#include "game/dotted_line.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/in_game_camera_scaler.h"
#include "game/warning_line.h"
#include "presentation/object_shaker.h"
#include "presentation/safe_area.h"
#include "presentation/timeline.h"
#include "services/ad_manager.h"
#include "services/event_log.h"
#include "services/network_platform.h"
#include "services/platform.h"
#include "ui/popup_last_chance.h"
#include "ui/scene_controller.h"
#include "text/localization.h"
#include "text/localization_table.h"
#include "presentation/tween.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/popup_gameover.h"
#include "ui/coin_shop.h"
#include "ui/popups.h"
#include "ui/popup_shop.h"
#include "ui/popup_settings.h"

namespace zumbly {

namespace {

// Keeps the shared pieces in the palette the player chose, from the scene's start and on every
// change of the colour-vision setting; and keeps everything a game of the equipped skin can show
// ready to draw, so that no frame of play converts a picture the first time it shows it: every
// kind's body and faces in that skin (and its glasses), at every size a piece passes through as
// it pops in, and the merge effects. At the board's start the first frame goes out as it did
// (it draws what it shows) and the rest is readied a few pictures a frame after it, over the
// board's first quarter of a second; a change of skin or palette (made in a popup, over the
// board) readies the new pictures at once.
class PieceArtFollower : public engine::Component {
 public:
  VariableInt* colorVision = nullptr;
  VariableInt* skin = nullptr;
  const EffectSprites* effects = nullptr;
  // Interface art that play may first show long after the start (the big merges' celebrations),
  // readied with the rest.
  std::vector<const engine::Sprite*> alsoReady;
  void OnEnable() override {
    if (colorVision) {
      paletteChanged_ = colorVision->OnValueChanged().Subscribe<&PieceArtFollower::Follow>(this);
      UsePiecePalette(static_cast<ColorVision>(colorVision->Value()));
    }
    if (skin) skinChanged_ = skin->OnValueChanged().Subscribe<&PieceArtFollower::ReadyNow>(this);
    Queue(skin ? skin->Value() : 0);
    firstFrame_ = true;
  }
  void OnDisable() override {
    paletteChanged_.Reset();
    skinChanged_.Reset();
  }
  void Update() override {
    if (firstFrame_) {
      firstFrame_ = false;
      return;
    }
    Ready(kPerFrame);
  }

 private:
  static constexpr size_t kPerFrame = 4;

  void Follow(int palette) {
    UsePiecePalette(static_cast<ColorVision>(palette));
    ReadyNow(skin ? skin->Value() : 0);
  }
  void ReadyNow(int equipped) {
    Queue(equipped);
    Ready(queue_.size());
  }
  // The equipped skin's pictures, the effects and the interface art, to be readied next.
  void Queue(int equipped) {
    queue_ = SpriteLibrary::Shared().SkinSprites(equipped);
    if (effects) {
      for (const engine::Sprite* sp : effects->cloud) queue_.push_back(sp);
      for (const engine::Sprite* sp : {effects->particle, effects->particle2, effects->coin}) queue_.push_back(sp);
    }
    queue_.insert(queue_.end(), alsoReady.begin(), alsoReady.end());
    readied_ = 0;
  }
  void Ready(size_t most) {
    engine::Engine* e = engine::Engine::Current();
    engine::FrameBackend* backend = e ? e->backend() : nullptr;
    for (size_t n = 0; backend && n < most && readied_ < queue_.size(); ++n, ++readied_)
      if (const engine::Sprite* sp = queue_[readied_]) backend->ReadyToDraw(*sp);
  }
  std::vector<const engine::Sprite*> queue_;
  size_t readied_ = 0;
  bool firstFrame_ = false;
  engine::Subscription paletteChanged_, skinChanged_;
};
constexpr float kFrame = 1.0f / 60.0f;

// The art is drawn on first use, not here: the desktop opens its window first. The piece table
// names every skin; each skin set is drawn when its pictures are first shown.
PieceSpriteSource LibrarySprites() {
  return [](int skin, int kind, std::string_view part) { return SpriteLibrary::Shared().PieceSoon(skin, kind, part); };
}

// The size the player last left the window at, kept with the other preferences.
constexpr const char* kWindowWidthKey = "DesktopWindowWidth";
constexpr const char* kWindowHeightKey = "DesktopWindowHeight";

void KeepWindowSize(const engine::SdlBackend& sdl) {
  if (sdl.windowWidth() <= 0 || sdl.windowHeight() <= 0) return;
  engine::PlayerPrefs::SetInt(kWindowWidthKey, sdl.windowWidth());
  engine::PlayerPrefs::SetInt(kWindowHeightKey, sdl.windowHeight());
}

engine::GameObject* SpriteObject(const char* name, const engine::Sprite* sprite, engine::Vector2 at, engine::Vector2 size,
                                 int order, engine::Transform* parent = nullptr) {
  engine::GameObject* g = engine::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition({at.x, at.y, 0});
  auto* sr = g->AddComponent<engine::SpriteRenderer>();
  sr->sprite = sprite;
  sr->sortingOrder = order;
  engine::Vector2 u = sprite->sizeInUnits();
  if (u.x > 0 && u.y > 0) g->transform()->SetLocalScale({size.x / u.x, size.y / u.y, 1});
  return g;
}

// The backdrop covers the camera's whole view at any window shape, scaled alike in x and y so its
// bubbles stay round: the bars beside or above the board show the game's own sky, never the
// camera's clear colour.
class BackdropCover : public engine::Component {
 public:
  engine::Camera* camera = nullptr;
  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }

 private:
  void Fit() {
    auto* sr = GetComponent<engine::SpriteRenderer>();
    if (!camera || !sr || !sr->sprite) return;
    const engine::Vector2 u = sr->sprite->sizeInUnits();
    if (u.x <= 0 || u.y <= 0) return;
    const float viewH = camera->orthographicSize * 2.0f;
    const float viewW = viewH * camera->aspect();
    const float s = std::max(viewW / u.x, viewH / u.y) * 1.02f;  // a hair over, for rounding at the edges
    const engine::Vector3 c = camera->transform()->position();
    transform()->SetPosition({c.x, c.y, transform()->position().z});
    transform()->SetLocalScale({s, s, 1});
  }
};

// A band stretched to `width` in x; a renderer already holding a sprite is left as it is.
void DressBand(engine::SpriteRenderer* sr, const engine::Sprite* sprite, float width) {
  if (!sr || sr->sprite) return;
  sr->sprite = sprite;
  engine::Vector2 u = sprite->sizeInUnits();
  engine::Vector3 s = sr->transform()->localScale();
  if (u.x > 0) sr->transform()->SetLocalScale({width / u.x, s.y, s.z});
}

// The HUD's labels in every language; unreadable, they stay empty (the loader says why).
void LoadTexts(GoogleSheetTable& table) { LoadLocalizationTable(table); }

// Pieces and the camera hear of a new window size through the board's own event.
void ForwardScreenSize(engine::SdlBackend& sdl, GameAssets& assets) {
  sdl.screenSizeChanged().AddLambda([&assets](int w, int h) {
    assets.screenSizeChanged.Invoke({static_cast<float>(w), static_cast<float>(h)});
  });
}

// ZUMBLY_FIRST_FRAME: "splash" or "board" (see RunDesktop), else empty.
std::string FirstFrameProbe() {
  const char* v = std::getenv("ZUMBLY_FIRST_FRAME");
  if (!v || !*v) return {};
  std::string probe = v;
  if (probe == "splash" || probe == "board") return probe;
  engine::Log::Warning("ZUMBLY_FIRST_FRAME takes splash or board, not '{}'; ignored", probe);
  return {};
}

// The bot's pointer for input, the window for the picture: every frame of a benchmark's play.
class DrawnPlay : public engine::FrameBackend {
 public:
  DrawnPlay(ScriptedPointer& pointer, engine::SdlBackend& sdl) : pointer_(pointer), sdl_(sdl) {}
  void PollInput() override { pointer_.PollInput(); }
  void Render() override { sdl_.Render(); }
  void ReadyToDraw(const engine::Sprite& sp) override { sdl_.ReadyToDraw(sp); }

 private:
  ScriptedPointer& pointer_;
  engine::SdlBackend& sdl_;
};

// The board scene with its art and HUD, in the current scene. Call with the engine running.
// `ads` null: no ad manager (the screenshot mode's pictures show the board alone).
DesktopScene BuildDesktopScene(GameAssets& assets, const GoogleSheetTable* table, bool debugTools = false,
                               const AdOptions* ads = nullptr) {
  const SpriteLibrary& lib = SpriteLibrary::Shared();
  BuildServices(assets);
  // The manager's own hooks may wait for the scene's build to finish; its screen is there now.
  HouseAdScreen* adScreen = nullptr;
  if (ads)
    if (AdManager* m = BuildAdManager(*ads)) adScreen = m->GetComponent<HouseAdScreen>();
  if (SettingManager* s = SettingManager::Instance()) s->Load();
  // Each pack's banner is drawn from its own piece art, when it is first shown.
  if (CoinShopManager* shop = CoinShopManager::Instance())
    for (size_t k = 0; k < shop->products.size(); ++k) shop->products[k].Banner = lib.FindSoon(fmt::format("shop/banner/{}", k));
  lib.DrawSoon(assets.currentSkin.Value());  // the equipped skin, drawn while the scene is built

  DesktopScene d;
  engine::Engine::BuildScope build;
  InGameLayout layout;
  d.board = BuildInGameScene(assets, layout);
  const BoxLayout& box = layout.box;
  InGameScene& s = d.board;
  GameManager* gm = s.controller;

  // The background covers the camera's whole view (a little more, for wider windows).
  float viewH = layout.cameraSize * 2.0f;
  engine::GameObject* background =
      SpriteObject("Background", lib.Get("board/background"), layout.cameraPosition, {viewH, viewH * 1.05f}, -100);
  background->AddComponent<BackdropCover>()->camera = s.camera;

  float th = box.thickness;
  engine::Transform* boxT = s.box.root->transform();
  auto at = [](engine::GameObject* g) {
    engine::Vector3 p = g->transform()->localPosition();
    return engine::Vector2{p.x, p.y};
  };
  SpriteObject("WallLeftArt", lib.Get("board/wall"), at(s.box.leftWall), {th, box.wallHeight}, 1, boxT);
  SpriteObject("WallRightArt", lib.Get("board/wall"), at(s.box.rightWall), {th, box.wallHeight}, 1, boxT);
  SpriteObject("FloorArt", lib.Get("board/floor"), at(s.box.floor), {box.innerWidth + 2 * th, th}, 1, boxT);

  SpriteObject("DropPointArt", lib.Get("board/drop_point"), {0, 0}, {0.64f, 0.64f}, 9, gm->m_DropPoint->transform());
  if (gm->line && gm->line->spriteRenderer) {
    gm->line->spriteRenderer->sprite = lib.Get("board/aim_line");
    gm->line->spriteRenderer->sortingOrder = 2;
  }
  if (s.deadline && s.deadline->deadlinePosition) {
    engine::GameObject* dp = s.deadline->deadlinePosition;
    auto* sr = dp->GetComponent<engine::SpriteRenderer>();
    if (!sr) (sr = dp->AddComponent<engine::SpriteRenderer>())->sortingOrder = 5;
    DressBand(sr, lib.Get("board/deadline"), box.innerWidth);
  }
  if (s.warning) DressBand(s.warning->deadline, lib.Get("board/warning"), box.innerWidth);

  // The board camera follows the window's shape; the HUD sits over it.
  auto* scaler = s.camera->gameObject()->AddComponent<InGameCameraScaler>();
  scaler->m_IngameCam = s.camera;
  scaler->m_MinSize = layout.cameraSize;
  scaler->screenSizeChangedEvent = &assets.screenSizeChanged;

  if (!Localization::Instance())
    engine::GameObject::Create("Localization")->AddComponent<Localization>()->currentLanguage = &assets.language;
  Hud hud = BuildHud(assets, lib, table);
  // While the banner shows, the HUD's safe area starts over it: no button or label hides under it.
  if (adScreen) hud.safeArea->bottomInset = [adScreen] { return adScreen->BannerTopPixels(); };
  auto* pieceArt = hud.canvas->gameObject()->AddComponent<PieceArtFollower>();
  pieceArt->colorVision = &assets.colorVision;
  pieceArt->skin = &assets.currentSkin;
  pieceArt->effects = &assets.effectSprites;
  d.hud = hud;
  d.scoreText = hud.scoreText;
  d.maxScoreText = hud.maxScoreText;
  d.next = hud.next;
  gm->inGame = hud.inGame;
  if (debugTools) hud.inGame->showDebug = true;
  hud.canvas->gameObject()->AddComponent<DesktopPause>();

  Celebrations cheers = BuildCelebrations(lib, &assets.reducedMotion);
  d.celebrations = cheers;
  {
    std::vector<engine::Image*> images;
    cheers.canvas->gameObject()->GetComponentsInChildren<engine::Image>(images, true);
    for (const engine::Image* image : images)
      if (image->sprite && std::find(pieceArt->alsoReady.begin(), pieceArt->alsoReady.end(), image->sprite) ==
                               pieceArt->alsoReady.end())
        pieceArt->alsoReady.push_back(image->sprite);
  }
  gm->doge01 = cheers.doge[0];
  gm->doge02 = cheers.doge[1];
  gm->doge03 = cheers.doge[2];
  gm->doge04 = cheers.doge[3];
  gm->fanfare01 = cheers.fanfare[0];
  gm->fanfare02 = cheers.fanfare[1];
  gm->fanfare03 = cheers.fanfare[2];
  gm->fireworks = cheers.fireworks;
  gm->flash = cheers.flash;
  // The camera shakes the board (the backdrop follows the camera, so the sky holds still).
  auto* shaker = s.camera->gameObject()->AddComponent<ObjectShaker>();
  shaker->duration = 0.4f;
  shaker->period = 0.03f;
  shaker->min = {-0.14f, -0.14f};
  shaker->max = {0.14f, 0.14f};
  shaker->reducedMotion = &assets.reducedMotion;
  gm->shaker = shaker;
  d.assets = &assets;

  d.popups = BuildPopups(assets, lib, table);
  gm->spawnTargetOverPopup = d.popups.overPopups;
  gm->letterBox = d.popups.letterBox;
  if (PopupManager* pm = PopupManager::Instance()) pm->SetContainer(d.popups.container);
  // Coins fly over the popups; the merges' "+N" floats over the board, under the popups.
  auto& pool = s.pool->objects;
  pool[static_cast<size_t>(ObjectPoolKind::Coin)].Parent = d.popups.overPopups->gameObject();
  pool[static_cast<size_t>(ObjectPoolKind::CoinText)].Parent = hud.canvas->gameObject();
  return d;
}
// The window's run as a replay record, so that its games can go to a game server like the
// headless ones. The window's frames are fixed (see RunWindowed), so a record counts them as
// the headless game does; what the player did outside the board's own inputs (a popup's pause,
// the last chance answered, the next game begun) is recorded as events, each before the frame it
// came in. The run is counted from the board scene's first frame, as a headless run is.
class WindowRecorder {
 public:
  WindowRecorder(engine::Engine& engine, GameAssets& assets, const DesktopOptions& o, uint64_t seed)
      : engine_(engine), assets_(assets), options_(o) {
    record_.flavour = BuildFlavour();
    record_.seed = seed;
    record_.ads = o.ads;
    record_.source = ReplaySource::Window;
    loaded_ = engine.sceneLoaded().SubscribeLambda([this](engine::Scene* scene) { OnSceneLoaded(scene); });
  }
  ~WindowRecorder() {
    if (GameManager* gm = GameManager::Instance(); gm && gm == gm_) gm->SetBoardInputWatcher(nullptr);
  }

  // The board scene is about to be built: the random stream stands where a replay starts it,
  // before the build (the pieces made for the pool draw from it).
  void BoardBuilding() {
    if (!armed_) record_.random = engine::Random::State();
  }

  // The board's frame now beginning (-1: its first, where the board starts), or -2 before it.
  int64_t frame() const { return frame_; }

  void BeforeFrame() {
    if (!armed_) return;
    ++frame_;
    frameStart_ = runTime_;
  }

  // The time scale the frame about to run starts with (what a replay holds it at).
  void FrameStarts() {
    if (!armed_) return;
    const float scale = engine_.timeState().timeScale;
    if (frame_ < 0) {
      if (scale != 1.0f) Spoil("the board started paused");
      return;
    }
    if (frame_ == 0 || scale != scale_) record_.events.push_back({frame_, ReplayEvent::Kind::TimeScale, scale});
    scale_ = scale;
  }

  void AfterFrame() {
    if (!armed_) return;
    runTime_ += engine_.timeState().unscaledDelta;
    if (frame_ < 0) {
      Started();
      return;
    }
    if (!gm_) return;
    if (PopupManager* pm = PopupManager::Instance(); pm && pm->IsOpenPopup(PopupKind::PopupDebug))
      Spoil("the debug tools were opened");
    if (Tunes() != tunesAtStart_ + record_.startDraws) Spoil("the music drew a tune during the run");
    if (!ended_ || (gm_->gameoverTimeline && gm_->gameoverTimeline->playing())) return;
    ended_ = false;
    Finished();
  }

 private:
  void OnSceneLoaded(engine::Scene* scene) {
    if (!scene || scene->name() != kInGameScene) return;
    if (armed_) {
      // The board built again goes on from another run's state, which no record starts from.
      Spoil("the board scene was loaded again");
      gm_ = nullptr;
      return;
    }
    armed_ = true;
    frame_ = -2;
    tunesAtStart_ = Tunes();
    // The board starts as a headless run's does, with no part of a physics step owed.
    engine_.timeState().fixedAccumulator = 0;
    // The daily challenge is the same pieces for everyone: the first two come from the day's seed,
    // not from the stored empty board the last game left. A board with pieces is kept.
    if (options_.cycle == "challenge" && engine::PlayerPrefs::HasKey(GameManager::kGameDataKey) &&
        RecordableStartBoard(engine::PlayerPrefs::GetString(GameManager::kGameDataKey, ""), nullptr))
      engine::PlayerPrefs::DeleteKey(GameManager::kGameDataKey);
    gm_ = GameManager::Instance();
    if (!gm_) {
      Spoil("the board has no controller");
      return;
    }
    gm_->SetBoardInputWatcher([this](const GameManager::BoardInput& in) {
      if (frame_ < 0) Spoil("an input came before the board was ready");
      else record_.inputs.push_back({frame_, gm_->OnBoard(in)});
    });
    subs_ += gm_->OnGameEnded().SubscribeLambda([this] { ended_ = true; });
    subs_ += gm_->OnGameReset().SubscribeLambda([this](bool skin) {
      if (frame_ < 0) return;  // the start's own reset of a saved board, which is not recorded anyway
      // A new skin may start its music, whose tune is drawn from the board's random stream.
      if (skin) Spoil("the skin changed during the run");
      record_.events.push_back({frame_, skin ? ReplayEvent::Kind::RestartSkin : ReplayEvent::Kind::Restart, 1});
      Fruit::Stats() = {};
      gameStart_ = frameStart_;
      dropsAtStart_ = gm_->dropCount();
    });
    if (auto* offer = engine_.FindObjectOfType<PopupLastChance>(true)) {
      if (offer->continueButton)
        subs_ += offer->continueButton->onClick().SubscribeLambda([this] { Event(ReplayEvent::Kind::Continue); });
      if (offer->noThanksButton)
        subs_ += offer->noThanksButton->onClick().SubscribeLambda([this] { Event(ReplayEvent::Kind::Decline); });
    }
  }

  void Event(ReplayEvent::Kind kind) {
    if (frame_ < 0) Spoil("the last chance was answered before the board was ready");
    else record_.events.push_back({frame_, kind, 1});
  }

  // After the board's first frame: it has restored what was stored.
  void Started() {
    if (!gm_) return;
    int restored = 0;
    for (Fruit* f : Fruit::ActivatedFruits()) restored += f == gm_->CurrentFruit() ? 0 : 1;
    // The board as the game began from it: after a game left above the line started over, the
    // empty one that left, from which the new game replays.
    record_.board = gm_->StartBoard();
    if (restored > 0 || !RecordableStartBoard(record_.board, nullptr))
      Spoil("the run resumed a saved board, which a replay record cannot hold");
    record_.best = assets_.cloudData.MaxScore;
    // The tune is drawn by the board as it starts and by the HUD right after, both before the
    // board deals its first piece in this frame's update.
    record_.startDraws = Tunes() - tunesAtStart_;
    gameStart_ = runTime_;
    dropsAtStart_ = gm_->dropCount();
    Fruit::Stats() = {};
  }

  void Finished() {
    ++games_;
    record_.game = games_;
    record_.endFrame = frame_ + 1;
    const int score = assets_.score.Value();
    const auto& stats = Fruit::Stats();
    nlohmann::ordered_json line;
    line["event"] = "game_over";
    line["seed"] = record_.seed;
    line["score"] = score;
    line["drops"] = gm_->dropCount() - dropsAtStart_;
    line["merges"] = stats.merges;
    line["largest_kind"] = stats.largestKind;
    line["best"] = assets_.cloudData.MaxScore;
    line["last_chance_used"] = gm_->IsLastChanceUsed();
    line["sim_seconds"] = std::round((runTime_ - gameStart_) * 1000.0) / 1000.0;
    const std::string text = FormatReplay(record_);
    if (spoiled_.empty()) {
      Platform* platform = Platform::Instance();
      if (auto* net = platform ? dynamic_cast<NetworkPlatform*>(platform->Backend()) : nullptr)
        // Only the run's first game faces the day's pieces, unless it began from a board the last
        // game left; the others are ordinary games.
        net->SubmitGame(score,
                        options_.cycle == "challenge" && !StartsFromItsSeed(record_, nullptr) ? std::string("alltime") : options_.cycle,
                        text);
    } else if (!options_.server.empty()) {
      engine::Log::Info("the game of {} points stays on this machine's boards: {}", score, spoiled_);
    }
    if (options_.script && options_.script->gameRecorded) options_.script->gameRecorded(text, line.dump(), spoiled_.empty());
  }

  static int Tunes() { return AudioManager::Instance() ? AudioManager::Instance()->TunesDrawn() : 0; }

  // From now on the run's games are not sent: their replay would not give their score.
  void Spoil(const std::string& why) {
    if (!spoiled_.empty()) return;
    spoiled_ = why;
    if (!options_.server.empty())
      engine::Log::Warning("this window's games are not sent to the game server from here on: {}", why);
  }

  engine::Engine& engine_;
  GameAssets& assets_;
  const DesktopOptions& options_;
  ReplayRecord record_;
  engine::Subscription loaded_;
  engine::Subscriptions subs_;
  GameManager* gm_ = nullptr;
  bool armed_ = false;
  bool ended_ = false;
  int64_t frame_ = -2;
  float scale_ = 1;
  double runTime_ = 0;     // the board's unscaled time, summed as the engine sums it headless
  double frameStart_ = 0;  // runTime_ as the frame now running began
  double gameStart_ = 0;
  int dropsAtStart_ = 0;
  int games_ = 0;
  int tunesAtStart_ = 0;
  std::string spoiled_;
};

}  // namespace

bool RunDesktop(const DesktopOptions& o, std::string* why) {
  ResetProcessState();
  bool opened = false;
  {
    GameAssets assets(LibrarySprites());
    assets.services.player = o.player;
    assets.services.server = o.server;
    GoogleSheetTable texts;
    assets.ResetVariables();
    engine::Engine engine;
    const uint64_t seed =
        o.seed ? *o.seed : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    engine::Random::InitState(seed);
    WindowRecorder recorder(engine, assets, o, seed);
    engine::SdlOptions so;
    so.fitDisplay = true;
    so.firstFrame = kSplashBackdrop;
    // Only a game that got its display touches the data folder: without one, nothing is kept.
    so.chosenSize = [&o]() -> std::pair<int, int> {
      engine::PlayerPrefs::OpenDataDir(o.dataDir.empty() ? engine::PlayerPrefs::DefaultDataDir()
                                                          : std::filesystem::path(o.dataDir));
      return {engine::PlayerPrefs::GetInt(kWindowWidthKey, 0), engine::PlayerPrefs::GetInt(kWindowHeightKey, 0)};
    };
    std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(engine, so, why);
    if (sdl) {
      opened = true;
      // The window shows the splash's backdrop already; the rest loads behind it.
      LoadTexts(texts);
      ForwardScreenSize(*sdl, assets);
      engine::SdlBackend* window = sdl.get();
      // P pauses and resumes; Escape goes to HandleDesktopKey (the phone's back button), which
      // opens and closes the same pause screen. Both answering Escape opened the settings and
      // closed them again within one key press. Neither key ever quits.
      sdl->keyPressed().AddLambda([&engine](int key) {
        if (key != SDLK_p) return;
        if (DesktopPause* p = engine.FindObjectOfType<DesktopPause>()) p->TogglePause();
      });
      sdl->screenSizeChanged().AddLambda([window](int, int) { KeepWindowSize(*window); });
      // The splash comes first and leads into the game scene, which the desktop dresses.
      assets.effectSprites = ArtEffectSprites(SpriteLibrary::Shared());
      AdOptions ads;
      ads.fill = o.ads;
      ads.autoClose = o.script && o.script->adsCloseThemselves;
      ads.art = &SpriteLibrary::Shared();
      ads.eventsPath = EventLogPath();
      RegisterScenes(engine, assets, {SpriteLibrary::Shared().Get("logo/studio"),
                                      [&assets, &texts, &o, &ads, &recorder] {
                                        recorder.BoardBuilding();
                                        BuildDesktopScene(assets, &texts, o.debug, &ads);
                                      }});
      const std::string probe = FirstFrameProbe();
      if (!probe.empty())
        sdl->framePresented().AddLambda([&engine, probe] {
          engine::Scene* scene = engine.activeScene();
          if (!scene || scene->name() != (probe == "board" ? kInGameScene : kSplashScene)) return;
          std::printf("first frame: %s\n", probe.c_str());
          std::fflush(stdout);
          engine.RequestQuit();
        });
      // The sound card when there is one, else silence (logged), opened once the first frame is
      // on screen: the splash does not wait for it, and no music plays before the game scene.
      // With a card, the clips are made behind the splash rather than at their first play.
      sdl->framePresented().AddLambda([opening = true]() mutable {
        if (!opening) return;
        opening = false;
        if (engine::Audio::StartDevice()) MakeClipsSoon();
      });
      SetSharing(std::make_unique<DesktopSharing>(sdl.get()));
      engine::UseSystemBrowser();
      // The window's close button asks first; Yes saves and quits.
      sdl->onCloseRequested = [] {
        PopupClose* quit = engine::Engine::Current()->FindObjectOfType<PopupClose>(true);
        if (!quit || quit->IsOpen()) return false;  // nothing to ask with (the splash), or asked already
        quit->Open();
        return true;
      };
      engine::Subscription keys = sdl->keyPressed().SubscribeLambda([](int key) { HandleDesktopKey(key); });
      engine.LoadSceneNow(probe == "board" ? kInGameScene : kSplashScene);
      engine::WindowedLoop loop;
#if !defined(__EMSCRIPTEN__)
      // The game's frames are fixed, as headless, so that a window's game replays exactly. The
      // page sends no games (it has no game server) and keeps one frame per animation frame.
      loop.fixedFrame = kFrame;
#endif
      loop.beforeFrame = [&] {
        recorder.BeforeFrame();
        if (o.script && o.script->beforeFrame) o.script->beforeFrame(*window, recorder.frame());
        recorder.FrameStarts();
      };
      loop.afterFrame = [&recorder] { recorder.AfterFrame(); };
      if (o.script) {
        loop.clock = o.script->clock;
        loop.restWait = o.script->restWait;
      }
      engine::RunWindowed(engine, *sdl, loop);
      KeepWindowSize(*sdl);
      engine::SetUrlOpener({});
      SetSharing(nullptr);
      sdl.reset();
    }
    engine.SetBackend(nullptr);
  }
  engine::Audio::Shutdown();  // every source went with the engine
  engine::PlayerPrefs::SetStore(nullptr);  // closing commits what is pending
  return opened;
}

namespace {
const char* const kPopupNames[] = {"PopupGameover", "PopupRanking", "PopupLastChance", "PopupReview", "PopupLoading",
                                   "PopupNetworkStatus", "PopupAlert", "PopupClose", "PopupShop", "PopupSettings",
                                   "PopupDebug"};

// Opens a popup by name as the game would, with the texts a caller would give it.
void OpenForPicture(DesktopScene& scene, const std::string& name, const GoogleSheetTable& texts) {
  if (name == "PopupClose") {
    scene.popups.quit->Open();
    return;
  }
  PopupManager* pm = PopupManager::Instance();
  if (!pm) return;
  for (int k = 0; k < static_cast<int>(PopupKind::End); ++k) {
    Popup* p = pm->GetPopup(static_cast<PopupKind>(k));
    if (!p || p->gameObject()->name() != name) continue;
    // The game-over popup shows the box as the game's end left it, a picture the end takes; over
    // a game that has not ended, the box is taken as it stands, or the frame would hold nothing.
    GameManager* gm = scene.board.controller;
    if (static_cast<PopupKind>(k) == PopupKind::PopupGameover && gm && !gm->IsGameOver()) gm->TakeScreenshot();
    pm->OpenPopup(static_cast<PopupKind>(k));
    if (auto* alert = dynamic_cast<PopupAlert*>(p)) {
      alert->SetText(LocalizedString::Parse(&texts, keys::KeyRef(alert->shopBuyTitle)),
                     LocalizedString::Parse(&texts, keys::KeyRef(alert->shopBuyText)));
      alert->SetNoButton(true);
    }
    return;
  }
}
}  // namespace

// Escape is the phone's back button: it closes the shop or the debug tools when one is open,
// else opens the settings as the pause screen and closes them again. F12 opens the debug tools,
// a key no player presses by chance. Dialogs that ask a question (an alert, the quit
// confirmation) wait for their answer.
void HandleDesktopKey(int key) {
  PopupManager* pm = PopupManager::Instance();
  if (!pm || !pm->container()) return;
  auto toggle = [pm](PopupKind kind) {
    if (!pm->GetPopup(kind)) return;
    if (pm->IsOpenPopup(kind)) pm->ClosePopup(kind);
    else pm->OpenPopup(kind);
  };
  if (key == engine::SdlBackend::kKeyF12) {
    toggle(PopupKind::PopupDebug);
    return;
  }
  if (key != engine::SdlBackend::kKeyEscape) return;
  if (pm->IsOpenPopup(PopupKind::PopupAlert)) return;
  if (PopupClose* quit = engine::Engine::Current()->FindObjectOfType<PopupClose>(true); quit && quit->IsOpen()) return;
  for (PopupKind kind : {PopupKind::PopupDebug, PopupKind::PopupShop, PopupKind::PopupSettings})
    if (pm->IsOpenPopup(kind)) {
      pm->ClosePopup(kind);
      return;
    }
  if (!PopupManager::IsAnyPopupOpen()) toggle(PopupKind::PopupSettings);
}

bool IsScreenshotPopupName(const std::string& name) {
  for (const char* n : kPopupNames)
    if (name == n) return true;
  return false;
}

std::string ScreenshotPopupNames() {
  std::string out;
  for (const char* n : kPopupNames) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

bool RunScreenshot(const ScreenshotOptions& o, std::string* why,
                   const std::function<void(engine::SdlBackend&, const DesktopScene&)>& inspect) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ResetProcessState();
  if (!o.dataDir.empty()) engine::PlayerPrefs::OpenDataDir(o.dataDir);
  bool ok = false;
  {
    GameAssets assets(LibrarySprites());
    GoogleSheetTable texts;
    LoadTexts(texts);
    assets.ResetVariables();
    engine::Engine engine;
    engine.SetClock(SimulatedClock());
    engine::Random::InitState(o.seed);
    engine::SdlOptions so;
    so.offscreen = true;
    so.resizable = false;
    so.width = o.width;
    so.height = o.height;
    so.paintThreads = o.paintThreads;
    std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(engine, so, why);
    if (sdl) {
      ForwardScreenSize(*sdl, assets);
      SetSharing(std::make_unique<DesktopSharing>(sdl.get()));
      // The picture shows the merge puffs and the coins as the window does.
      assets.effectSprites = ArtEffectSprites(SpriteLibrary::Shared());
      bool failed = false;
      AdOptions ads;
      if (o.ads) {
        ads.fill = *o.ads;
        ads.autoClose = o.adsCloseThemselves;
        ads.art = &SpriteLibrary::Shared();
        ads.eventsPath = EventLogPath();
      }
      DesktopScene scene = BuildDesktopScene(assets, &texts, false, o.ads ? &ads : nullptr);
      GameManager* gm = scene.board.controller;
      // The bot plays through a scripted pointer; the window only draws the final frame, unless
      // every frame is asked for.
      ScriptedPointer pointer;
      DrawnPlay drawn(pointer, *sdl);
      engine.SetBackend(o.drawEveryFrame ? static_cast<engine::FrameBackend*>(&drawn) : &pointer);
      AutoplayBot bot(false, gm, &pointer, o.seed);
      int frame = 0;
      auto goOn = [&] { return !o.eachFrame || o.eachFrame(*sdl, scene, frame++); };
      engine.Frame(kFrame);
      bool going = goOn();
      if (o.until == "game-over") {
        // To the end of the game, then until the popup has slid in and its score has settled.
        bool ended = false;
        engine::Subscription endSub = gm->OnGameEnded().SubscribeLambda([&ended] { ended = true; });
        PopupGameover* popup = scene.popups.gameover;
        const int maxFrames = 400 * 600;
        int settled = 0;
        for (int i = 0; going && i < maxFrames && settled < 20; ++i) {
          // The picture is of the game's end: the last chance is declined once it may be.
          PopupLastChance* offer = scene.popups.lastChance;
          if (offer && offer->IsOpen() && offer->ButtonsReady()) offer->noThanksButton->Press();
          bot.BeforeFrame(kFrame);
          engine.Frame(kFrame);
          going = goOn();
          bool done = ended && popup && popup->IsOpen() && !popup->rolling() && popup->tween && !popup->tween->moving();
          settled = done ? settled + 1 : 0;
        }
        if (going && settled < 20) {
          if (why) *why = "the game did not end in " + std::to_string(maxFrames) + " frames";
          failed = true;
        }
      } else {
        // A game that ends early must not hang the picture.
        const int64_t maxFrames =
            o.frameLimit > 0 ? o.frameLimit : (static_cast<int64_t>(std::max(o.drops, 0)) + 1) * 600;
        for (int64_t i = 0; going && i < maxFrames; ++i) {
          bool dropsDone = gm->dropCount() >= o.drops && gm->CurrentFruit() && !PieceAboveDeadline(gm, scene.board);
          if (dropsDone && !o.eachFrame) break;
          if (!dropsDone) bot.BeforeFrame(kFrame);
          engine.Frame(kFrame);
          going = goOn();
        }
        // Let the last landing settle a moment so the picture shows a resting board.
        for (int i = 0; going && i < 90; ++i) {
          engine.Frame(kFrame);
          going = goOn();
        }
      }
      if (!failed && !o.open.empty()) {
        OpenForPicture(scene, o.open, texts);
        if (o.afterOpen) o.afterOpen(scene);
        for (int i = 0; going && i < 100; ++i) {  // slid in, rolled, settled
          engine.Frame(kFrame);
          going = goOn();
        }
      }
      if (!failed) {
        engine.SetBackend(sdl.get());
        engine.Frame(kFrame);
        ok = true;
        if (!o.path.empty() && !sdl->SaveScreenshot(o.path)) {
          ok = false;
          if (why) *why = "cannot write " + o.path;
        }
        if (inspect) inspect(*sdl, scene);
      }
      engine.SendApplicationQuit();
      SetSharing(nullptr);
      sdl.reset();
    }
    engine.SetBackend(nullptr);
  }
  engine::PlayerPrefs::SetStore(nullptr);
  return ok;
}

}  // namespace zumbly
