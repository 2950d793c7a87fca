// A one-line text field edited in place: a tap on it starts editing (text input on, a caret at
// the end of the text), typed characters go in at the caret, Backspace and Delete take one whole
// character (a code point, however many bytes it has), Enter or a tap anywhere else ends the
// edit, Escape ends it with the text it had before.
//
//   auto* field = plate->AddComponent<engine::InputField>();
//   field->textComponent = label;              // shows the text, and the caret while editing
//   field->accept = [](const std::string& t) { return !t.empty(); };
//   field->onSubmit().AddLambda([](const std::string& t) { /* keep it */ });
//
// The caret is a character of the label's text, so it stands where the text's own layout puts
// that place, in right-to-left names too. What an input method is still composing shows at the
// caret, before it is committed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/callback.h"
#include "engine/input.h"
#include "engine/subscription.h"
#include "engine/ui.h"

namespace engine {

class InputField : public Button {
 public:
  // The label the text is shown in; owned by its own object, which must live as long as this
  // field (a child of it, as a rule). May stay null: the field then edits without showing.
  Text* textComponent = nullptr;
  // Characters (code points) at most; 0: no limit. Typing past it is cut, and onLimitReached raised.
  size_t characterLimit = 0;
  std::string caret = "|";
  // Asked when Enter or a tap elsewhere would end the edit, with the text as typed. True ends it
  // (onSubmit follows). False keeps the field editing after Enter; after a tap elsewhere the
  // field takes back the text the edit began with (onCancel follows). Empty: every text is taken.
  std::function<bool(const std::string&)> accept;

  std::string text() const;
  // Replaces the text without raising anything; while editing the caret moves to its end.
  void SetTextWithoutNotify(const std::string& utf8);
  bool isFocused() const { return focused_; }
  size_t caretPosition() const { return caret_; }  // in characters from the start

  // Starts editing (nothing happens when it already edits or is not active and interactable).
  void ActivateInputField();
  // Ends the edit as Enter does, or as Escape does. Nothing happens when it does not edit.
  void Submit();
  void Cancel();

  Event<const std::string&>& onSubmit() { return onSubmit_; }
  Event<>& onCancel() { return onCancel_; }
  Event<const std::string&>& onValueChanged() { return onValueChanged_; }
  Event<>& onLimitReached() { return onLimitReached_; }

  void OnEnable() override;
  void OnDisable() override;  // an edit still open ends as a cancel
  void Update() override;

 private:
  void Apply(const TextInputEvent& e);
  void Insert(const std::string& utf8);
  void End(bool keep);
  void Show();
  void Changed();

  std::u32string value_;
  std::u32string before_;  // what the edit began with, for Escape
  size_t caret_ = 0;
  bool focused_ = false;
  std::string shownComposition_;
  Event<const std::string&> onSubmit_;
  Event<> onCancel_;
  Event<const std::string&> onValueChanged_;
  Event<> onLimitReached_;
  Subscription click_;
};

}  // namespace engine
