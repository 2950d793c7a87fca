/*
 * Builds the running game out of code instead of an editor scene, in two parts. BuildServices
 * makes the long-lived managers (settings, coin shop, audio, popups, platform), and
 * BuildInGameScene makes one board with its camera, box, game manager, game-over timeline and
 * object pool. Both hand out plain pointers into one GameAssets, so a value changed by one
 * component is seen by the others, and the assets have to outlive everything built here.
 */
#include "content/ingame_scene.h"

#include "content/sounds.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "game/deadline.h"
#include "game/dotted_line.h"
#include "game/game_manager.h"
#include "game/warning_line.h"
#include "presentation/timeline.h"
#include "engine/log.h"
#include "services/local_platform.h"
#include "services/network_platform.h"
#include "services/platform.h"
#include "text/font_manager.h"
#include "ui/coin_shop.h"
#include "ui/popup.h"

namespace zumbly {

// Fills the struct with addresses, not values, so the settings manager works on the assets' own
// variables. The skins are listed in the order of hasSkins, the same order the coin shop gets in
// BuildServices.
SettingVariables GameAssets::Settings() {
  SettingVariables v;
  v.bgm = &bgm;
  v.sound = &sound;
  v.vibration = &vibration;
  v.colorVision = &colorVision;
  v.reducedMotion = &reducedMotion;
  v.language = &language;
  v.firstTimeConnection = &firstTimeConnection;
  v.fruitSkin = &currentSkin;
  v.coin = &coin;
  v.coinPrev = &coinPrev;
  v.coinRewardCount = &coinRewardCount;
  v.coinRewardTime = &coinRewardTime;
  for (auto& h : hasSkins) v.hasSkins.push_back(h.get());
  v.playerName = &playerName;
  return v;
}

// Resets the board's variables through the base class first, then calls OnEnable on the ones
// listed here. A variable added to GameAssets is not covered until it joins one of the two.
void GameAssets::ResetVariables() {
  BoardAssets::ResetVariables();
  for (VariableBase* v : std::initializer_list<VariableBase*>{&bgm, &sound, &language, &firstTimeConnection,
                                                              &coinRewardCount, &coinRewardTime, &playerName})
    v->OnEnable();
}

void BuildServices(GameAssets& assets) {
  engine::Engine::BuildScope scope;
  // The managers guarded by an Instance() check are made only when none exists, so a later call
  // keeps the first ones, along with the assets they were wired to.
  SettingManager* settings = SettingManager::Instance();
  if (!settings) {
    engine::GameObject* s = engine::GameObject::Create("SettingManager");
    settings = s->AddComponent<SettingManager>(assets.Settings());
  }
  if (!CoinShopManager::Instance()) {
    engine::GameObject* g = engine::GameObject::Create("CoinShopManager");
    auto* shop = g->AddComponent<CoinShopManager>();
    shop->coin = &assets.coin;
    shop->currentFruitSkin = &assets.currentSkin;
    for (auto& h : assets.hasSkins) shop->hasSkins.push_back(h.get());
    shop->products = LoadProductTable(AssetPath("shop_products.csv"));
    // What the preferences hold is checked as soon as they are loaded, before the load's own
    // closing save writes it back.
    shop->storedSkinsCheck = settings->OnFirstLoadCompleted().Subscribe<&CoinShopManager::CheckStoredSkins>(shop);
  }
  CreateAudioManager(&assets.bgm, &assets.sound);
  if (!PopupManager::Instance()) engine::GameObject::Create("PopupManager")->AddComponent<PopupManager>();
  if (!Platform::Instance()) {
    Platform* p = engine::GameObject::Create("Platform")->AddComponent<Platform>();
    p->dailyLeaderboard = &assets.dailyLeaderboard;
    p->allTimeLeaderboard = &assets.allTimeLeaderboard;
    p->myDailyLeaderboard = &assets.myDailyLeaderboard;
    p->myAllTimeLeaderboard = &assets.myAllTimeLeaderboard;
    p->dailyRefreshTimeText = &assets.dailyRefreshTimeText;
    p->allTimeRefreshTimeText = &assets.allTimeRefreshTimeText;
    p->cloudData = &assets.cloudData;
    p->loadSettings = false;  // every scene that builds a board loads them before building it
    // The backend is made when createBackend is called, which may be after this function has
    // returned. The strings are therefore captured by value, and the name through a pointer.
    std::string player = assets.services.player;
    std::string server = assets.services.server;
    const bool announce = assets.services.announceScores;
    const VariableString* chosenName = &assets.playerName;  // the assets outlive the engine
    p->createBackend = [player, server, announce, chosenName]() -> std::unique_ptr<Hollin::IPlatform> {
      const std::filesystem::path& dir = engine::PlayerPrefs::DataDir();
      auto makeLocal = [&] {
        // An empty data directory must stay an empty path: joining it with the file name would
        // give a relative path, and so a file in the working directory.
        auto local = LocalPlatform::Open({dir.empty() ? std::filesystem::path() : dir / LocalPlatform::kFileName, player, {}});
        // Reads the variable at each call, so a name the player changes later is picked up without
        // reopening the backend.
        local->chosenName = [chosenName] { return chosenName->Value(); };
        // This machine's leaderboard screen is the game's own ranking popup.
        local->showBoards = [] {
          if (PopupManager* pm = PopupManager::Instance()) pm->OpenPopup(PopupKind::PopupRanking);
        };
        return local;
      };
      if (server.empty()) return makeLocal();
      NetworkPlatform::Options o;
      o.url = server;
      o.dataDir = dir;
      o.announceScores = announce;
      // The network backend takes ownership of a local one. Since the options are moved into
      // Create, a failure there cannot give it back, and the fallback below makes a new one.
      o.local = makeLocal();
      std::string why;
      if (std::unique_ptr<NetworkPlatform> net = NetworkPlatform::Create(std::move(o), &why)) return net;
      engine::Log::Error("{}; playing on this machine's services", why);
      return makeLocal();
    };
  }
}

namespace {
engine::GameObject* Marker(const char* name, engine::Vector2 p, engine::Transform* parent = nullptr) {
  engine::GameObject* g = engine::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition({p.x, p.y, 0});
  return g;
}
}  // namespace

InGameScene BuildInGameScene(GameAssets& assets, const InGameLayout& l) {
  InGameScene s;
  SetUpLayers();

  engine::GameObject* camObj = Marker("Main Camera", l.cameraPosition);
  // Marker puts objects at z 0, so the camera is moved back to -10 to have the board in front of
  // it.
  camObj->transform()->SetLocalPosition({l.cameraPosition.x, l.cameraPosition.y, -10});
  s.camera = camObj->AddComponent<engine::Camera>();
  s.camera->orthographicSize = l.cameraSize;
  s.camera->isMain = true;

  s.box = BuildBox(l.box);
  s.pieces = Marker("Pieces", {0, 0});
  // The pieces' parent has to exist by now, because the deadline areas are built with its
  // transform.
  DeadlineAreas areas = BuildDeadlineAreas(l.box, {}, s.pieces->transform());
  s.deadline = areas.deadlineComponent;
  s.warning = areas.warningLine;

  engine::GameObject* gmObj = engine::GameObject::Create("GameManager");
  GameManager* gm = gmObj->AddComponent<GameManager>();
  s.controller = gm;
  gm->fruitSettings = &assets.fruitSettings;
  gm->score = &assets.score;
  gm->coin = &assets.coin;
  gm->coinPrev = &assets.coinPrev;
  gm->vibration = &assets.vibration;
  gm->reducedMotion = &assets.reducedMotion;
  gm->cloudData = &assets.cloudData;
  gm->mainCamera = s.camera;
  gm->dropline = Marker("DropLine", {0, l.dropY});
  gm->bottomLine = Marker("BottomLine", {0, l.box.floorY});
  gm->dropLeft = Marker("DropLeft", {l.box.left(), l.dropY});
  gm->dropRight = Marker("DropRight", {l.box.right(), l.dropY});
  gm->m_DropPoint = Marker("DropPoint", {0, l.dropY});
  gm->deadline = areas.deadline;
  gm->deadlineComponent = areas.deadlineComponent;
  // The two corners frame the box with its walls and floor. With left -3, right 3, thickness 0.2,
  // floorY -4 and wallHeight 8, they are (-3.2, -4.2) and (3.2, 4).
  gm->screenshotLD = Marker("ScreenshotLD", {l.box.left() - l.box.thickness, l.box.floorY - l.box.thickness});
  gm->screenshotRU = Marker("ScreenshotRU", {l.box.right() + l.box.thickness, l.box.floorY + l.box.wallHeight});

  // As a child of the drop point, the line moves along with it. The dots hang below the line's
  // object, so switching that one object off hides both.
  engine::GameObject* lineObj = Marker("AimLine", {0, 0}, gm->m_DropPoint->transform());
  gm->line = lineObj->AddComponent<DottedLine>();
  engine::GameObject* dots = engine::GameObject::Create("Dots", lineObj->transform());
  gm->line->spriteRenderer = dots->AddComponent<engine::SpriteRenderer>();
  lineObj->SetActive(false);

  // The game-over sequence: picture, then the record, then the dialog.
  engine::GameObject* tlObj = engine::GameObject::Create("GameoverTimeline");
  Timeline* tl = tlObj->AddComponent<Timeline>();
  // The steps hold a bare pointer to the game manager, so it must still exist whenever the
  // timeline plays.
  tl->entries = {{0.3f, "TakeScreenshot", [gm] { gm->TakeScreenshot(); }},
                 {0.6f, "EndGame", [gm] { gm->EndGame(); }},
                 {1.0f, "OpenGameoverPopup", [gm] { gm->OpenGameoverPopup(); }}};
  gm->gameoverTimeline = tl;

  engine::GameObject* poolObj = engine::GameObject::Create("ObjectPool");
  s.pool = poolObj->AddComponent<ObjectPool>();
  s.pool->objects = BoardPoolElements(assets, s.pieces);

  // The scene's labels, and the player names of the ranking, find their fonts through it; it
  // stays for the rest of the run once made.
  if (!FontManager::Instance()) {
    // Made inactive so that the language variable is set before the font manager's object becomes
    // active.
    engine::GameObject* fonts = engine::GameObject::Create("FontManager", nullptr, false);
    fonts->AddComponent<FontManager>()->currentLanguage = &assets.language;
    fonts->SetActive(true);
  }
  return s;
}

}  // namespace zumbly
