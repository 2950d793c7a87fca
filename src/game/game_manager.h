// The board's controller. This header gathers what the rest of the game reaches through
// GameManager::Instance(); the behaviour is split by concern:
//   game_manager.cpp            start-up, celebrations, coins, the device
//   game_manager_drop.cpp       the held piece, aiming, dropping, the next kind
//   game_manager_lifecycle.cpp  pauses, a lost game, game over, reset, the saved board
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/game_event.h"
#include "data/variable.h"
#include "engine/callback.h"
#include "engine/object.h"
#include "engine/render.h"
#include "game/fruit_settings.h"
#include "game/recorder.h"

namespace engine {
class Image;
}

namespace zumbly {

class Fruit;
class Tween;
class Deadline;
class DottedLine;
class CloudData;
class Timeline;
class LetterBox;
struct BoardBounds;
class InGame;
class ObjectShaker;

class GameManager : public engine::Component {
 public:
  static GameManager* Instance() { return instance_; }

  // ---- content set-up (what the editor would hold)
  FruitSettings* fruitSettings = nullptr;
  VariableInt* score = nullptr;
  VariableInt* coin = nullptr;
  VariableInt* coinPrev = nullptr;
  VariableBool* vibration = nullptr;
  // On: no camera shake and no screen flash; the fireworks, fanfares and characters play their
  // calm versions (each reads the same variable).
  const VariableBool* reducedMotion = nullptr;
  CloudData* cloudData = nullptr;
  FruitKind InitalFruit = FruitKind::One;
  engine::GameObject* dropline = nullptr;    // its y is the drop height
  engine::GameObject* bottomLine = nullptr;  // the floor of the box
  engine::GameObject* m_DropPoint = nullptr;
  engine::GameObject* dropLeft = nullptr;
  engine::GameObject* dropRight = nullptr;
  DottedLine* line = nullptr;
  engine::Camera* mainCamera = nullptr;
  float reloadCooldown = 0.5f;
  float lineVisibleDelay = 0.05f;
  float dropDelay = 0.25f;
  engine::GameObject* deadline = nullptr;
  Deadline* deadlineComponent = nullptr;
  Timeline* gameoverTimeline = nullptr;
  engine::GameObject* screenshotLD = nullptr;
  engine::GameObject* screenshotRU = nullptr;
  Tween* doge01 = nullptr;
  Tween* doge02 = nullptr;
  Tween* doge03 = nullptr;
  Tween* doge04 = nullptr;
  engine::GameObject* fanfare01 = nullptr;
  engine::GameObject* fanfare02 = nullptr;
  engine::GameObject* fanfare03 = nullptr;
  engine::GameObject* fireworks = nullptr;
  engine::Image* flash = nullptr;  // full-screen; none: Flash only records itself
  engine::Color startColor{1, 1, 1, 0.85f};
  engine::Color endColor{1, 1, 1, 0};
  ObjectShaker* shaker = nullptr;  // on the camera; none: ShakeCamera only records itself
  InGame* inGame = nullptr;                          // the HUD: its shop button is where coins land
  engine::Transform* spawnTargetOverPopup = nullptr;  // coin texts shown over the popups go here

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;
  void FixedUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  VariableInt& Score() { return *score; }

  // ---- dropping
  FruitKind CurrentFruitKind() const { return currentFruitKind_; }
  FruitKind NextFruitKind() const { return nextFruitKind_; }
  float DropY() const;
  float ReloadCooldown() const { return reloadCooldown; }
  bool ReloadFlag() const { return reloadFlag_; }
  void SetReloadFlag(bool f) { reloadFlag_ = f; }
  Fruit* CurrentFruit() const { return curFruit_; }
  void SetCurrentFruit(Fruit* f) { curFruit_ = f; }
  Fruit* FallingFruit() const { return fallingFruit_; }
  void SetFallingFruit(Fruit* f) { fallingFruit_ = f; }
  engine::Vector3 LastDropPosition() const { return lastPosition_; }
  float DropDelay() const { return dropDelay; }
  int UITouchCount() const { return uiTouchCount_; }
  void SetUITouchCount(int n) { uiTouchCount_ = n; }
  bool DuringLastChance() const { return duringLastChance_; }
  void SetDuringLastChance(bool d) { duringLastChance_ = d; }
  // The last-chance sequence is running (from the player's yes until play resumes).
  bool LastChanceSequenceFlag() const { return lastChanceSequenceFlag_; }
  void SetLastChanceSequenceFlag(bool f) { lastChanceSequenceFlag_ = f; }
  engine::Event<int>& OnChangeNextFruit() { return onChangeNextFruit_; }

  void Drop();
  void SetNextFruit();
  void SetNextFruit(FruitKind kind);
  void ChangeCurrentFruit(FruitKind kind);
  Fruit* CreateFruit(FruitKind kind, engine::Vector3 localPos, engine::Vector3 localEulerAngles);
  bool IsPointerOverUIObject() const { return false; }
  bool IsPointerOverUIObjectWithin2Frame();
  engine::Rect GetBoxArea() const;
  int dropCount() const { return dropCount_; }

  // ---- replays: every input that reaches the board, in the order it acts. A game is its seed
  // plus these, each on the frame it came (frames are fixed-length, so the frame decides the
  // physics step). New kinds of input that change the board get a kind here.
  // A screen point means a board point only through the camera of the screen it was made on;
  // the window's camera follows the window's shape, so its inputs are kept as board points.
  struct BoardInput {
    enum class Kind : char { Move = 'm', Drop = 'd', LastChancePick = 'l', MoveTo = 'M', PickAt = 'L' };
    Kind kind = Kind::Drop;
    engine::Vector2 pos{};  // screen point of a move or a last-chance pick; world point of MoveTo and PickAt
  };
  // The same input with its point on the board (MoveTo and PickAt), as the camera sees it now.
  BoardInput OnBoard(const BoardInput& in) const;
  // Told of each input as the board acts on it.
  void SetBoardInputWatcher(std::function<void(const BoardInput&)> w) { boardInputWatcher_ = std::move(w); }
  // While set, the touch is ignored and the board acts on what this gives for the frame instead,
  // popups open or not: what it gives did reach the board when it was played.
  void SetBoardInputFeed(std::function<std::vector<BoardInput>()> f) { boardInputFeed_ = std::move(f); }

  // ---- a game's life and the saved board
  bool IsApplicationBackground() const { return isApplicationBackground_; }
  bool IsLastChanceUsed() const { return isLastChanceUsed_; }
  bool IsGameOver() const { return gameOver_; }  // lost, and not reset since
  void SetLastChanceUsed(bool u) { isLastChanceUsed_ = u; }
  int pauseCount() const { return pauseCount_; }
  engine::Event<>& OnGameDataLoaded() { return onGameDataLoaded_; }
  // The stored board this board's first game began from, once Load had done what a start does
  // first (finishing a recording a kill cut short, starting over a game left above the line);
  // empty when none was stored. A game from an empty one can be replayed from it.
  const std::string& StartBoard() const { return startBoard_; }
  // Raised at the end of EndGame: the board is empty and the record is written.
  engine::Event<>& OnGameEnded() { return onGameEnded_; }
  // Raised as ResetGame begins a new game (true: for a change of skin).
  engine::Event<bool>& OnGameReset() { return onGameReset_; }
  // Raised when the player asks for more coins (the shop's not-enough-coins alert): the open
  // shop turns to its coin tab.
  engine::Event<>& BuyCoin() { return buyCoin_; }

  // ---- the last chance
  LetterBox* letterBox = nullptr;  // none: the sequence goes on without the bars
  Fruit* degenFruit = nullptr;       // the tapped piece, while it blanches and shrinks
  Fruit* degenratedFruit = nullptr;  // the fresh One that takes its place
  // The player said yes: pause, mark the chance used and show the rewarded ad.
  void ActivateLastChance();
  void OnRewardedClosed();
  void OnRewardedFailed();

  void Pause();
  void Resume();
  void ForceResume();
  void LoseGame();
  void GameOver();
  void EndGame();
  void TakeScreenshot();
  void OpenGameoverPopup();
  void ResetGame(bool changeSkin);
  void Save();
  void SaveEmpty();
  void Load();
  void SaveAndQuit();
  void Quit();
  void Share(const std::string& subject, const std::string& url);
  static constexpr const char* kGameDataKey = "GameData";
  // Beside a board saved while the last chance was under way: the step to take it up at, and a
  // check of the board it belongs to. The board alone, above the line, would end the game at the
  // next start, before the player answered.
  static constexpr const char* kLastChanceStepKey = "GameDataLastChance";
  // While a finished game is being recorded: its score, the finished-game count it brings the
  // record to and a name of its own for the leaderboard, {"Score":N,"ClearCount":C,"Game":"..."}
  // (a mark without a name is read too). Written before the leaderboard and the cloud hear of
  // the game and gone with the empty board in one commit, so a game whose recording a kill cut
  // short is finished at the next start, once, and never counted twice.
  static constexpr const char* kEndingGameKey = "GameDataEnding";
  // How far the last chance of this game has gone, as a board saved now takes it up at the next
  // start: the question (open, or yes said but the ad not watched to its end), the pick of a
  // piece (the ad paid for it, the fresh One not yet in its place), or play going on (the One
  // in, the letter box going out).
  enum class LastChanceStep : char { None, Question, Pick, Rescued };
  // The board record as it would be saved now (JSON text).
  std::string GameDataJson() const;
  // Where the saved board's pieces may lie: this box, in the pieces' parent space.
  BoardBounds SavedBoardBounds() const;

  // ---- celebrations of the big merges
  void AnimateDoge01();
  void AnimateDoge02();
  void AnimateDoge03();
  // Also plays the skeletal animation of the character's first child.
  void AnimateDoge04();
  void AnimateDoge04(std::function<void()> callback, std::function<void()> interrupt, float interruptTime);
  void AnimateFanfare01();
  void AnimateFanfare02();
  void AnimateFanfare03();
  void AnimateFireworks();
  // The flash image goes from startColor to endColor over 0.1 s of unscaled time, then keeps its
  // old colour at alpha 0. Nothing is shown with reduced motion.
  void Flash();
  void ShakeCamera();  // nothing moves with reduced motion
  const std::vector<std::string>& celebrations() const { return Recorder::Celebrations(); }

  // ---- coins
  void IncreaseCoin(int amount);
  void SetPreviousCoin();
  void CreateCoin(engine::Vector3 screenPosition);
  void CreateCoinText(engine::Vector3 screenPosition, int amount, bool unscaled, bool isAnchoredPosition,
                      bool isOverPopup);
  // A coin reached the shop button: the HUD pulses it and counts its coins up.
  void OnCoinArrived();
  int coinsCreated() const { return coinsCreated_; }
  const std::vector<int>& coinTexts() const { return Recorder::CoinTexts(); }

  // ---- device
  void Vibrate(int milliseconds);
  const std::vector<int>& vibrations() const { return Recorder::Vibrations(); }

 private:
  static GameManager* instance_;
  void Celebrate(const char* name, Tween* tween);
  bool Calm() const { return reducedMotion && reducedMotion->Value(); }
  engine::Routine Flashing();
  engine::RoutineId flashing_;
  std::optional<engine::Color> flashBefore_;
  void Activate(const char* name, engine::GameObject* obj);
  void ReloadStep();
  void InputStep();
  void ActOnBoard(const BoardInput& in);
  void Move(engine::Vector3 world);
  void PickLastChancePiece(engine::Vector3 world);
  engine::Vector3 WorldPoint(engine::Vector2 screenPos) const;
  void PrepareHeld(Fruit* f, engine::Vector2 xy);
  float DeadlineY() const;
  void OnCloudLoaded() { isFirstLoad_ = false; }

  // dropping
  FruitKind currentFruitKind_ = FruitKind::One;
  FruitKind nextFruitKind_ = FruitKind::One;
  float reloadTick_ = 0;
  bool reloadFlag_ = false;
  Fruit* curFruit_ = nullptr;
  Fruit* fallingFruit_ = nullptr;
  engine::Vector3 lastPosition_{};
  engine::Vector3 lastDropPosition_{};
  float lineVisibleTick_ = 0;
  bool lineVisible_ = false;
  float dropTick_ = 0;
  int uiTouchCount_ = 0;
  bool duringLastChance_ = false;
  bool touchBeganOverUI_ = false;  // the current touch began on the interface
  bool lastChanceSequenceFlag_ = false;
  engine::Event<int> onChangeNextFruit_;
  int dropCount_ = 0;
  std::function<void(const BoardInput&)> boardInputWatcher_;
  std::function<std::vector<BoardInput>()> boardInputFeed_;

  // a game's life
  bool isFirstLoad_ = true;
  engine::Subscription cloudLoaded_;
  engine::Subscriptions adNotices_;
  void FinishLastChance();
  // The last chance's sequence after the player's yes: the rewarded ad, the pick of a piece (to
  // the end of its blanching), and the fresh One in place until the letter box has gone out.
  enum class Sequence : char { None, Watching, Picking, Rescued };
  Sequence sequence_ = Sequence::None;
  LastChanceStep LastChanceStepNow() const;
  LastChanceStep StoredLastChanceStep(const std::string& board) const;
  LastChanceStep resumeStep_ = LastChanceStep::None;  // taken up on the first frame after Load
  std::string startBoard_;  // see StartBoard()
  void ResumeLastChance();
  std::string GameDataJson(LastChanceStep step) const;
  bool isApplicationBackground_ = false;
  int pauseCount_ = 0;
  bool isLastChanceUsed_ = false;
  bool gameOver_ = false;   // from GameOver until the next ResetGame: the game is lost
  bool gameEnded_ = false;  // from the record's write until the next ResetGame: the saved board stays empty
  // The record's part of EndGame (leaderboard, player record, the empty board), once a game.
  void RecordEndedGame();
  // The part of it after the game is marked as being recorded; also at the next start for a
  // recording a kill cut short.
  void FinishRecording(int finalScore, int clearCount, const std::string& game);
  void FinishInterruptedRecording();
  // The review prompt: due after the 3rd, 6th and 9th finished game until the player rated.
  bool ReviewDue() const;
  // A last-chance question or sequence is open: no other question goes over it.
  bool LastChanceOpen() const;
  void OpenWaitingReview();  // the review that waited for the last chance, once it has gone
  bool reviewWaiting_ = false;
  engine::Event<> onGameDataLoaded_;
  engine::Event<> onGameEnded_;
  engine::Event<bool> onGameReset_;
  engine::Event<> buyCoin_;

  int coinsCreated_ = 0;
};

}  // namespace zumbly
