#include "content/desktop_game.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "content/ad_content.h"
#include "content/process_state.h"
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
// change of the colour-vision setting.
class PiecePaletteFollower : public engine::Component {
 public:
  VariableInt* colorVision = nullptr;
  void OnEnable() override {
    if (!colorVision) return;
    subscription_ = colorVision->OnValueChanged().Subscribe<&PiecePaletteFollower::Follow>(this);
    Follow(colorVision->Value());
  }
  void OnDisable() override { subscription_.Reset(); }

 private:
  void Follow(int palette) { UsePiecePalette(static_cast<ColorVision>(palette)); }
  engine::Subscription subscription_;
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
  hud.canvas->gameObject()->AddComponent<PiecePaletteFollower>()->colorVision = &assets.colorVision;
  d.hud = hud;
  d.scoreText = hud.scoreText;
  d.maxScoreText = hud.maxScoreText;
  d.next = hud.next;
  gm->inGame = hud.inGame;
  if (debugTools) hud.inGame->showDebug = true;
  hud.canvas->gameObject()->AddComponent<DesktopPause>();

  Celebrations cheers = BuildCelebrations(lib, &assets.reducedMotion);
  d.celebrations = cheers;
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
}  // namespace

bool RunDesktop(const DesktopOptions& o, std::string* why) {
  ResetProcessState();
  bool opened = false;
  {
    GameAssets assets(LibrarySprites());
    assets.services.player = o.player;
    assets.services.server = o.server;
    // The window's frames follow the wall clock, which no replay record can hold: its games count
    // on this machine's boards, and only headless games go to the server.
    if (!o.server.empty())
      engine::Log::Info("the game server gets the boards, the profiles and the player record of this window; its "
                        "scores stay on this machine's boards");
    GoogleSheetTable texts;
    assets.ResetVariables();
    engine::Engine engine;
    engine::Random::InitState(
        o.seed ? *o.seed : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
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
      // Escape and P pause and resume; neither ever quits.
      sdl->keyPressed().AddLambda([&engine](int key) {
        if (key != SDLK_ESCAPE && key != SDLK_p) return;
        if (DesktopPause* p = engine.FindObjectOfType<DesktopPause>()) p->TogglePause();
      });
      sdl->screenSizeChanged().AddLambda([window](int, int) { KeepWindowSize(*window); });
      // The splash comes first and leads into the game scene, which the desktop dresses.
      assets.effectSprites = ArtEffectSprites(SpriteLibrary::Shared());
      AdOptions ads;
      ads.fill = o.ads;
      ads.art = &SpriteLibrary::Shared();
      ads.eventsPath = EventLogPath();
      RegisterScenes(engine, assets, {SpriteLibrary::Shared().Get("logo/studio"),
                                      [&assets, &texts, &o, &ads] { BuildDesktopScene(assets, &texts, o.debug, &ads); }});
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
      engine::RunWindowed(engine, *sdl);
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
        const int64_t maxFrames = (static_cast<int64_t>(std::max(o.drops, 0)) + 1) * 600;  // a game that ends early must not hang the picture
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
