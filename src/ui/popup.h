// Every dialog is a Popup: shown by activating its object, hidden by deactivating it. The popups
// of a scene sit in one container indexed by kind; the manager opens, closes and asks by kind.
// Showing any popup pauses the board and hiding it resumes it.
#pragma once

#include <vector>

#include "engine/callback.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/subscription.h"
#include "engine/ui.h"

namespace zumbly {

enum class PopupKind : int32_t {
  PopupSettings = 0, PopupGameover, PopupLastChance, PopupDebug, PopupRanking, PopupShop,
  PopupReview, PopupLoading, PopupNetworkStatus, PopupAlert,
  End
};

class Popup : public engine::Component {
 public:
  PopupKind Kind() const { return kind_; }
  void SetKind(PopupKind k) { kind_ = k; }
  engine::Event<>& OnOpen() { return onOpen_; }
  engine::Event<>& OnClose() { return onClose_; }

  // Subclasses call these first on enable and last on disable: one pause per opening, one
  // resume per closing.
  void OnEnable() override;
  void OnDisable() override;
  virtual void Open();
  virtual void Close();
  bool IsOpen() const;
  // Waits two frames, then hides the popup.
  void CloseAfterTwoFrames();

 private:
  engine::Routine CloseRoutine();
  PopupKind kind_ = PopupKind::End;
  engine::Event<> onOpen_;
  engine::Event<> onClose_;
};

// The quit confirmation: Yes leaves the game (the board is saved on the way out, as when the
// window closes); No does nothing by itself, its closing is bound to the button.
class PopupClose : public Popup {
 public:
  engine::Button* yesButton = nullptr;
  engine::Button* noButton = nullptr;
  void OnEnable() override;
  void OnDisable() override;
  void OnYes();
  void OnNo() {}

 private:
  engine::Subscriptions buttons_;
};

class PopupContainer : public engine::Component {
 public:
  std::vector<Popup*>& PopupList() { return popupList_; }
  // What the editor does when values change: each popup's kind is its index.
  void AssignKinds();

 private:
  std::vector<Popup*> popupList_;
};

class PopupManager : public engine::Component {
 public:
  static PopupManager* Instance() { return instance_; }
  void Awake() override;
  void OnDestroy() override;

  Popup* GetPopup(PopupKind kind) const;
  Popup* OpenPopup(PopupKind kind);
  void ClosePopup(PopupKind kind);
  void CloseAllPopup();
  bool IsOpenPopup(PopupKind kind) const;
  static bool IsAnyPopupOpen();  // IsOpenPopup() of any kind 0..9
  PopupContainer* container() const { return container_; }
  void SetContainer(PopupContainer* c) { container_ = c; }

 private:
  void OnSceneLoaded(engine::Scene* scene);
  static PopupManager* instance_;
  PopupContainer* container_ = nullptr;
  engine::Subscription sceneLoaded_;
};

}  // namespace zumbly
