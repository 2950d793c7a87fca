// A game's life: start-up and the saved board, pauses, a lost game, game over, reset.
#include <fmt/chrono.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <random>

#include "data/cloud_data.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "game/deadline.h"
#include "game/dotted_line.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/object_pool.h"
#include "game/saved_board.h"
#include "game/sfx.h"
#include "presentation/letter_box.h"
#include "presentation/timeline.h"
#include "presentation/tween.h"
#include "services/platform.h"
#include "services/ad_manager.h"
#include "services/services.h"
#include "ui/popup.h"

namespace zumbly {

using engine::Vector3;

namespace {
// A name of its own for a finished game, so that its score is stored once however often a start
// finishes recording it.
std::string NewGameName() {
  std::random_device rd;
  return fmt::format("{:08x}{:08x}", rd(), rd());
}

// "question", "pick" or "rescued", then a check of the board's text (64-bit FNV-1a, the same
// on every build), so the step is never applied to a board it was not saved with.
std::string LastChanceStepText(GameManager::LastChanceStep step, const std::string& board) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : board) h = (h ^ c) * 0x100000001b3ull;
  const char* name = step == GameManager::LastChanceStep::Question ? "question"
                     : step == GameManager::LastChanceStep::Pick   ? "pick"
                                                                   : "rescued";
  return fmt::format("{} {:016x}", name, h);
}
}  // namespace

void GameManager::Start() {
  lastDropPosition_ = dropline ? dropline->transform()->position() : Vector3{};
  lastPosition_ = lastDropPosition_;
  if (!mainCamera) mainCamera = engine::Camera::main();
  reloadFlag_ = true;
  if (line) line->gameObject()->SetActive(false);
  if (mainCamera) mainCamera->transparencySortOrthographic = true;
  // The celebrations run once off-screen now, so the first big merge does not stall a frame.
  for (Tween* t : {doge01, doge02, doge03, doge04})
    if (t) t->Preload();
  // The record outlives the board scene; the handle takes this controller off it when it goes.
  if (cloudData) cloudLoaded_ = cloudData->OnLoaded().Subscribe<&GameManager::OnCloudLoaded>(this);
  if (AdManager* ads = AdManager::Instance()) {
    adNotices_ += ads->OnRewardedClosed().Subscribe<&GameManager::OnRewardedClosed>(this);
    adNotices_ += ads->OnRewardedFailed().Subscribe<&GameManager::OnRewardedFailed>(this);
  }
  Load();
  FruitSettings* s = fruitSettings;
  PlayMusicForSkin(s && s->currentSkin && s->currentSkin->Value() == 0);
}

float GameManager::DeadlineY() const { return deadlineComponent ? deadlineComponent->DeadlineY() : 1e9f; }

// ------------------------------------------------------------------ the saved board

BoardBounds GameManager::SavedBoardBounds() const {
  BoardBounds b;
  if (!dropLeft || !dropRight || !bottomLine || !dropline) return b;
  // A centre may sit up to the largest piece's radius past a wall or the floor (pieces squeeze
  // into each other and the walls a little), and up to a box height above the drop line (a
  // piece thrown up by a merge); anything farther never came from a game in this box.
  float margin = 0;
  if (fruitSettings)
    for (const FruitData& d : fruitSettings->Data()) margin = std::max(margin, d.Radius * Fruit::WEIGHT);
  if (margin <= 0) margin = 2.0f;
  const float floor = bottomLine->transform()->position().y, top = DropY();
  Vector3 lo{dropLeft->transform()->position().x - margin, floor - margin, 0};
  Vector3 hi{dropRight->transform()->position().x + margin, top + std::max(top - floor, 0.0f) + margin, 0};
  // Saved positions are local to the pieces' parent.
  if (ObjectPool* pool = ObjectPool::Instance(); pool && !pool->objects.empty() && pool->objects[0].Parent) {
    engine::Transform* parent = pool->objects[0].Parent->transform();
    lo = parent->InverseTransformPoint(lo);
    hi = parent->InverseTransformPoint(hi);
  }
  b.minX = std::min(lo.x, hi.x), b.maxX = std::max(lo.x, hi.x);
  b.minY = std::min(lo.y, hi.y), b.maxY = std::max(lo.y, hi.y);
  return b;
}

std::string GameManager::GameDataJson() const { return GameDataJson(LastChanceStepNow()); }

std::string GameManager::GameDataJson(LastChanceStep step) const {
  SavedBoard board;
  board.current = static_cast<int>(currentFruitKind_);
  board.next = static_cast<int>(nextFruitKind_);
  // A piece dropped a moment ago, still in its first fall above the deadline (no piece is held
  // yet, so it is within the reload cooldown and "CurrentFruit" is still its kind), is saved as
  // not yet dropped: restored above the line it would reset the whole game, while as the held
  // piece it comes back to be dropped again and nothing is lost.
  const Fruit* inFlight = nullptr;
  if (!curFruit_ && fallingFruit_ && fallingFruit_->isActiveAndEnabled() && fallingFruit_->State() == FruitState::Deadline &&
      fallingFruit_->Kind() == currentFruitKind_ &&
      fallingFruit_->transform()->localPosition().y >= DeadlineY() + fallingFruit_->transform()->localScale().y)
    inFlight = fallingFruit_;
  const BoardBounds bounds = SavedBoardBounds();
  // The last chance's pick: until the fresh One is made the tapped piece is saved, and it comes
  // back to be picked again; from then on the One is saved in its place.
  const Fruit* notSaved = step == LastChanceStep::Pick ? degenratedFruit : degenFruit;
  for (Fruit* f : Fruit::ActivatedFruits()) {
    if (f == curFruit_ || f == inFlight || (notSaved && f == notSaved)) continue;
    SavedPiece p{static_cast<int>(f->Kind()), f->transform()->localPosition(), f->transform()->localEulerAngles()};
    // Only the turn matters, and past the limit a float no longer holds it well.
    for (float* a : {&p.rotation.x, &p.rotation.y, &p.rotation.z})
      if (std::fabs(*a) > kMaxSavedAngle) *a = std::fmod(*a, 360.0f);
    // The reader refuses a record with a piece it cannot restore; such a piece (fallen out of
    // the box, or broken by the physics) is left out so that the rest of the board is kept.
    std::string why;
    if (!SavedPieceFits(p, bounds, &why)) {
      engine::Log::Warning("saving the board: {}; that piece is left out", why);
      continue;
    }
    board.fruits.push_back(p);
  }
  // A yes whose ad was not watched to its end bought nothing: the question comes back.
  board.lastChanceUsed = step == LastChanceStep::Question ? false : isLastChanceUsed_;
  board.score = score ? std::max(score->Value(), 0) : 0;
  return WriteSavedBoard(board);
}

void GameManager::Save() {
  // Leaving while the game-over sequence plays (the window closed, save-and-quit, the background
  // and then a kill): the lost game counts now, with the empty board in the same commit.
  if (gameOver_ && !gameEnded_) {
    engine::Log::Info("leaving during the game-over sequence: the lost game is recorded now");
    RecordEndedGame();
    return;
  }
  // A finished game stays finished: its pieces wait on screen under the game-over popup, but
  // saved again they would come back at the next start, above the line, and reset that game.
  if (gameEnded_) {
    SaveEmpty();
    return;
  }
  // Leaving while the last chance is under way: the board is above the line, and alone it would
  // end the game at the next start, unanswered. Beside it goes the step it is taken up at, in
  // the same commit; the game then ends (or goes on) as the player's answer decides.
  const LastChanceStep step = LastChanceStepNow();
  const std::string board = GameDataJson(step);
  engine::PlayerPrefs::SetString(kGameDataKey, board);
  if (step == LastChanceStep::None) engine::PlayerPrefs::DeleteKey(kLastChanceStepKey);
  else engine::PlayerPrefs::SetString(kLastChanceStepKey, LastChanceStepText(step, board));
  engine::PlayerPrefs::Save();
}

void GameManager::SaveEmpty() {
  engine::PlayerPrefs::SetString(kGameDataKey, WriteSavedBoard(SavedBoard{}));
  engine::PlayerPrefs::DeleteKey(kLastChanceStepKey);
  engine::PlayerPrefs::DeleteKey(kEndingGameKey);
  engine::PlayerPrefs::Save();
}

GameManager::LastChanceStep GameManager::LastChanceStepNow() const {
  if (gameOver_) return LastChanceStep::None;
  if (resumeStep_ != LastChanceStep::None) return resumeStep_;  // restored, not yet taken up
  const PopupManager* pm = PopupManager::Instance();
  if (pm && pm->IsOpenPopup(PopupKind::PopupLastChance)) return LastChanceStep::Question;
  switch (sequence_) {
    case Sequence::Watching: return LastChanceStep::Question;
    case Sequence::Picking: return LastChanceStep::Pick;
    case Sequence::Rescued: return LastChanceStep::Rescued;
    case Sequence::None: break;
  }
  return LastChanceStep::None;
}

GameManager::LastChanceStep GameManager::StoredLastChanceStep(const std::string& board) const {
  const std::string stored = engine::PlayerPrefs::GetString(kLastChanceStepKey, "");
  if (stored.empty()) return LastChanceStep::None;
  for (LastChanceStep s : {LastChanceStep::Question, LastChanceStep::Pick, LastChanceStep::Rescued})
    if (stored == LastChanceStepText(s, board)) return s;
  // Written beside another board, or not by us: the board is read as it stands.
  engine::Log::Warning("the saved last-chance step does not belong to the saved board; it is ignored");
  return LastChanceStep::None;
}

void GameManager::Load() {
  FinishInterruptedRecording();
  std::string text = engine::PlayerPrefs::GetString(kGameDataKey, "");
  startBoard_ = text;
  if (text.empty()) {
    engine::Log::Info("no saved board; starting an empty board");  // a first start is no fault
    return;
  }
  // The whole record is checked before anything is applied: a bad one starts an empty board.
  SavedBoard b;
  std::string why;
  if (!ReadSavedBoard(text, SavedBoardBounds(), b, why)) {
    engine::Log::Warning("the saved board cannot be read ({}); starting an empty board", why);
    return;
  }
  // A board left during the last chance lies above the line by nature: it is kept, and the last
  // chance taken up where it was.
  const LastChanceStep step = b.hasFruits ? StoredLastChanceStep(text) : LastChanceStep::None;
  const auto aboveTheLine = [this](const SavedPiece& p) {
    return p.position.y >= DeadlineY() + Fruit::ScaleOfKind(static_cast<FruitKind>(p.kind));
  };
  if (step == LastChanceStep::None && std::any_of(b.fruits.begin(), b.fruits.end(), aboveTheLine)) {
    // The game starts over, but the one left above the line was lost, not given up: it ends as
    // a lost game ends, in the record and on this machine's leaderboard, without the game-over
    // screen. It was played in an earlier run, whose replay is not kept, so the game server
    // never gets it. That is done before anything of it is on the board, and the pieces it
    // named come next, as after any game: the new game begins exactly as one from the empty
    // board this leaves (the same pieces made from the pool, the same draws of the random
    // stream), so its own replay holds and it goes to the game server as any other.
    engine::Log::Warning("a saved piece lies above the deadline; the game starts over");
    engine::Log::Info("the game of {} points left above the line counts as lost, on this machine's boards only", b.score);
    if (score) score->SetValue(b.score);
    RecordEndedGame();
    ResetGame(false);
    ChangeCurrentFruit(static_cast<FruitKind>(b.current));
    SetNextFruit(static_cast<FruitKind>(b.next));
    Save();
    startBoard_ = engine::PlayerPrefs::GetString(kGameDataKey, "");
    return;
  }
  ChangeCurrentFruit(static_cast<FruitKind>(b.current));
  SetNextFruit(static_cast<FruitKind>(b.next));
  isLastChanceUsed_ = b.lastChanceUsed;
  if (score) score->SetValue(b.score);
  if (!b.hasFruits) return;
  for (const SavedPiece& p : b.fruits) CreateFruit(static_cast<FruitKind>(p.kind), p.position, p.rotation);
  onGameDataLoaded_.Invoke();
  resumeStep_ = step;
}

// On the first frame after Load, when every popup is awake.
void GameManager::ResumeLastChance() {
  const LastChanceStep step = resumeStep_;
  resumeStep_ = LastChanceStep::None;
  // The board is paused from here to the pick, so no step would bring the restored pieces'
  // bodies to where the pieces are drawn, and a tap on one would find nothing.
  engine::Physics2D::SyncTransforms();
  switch (step) {
    case LastChanceStep::Question:
      engine::Log::Info("the board was left at the last-chance question; it is asked again");
      LoseGame();  // the chance is unused: the question opens
      break;
    case LastChanceStep::Pick:
      engine::Log::Info("the board was left at the last chance's pick; a piece is picked now");
      Pause();  // the sequence's own, lifted when the fresh One is in
      isLastChanceUsed_ = true;
      lastChanceSequenceFlag_ = true;
      sequence_ = Sequence::Watching;
      OnRewardedClosed();  // the ad was watched before the board was left
      break;
    case LastChanceStep::Rescued:
    case LastChanceStep::None:
      break;  // play goes on; the deadline times the board afresh
  }
}

void GameManager::OnApplicationPause(bool paused) {
  isApplicationBackground_ = paused;
  if (paused) Save();
}

void GameManager::OnApplicationQuit() { Save(); }

void GameManager::SaveAndQuit() {
  Save();
  Quit();
}

void GameManager::Quit() { engine::Engine::Current()->RequestQuit(); }

// ------------------------------------------------------------------ pauses

void GameManager::Pause() {
  ++pauseCount_;
  engine::Log::Info("Pause {}", pauseCount_);
  if (pauseCount_ <= 1) engine::Time::SetTimeScale(0.0f);
}

void GameManager::Resume() {
  if (pauseCount_ == 0) return;
  --pauseCount_;
  engine::Log::Info("Resume {}", pauseCount_);
  if (pauseCount_ == 0) engine::Time::SetTimeScale(1.0f);
}

void GameManager::ForceResume() {
  if (PopupManager* pm = PopupManager::Instance()) pm->CloseAllPopup();
  pauseCount_ = 0;
  engine::Time::SetTimeScale(1.0f);
  engine::Log::Info("ForceResume {}", pauseCount_);
}

// ------------------------------------------------------------------ the end of a game

void GameManager::LoseGame() {
  if (deadlineComponent) deadlineComponent->Clear();
  Pause();
  if (isLastChanceUsed_) {
    GameOver();
  } else {
    PopupManager* pm = PopupManager::Instance();
    // Without the last-chance popup the offer counts as declined.
    if (!pm || !pm->OpenPopup(PopupKind::PopupLastChance)) GameOver();
  }
  Resume();
}

void GameManager::GameOver() {
  gameOver_ = true;
  Pause();
  if (gameoverTimeline) {
    gameoverTimeline->gameObject()->SetActive(true);
    gameoverTimeline->Play();
  } else {
    TakeScreenshot();
    EndGame();
    OpenGameoverPopup();
  }
}

void GameManager::EndGame() {
  Ads().HideBanner();
  RecordEndedGame();
  for (Fruit* f : Fruit::ActivatedFruits()) f->SetState(FruitState::Died);
  onGameEnded_.Invoke();
}

void GameManager::RecordEndedGame() {
  if (gameEnded_) return;  // recorded already, when the player left during the sequence
  const int finalScore = score ? std::max(score->Value(), 0) : 0;
  gameEnded_ = true;
  // Marked first, on its own commit: from here a kill at any point leaves the mark, and the
  // next start finishes the recording instead of counting the game again (the cloud copy may
  // already hold it) or losing it (the leaderboard may not).
  const int clearCount = !cloudData ? 0 : cloudData->ClearCount + (cloudData->ClearCount < INT32_MAX ? 1 : 0);
  engine::Json mark;
  mark["Score"] = finalScore;
  mark["ClearCount"] = clearCount;
  const std::string game = NewGameName();
  mark["Game"] = game;
  engine::PlayerPrefs::SetString(kEndingGameKey, engine::DumpJson(mark));
  engine::PlayerPrefs::Save();
  FinishRecording(finalScore, clearCount, game);
}

void GameManager::FinishRecording(int finalScore, int clearCount, const std::string& game) {
  // Reported first, then the record's cloud copy, and last the record's local copy with the
  // empty board, the mark gone, in one commit. Done again after a kill, the record comes out
  // the same (the count is the one marked, not one more), and the leaderboard, told which game
  // it is, stores its score once.
  if (Platform* p = Platform::Instance()) p->ReportGameScore(p->ScoreLeaderboardId(), finalScore, game, nullptr);
  if (cloudData) {
    cloudData->MaxScore = std::max(finalScore, cloudData->MaxScore);
    cloudData->AdFlag = true;
    cloudData->ClearCount = std::max(clearCount, cloudData->ClearCount);
    cloudData->SaveStaged();
  }
  SaveEmpty();
}

void GameManager::FinishInterruptedRecording() {
  const std::string text = engine::PlayerPrefs::GetString(kEndingGameKey, "");
  if (text.empty()) return;
  const std::optional<engine::Json> mark = engine::ParseJson(text, "the mark of a game being recorded");
  const int finalScore = mark ? engine::JsonMember(*mark, "Score", -1) : -1;
  const int clearCount = mark ? engine::JsonMember(*mark, "ClearCount", -1) : -1;
  // A mark written before marks named their game has no name: its score is reported as any.
  const std::string game = mark ? engine::JsonMember(*mark, "Game", std::string()) : std::string();
  if (finalScore < 0 || clearCount < 0) {
    // The saved board, whatever it holds, is then read by the plain rules.
    engine::Log::Warning("the mark of a game being recorded is unreadable ({}); it is dropped", text);
    engine::PlayerPrefs::DeleteKey(kEndingGameKey);
    engine::PlayerPrefs::Save();
    return;
  }
  engine::Log::Info("the game of {} points was being recorded when the game last stopped; it is recorded now", finalScore);
  FinishRecording(finalScore, clearCount, game);
}

void GameManager::TakeScreenshot() {
  auto now = engine::Engine::Current()->clock().Now();
  std::time_t t = std::chrono::system_clock::to_time_t(now) + engine::Engine::Current()->clock().UtcOffsetSeconds(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::string name = fmt::format("screenshot_{:%y_%m%d_%H%M%S}", tm);
  Sharing().TakeScreenshot(name, [] {});
}

void GameManager::OpenGameoverPopup() {
  Resume();
  PopupManager* pm = PopupManager::Instance();
  if (pm) pm->OpenPopup(PopupKind::PopupGameover);
  if (pm && ReviewDue()) {
    // One question at a time: the review waits for the last chance's question or sequence.
    if (LastChanceOpen()) reviewWaiting_ = true;
    else pm->OpenPopup(PopupKind::PopupReview);
  }
}

bool GameManager::ReviewDue() const {
  if (!cloudData) return false;
  const int c = cloudData->ClearCount;
  return c != 0 && c % 3 == 0 && c <= 9 && !cloudData->Review;
}

bool GameManager::LastChanceOpen() const {
  const PopupManager* pm = PopupManager::Instance();
  return lastChanceSequenceFlag_ || duringLastChance_ || (pm && pm->IsOpenPopup(PopupKind::PopupLastChance));
}

void GameManager::OpenWaitingReview() {
  if (!reviewWaiting_ || LastChanceOpen()) return;
  reviewWaiting_ = false;
  PopupManager* pm = PopupManager::Instance();
  if (pm && ReviewDue()) pm->OpenPopup(PopupKind::PopupReview);
}

void GameManager::ResetGame(bool changeSkin) {
  onGameReset_.Invoke(changeSkin);
  sequence_ = Sequence::None;
  resumeStep_ = LastChanceStep::None;
  gameOver_ = false;
  gameEnded_ = false;
  reviewWaiting_ = false;  // it belonged to the game that ended
  reloadFlag_ = true;
  isLastChanceUsed_ = false;
  if (score) score->SetValue(0);
  Fruit::Clear();
  curFruit_ = nullptr;  // it went back to the pool with the rest
  fallingFruit_ = nullptr;
  if (deadlineComponent) deadlineComponent->Clear();
  if (!changeSkin) Ads().ShowInterstitial();
  Save();
}

void GameManager::Share(const std::string& subject, const std::string& url) { Sharing().Share(subject, "", url); }

// ------------------------------------------------------------------ last chance: picking a piece

void GameManager::ActivateLastChance() {
  Pause();
  isLastChanceUsed_ = true;
  lastChanceSequenceFlag_ = true;
  sequence_ = Sequence::Watching;
  if (AdManager* ads = AdManager::Instance()) ads->ShowRewardedAd();
  else OnRewardedClosed();  // no ad service in this build: the chance is given as if watched
}

void GameManager::OnRewardedClosed() {
  engine::Log::Info("OnRewardedClosed");
  if (PopupManager* pm = PopupManager::Instance()) pm->ClosePopup(PopupKind::PopupSettings);
  if (!lastChanceSequenceFlag_) return;  // a coin gift's ad: nothing of the board's
  sequence_ = Sequence::Picking;
  auto pickNow = [this] { duringLastChance_ = true; };
  if (letterBox) letterBox->In(0.5f, pickNow);
  else pickNow();
}

void GameManager::OnRewardedFailed() {
  // The board's pause is the last chance's own only while its sequence runs; a coin gift that
  // fails under the game-over popup must not lift that popup's pause.
  if (lastChanceSequenceFlag_) Resume();
  if (PopupManager* pm = PopupManager::Instance()) {
    pm->ClosePopup(PopupKind::PopupSettings);
    pm->ClosePopup(PopupKind::PopupLoading);
  }
  lastChanceSequenceFlag_ = false;
  sequence_ = Sequence::None;
  if (PopupManager* pm = PopupManager::Instance()) pm->OpenPopup(PopupKind::PopupNetworkStatus);
}

void GameManager::PickLastChancePiece(Vector3 world) {
  engine::RaycastHit2D hit = engine::Physics2D::GetRayIntersection({world.x, world.y, -10}, {0, 0, 1}, 1000.0f,
                                                                   engine::LayerMask::GetMask("Fruit"));
  if (!hit) return;  // empty space: keep waiting for a piece
  Fruit* picked = hit.collider->gameObject()->GetComponent<Fruit>();
  if (!picked) return;
  duringLastChance_ = false;
  degenFruit = picked;
  degenratedFruit = nullptr;
  // The replacement is made after the blanching (the interrupt) and freed of its hold when the
  // tapped piece has shrunk away (the callback).
  picked->Degeneration(
      1.0f,
      [this](Fruit* degenerated) {
        if (ObjectPool* pool = ObjectPool::Instance()) pool->Free(degenerated->gameObject());
        if (degenratedFruit) degenratedFruit->SetColliderEnabled(true);
        degenFruit = nullptr;
      },
      [this] {
        ObjectPool* pool = ObjectPool::Instance();
        engine::GameObject* obj = pool ? pool->Allocate(ObjectPoolKind::Fruit1) : nullptr;
        Fruit* one = obj ? obj->GetComponent<Fruit>() : nullptr;
        degenratedFruit = one;
        if (!one) return FinishLastChance();
        sequence_ = Sequence::Rescued;
        if (degenFruit) one->transform()->SetLocalPosition(degenFruit->transform()->localPosition());
        one->SetColliderEnabled(true);
        if (one->Rigid()) one->Rigid()->SetGravityScale(1.0f);
        one->FadeIn([this] { FinishLastChance(); }, 0.3f);
      });
}

void GameManager::FinishLastChance() {
  Resume();
  duringLastChance_ = false;
  auto done = [this] {
    lastChanceSequenceFlag_ = false;
    sequence_ = Sequence::None;
  };
  if (letterBox) letterBox->Out(0.5f, done);
  else done();
}

}  // namespace zumbly
