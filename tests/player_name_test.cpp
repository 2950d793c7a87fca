// The player's chosen name: kept with the settings, and taken by the local game services when
// the machine's player signs in, so the boards show it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "content/ingame_scene.h"
#include "data/setting_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "services/local_platform.h"
#include "services/platform.h"

namespace zumbly {
namespace {

namespace fs = std::filesystem;

struct PlayerNameTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("zumbly_name_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Log::Clear();
  }
  void TearDown() override {
    engine::PlayerPrefs::SetStore(nullptr);
    fs::remove_all(dir);
  }

  // One start of the game on `dir`: the stored settings loaded, the services built and signed
  // in. Returns the name the machine's player has in the services file afterwards.
  std::string Start(const std::string* storedName, std::string* id = nullptr) {
    engine::PlayerPrefs::OpenDataDir(dir);
    if (storedName) {
      engine::PlayerPrefs::SetString("PlayerName", *storedName);
      engine::PlayerPrefs::Save();
    }
    {
      GameAssets assets;
      assets.ResetVariables();
      engine::Engine engine;
      BuildServices(assets);
      SettingManager::Instance()->Load();
      engine.Frame(0.02f);  // signs in
      EXPECT_TRUE(Platform::Instance() && Platform::Instance()->Authenticated());
    }
    engine::PlayerPrefs::SetStore(nullptr);
    auto services = LocalPlatform::Open({dir / LocalPlatform::kFileName, {}, {}});
    services->Login(nullptr);
    if (id) *id = services->PlayerId();
    std::vector<UserProfile> p = services->Profiles({services->PlayerId()});
    EXPECT_EQ(p.size(), 1u);
    return p.empty() ? std::string() : p[0].UserName;
  }
};

TEST_F(PlayerNameTest, TheStoredNameIsCleanedAndShownForTheSamePlayer) {
  std::string first, id;
  const std::string systemName = Start(nullptr, &first);
  EXPECT_FALSE(systemName.empty()) << "with no chosen name the machine's user name stands";

  const std::string typed = "  Zed\tthe\x01great, far too long a name  ";
  EXPECT_EQ(Start(&typed, &id), "Zed the great, far too l");
  EXPECT_EQ(id, first) << "renamed, not a new player";
  engine::PlayerPrefs::OpenDataDir(dir);
  EXPECT_EQ(engine::PlayerPrefs::GetString("PlayerName", ""), typed) << "kept as typed; the services clean it";
  engine::PlayerPrefs::SetStore(nullptr);

  const std::string none;
  EXPECT_EQ(Start(&none), "Zed the great, far too l") << "an empty choice leaves the last name";
  const std::string blank = "\x01\t ";
  EXPECT_EQ(Start(&blank), "Zed the great, far too l") << "a choice that cleans to nothing is refused";
  const std::string next = "Zoë 名前";
  EXPECT_EQ(Start(&next, &id), "Zoë 名前");
  EXPECT_EQ(id, first);
}

// A player picked with --player is another local player: the machine's choice is not theirs.
TEST_F(PlayerNameTest, ANamedPlayerOrATakenNameKeepsItsOwn) {
  const fs::path file = dir / LocalPlatform::kFileName;
  std::string chosen = "ann";
  auto open = [&](const std::string& player) {
    auto p = LocalPlatform::Open({file, player, {}});
    p->chosenName = [&] { return chosen; };
    return p;
  };
  {
    auto p = open("bob");
    p->Login(nullptr);
    EXPECT_EQ(p->PlayerName(), "bob");
  }
  {
    auto p = open("ann");  // takes the name "ann" for a player of its own
    p->Login(nullptr);
  }
  auto p = open("");
  p->Login(nullptr);
  EXPECT_NE(p->PlayerName(), "ann") << "another local player has that name";
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "cannot be used")) << "the refusal is logged";
  chosen = "Cleo";
  p->Login(nullptr);
  EXPECT_EQ(p->PlayerName(), "Cleo");
}

// The rename the settings ask for: through the facade to the services, the player's loaded
// profile renamed at once; a name another local player has is refused and the old one stays.
TEST_F(PlayerNameTest, TheFacadeRenamesThePlayerAndTheLoadedProfileFollows) {
  engine::PlayerPrefs::OpenDataDir(dir);
  {
    auto other = LocalPlatform::Open({dir / LocalPlatform::kFileName, "bob", {}});
    other->Login(nullptr);
  }
  GameAssets assets;
  assets.ResetVariables();
  engine::Engine engine;
  BuildServices(assets);
  SettingManager::Instance()->Load();
  engine.Frame(0.02f);
  Platform& platform = *Platform::Instance();
  ASSERT_TRUE(platform.Authenticated());
  platform.ReportLeaderboard(platform.ScoreLeaderboardId(), 700, nullptr);
  platform.ForcedUpdateAllTimeLeaderboard();
  engine.Frame(0.02f);  // the profiles load
  const std::string id = assets.myAllTimeLeaderboard.UserID();
  ASSERT_EQ(platform.UserProfiles().count(id), 1u);
  int loaded = 0;
  engine::Subscription watch = platform.OnUserLoaded().SubscribeLambda([&] { ++loaded; });

  struct Answer { bool ok = false; std::string name; } answer;
  auto keep = [&](bool ok, const std::string& name) { answer = {ok, name}; };
  platform.SetPlayerName("Zoë 名前", keep);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.name, "Zoë 名前");
  EXPECT_EQ(platform.PlayerName(), "Zoë 名前");
  EXPECT_EQ(platform.UserProfiles().at(id).UserName, "Zoë 名前");
  EXPECT_EQ(loaded, 1);

  platform.SetPlayerName("bob", keep);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.name, "Zoë 名前");
  EXPECT_EQ(platform.UserProfiles().at(id).UserName, "Zoë 名前");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "cannot be used"));
}

}  // namespace
}  // namespace zumbly
