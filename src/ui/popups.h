// The small dialogs: a one- or two-button alert (the shop's confirmations), the loading ring
// shown while an ad is fetched, the review request and the network-status notice.
//
// The widgets are the popups' own children; the table and the record are run-wide assets.
#pragma once

#include <string>

#include "engine/subscription.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "ui/popup.h"

namespace zumbly {

class CloudData;

class PopupAlert : public Popup {
 public:
  engine::Button* okButton = nullptr;
  engine::Button* noButton = nullptr;
  engine::Button* closeButton = nullptr;
  engine::Text* text1 = nullptr;  // title
  engine::Text* text2 = nullptr;  // body
  const GoogleSheetTable* table = nullptr;
  std::string shopSuccessText, shopInvalidProductTitle, shopInvalidProductText, shopNotEnoughCoinText, shopBuyText,
      shopBuyYes, shopBuyNo, shopBuyCoinText, shopBuyTitle, shopCheckEquip;

  const GoogleSheetTable* Table() const { return table; }
  engine::Event<>& OnYesButtonClick() { return onYesButtonClick_; }
  engine::Event<>& OnNoButtonClick() { return onNoButtonClick_; }
  engine::Event<>& OnCloseButtonClick() { return onCloseButtonClick_; }

  void SetText(const std::string& title, const std::string& text);
  // Shows No exactly when `on`, and Close exactly when not.
  void SetNoButton(bool on);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnOk();
  void OnNo();
  void OnClose();
  engine::Subscriptions buttons_;
  engine::Event<> onYesButtonClick_, onNoButtonClick_, onCloseButtonClick_;
};

// Neither pauses nor resumes the board, and closes without a sound.
class PopupLoading : public Popup {
 public:
  engine::Image* ring = nullptr;
  float speed = 270.0f;  // degrees a second
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine Spin();
};

class PopupNetworkStatus : public Popup {
 public:
  engine::Button* okButton = nullptr;
  engine::Text* text1 = nullptr;  // retry notice
  engine::Text* text2 = nullptr;  // fatal notice
  int mode = 0;                   // 0: retry (a new game), 1: fatal (the app closes)

  // 0 shows text1 only, 1 text2 only; other values change no label.
  void SetMode(int num);
  void OnEnable() override;
  void OnDisable() override;
  void OnOk();

 private:
  engine::Subscriptions buttons_;
};

class PopupReview : public Popup {
 public:
  CloudData* cloudData = nullptr;
  engine::Button* laterButton = nullptr;
  engine::Button* evaluateButton = nullptr;
  std::string storeUrl;  // the store page Evaluate opens
  void OnEnable() override;
  void OnDisable() override;
  void OnLater();
  void OnEvaluate();

 private:
  engine::Subscriptions buttons_;
};

}  // namespace zumbly
