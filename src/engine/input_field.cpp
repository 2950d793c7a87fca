/*
 * Edits text held as code points, with a caret index that stays between 0 and the text's length,
 * and converts it to UTF-8 for callers and the label. A click or a direct call opens the edit and
 * turns the shared text input on; each frame's update then applies the queued text events at the
 * caret. However an edit finishes, one closing step turns text input off before listeners hear of
 * it.
 */
#include "engine/input_field.h"

#include <vector>

#include "engine/input.h"
#include "engine/utf8.h"

namespace engine {

namespace {
// Line breaks, tabs and other controls never go into a one-line field (a pasted text brings
// them); nor do bytes that are not UTF-8.
bool Typable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != kReplacementCharacter; }
}  // namespace

std::string InputField::text() const { return EncodeUtf8(value_); }

// The snapshot for Escape is left alone, so a cancel after this still returns to the text the edit
// began with.
void InputField::SetTextWithoutNotify(const std::string& utf8) {
  value_ = DecodeUtf8(utf8);
  caret_ = value_.size();
  Show();
}

void InputField::OnEnable() {
  click_ = onClick().SubscribeLambda([this] { ActivateInputField(); });
  Show();
}

void InputField::OnDisable() {
  // An open edit is closed first, because closing it is what turns the shared text input off.
  if (focused_) End(false);
  click_.Reset();
  Button::OnDisable();
}

void InputField::ActivateInputField() {
  // A second tap on a field being edited must stop here, or it would overwrite the snapshot with
  // half-typed text.
  if (focused_ || !interactable || !isActiveAndEnabled()) return;
  focused_ = true;
  before_ = value_;
  caret_ = value_.size();
  shownComposition_.clear();
  RectTransform* rt = GetComponent<RectTransform>();
  Input::StartTextInput(rt ? rt->ScreenRect() : Rect{});
  Show();
}

void InputField::Submit() {
  if (!focused_) return;
  if (accept && !accept(text())) return;  // still editing: the player mends it
  End(true);
}

void InputField::Cancel() {
  if (focused_) End(false);
}

void InputField::End(bool keep) {
  // Cleared before any listener runs, so a listener that calls Submit or Cancel returns at once,
  // and Show draws no caret.
  focused_ = false;
  Input::StopTextInput();
  shownComposition_.clear();
  if (!keep) {
    const bool changed = value_ != before_;
    value_ = before_;
    caret_ = value_.size();
    Show();
    if (changed) onValueChanged_.Invoke(text());
    onCancel_.Invoke();
    return;
  }
  Show();
  onSubmit_.Invoke(text());
}

void InputField::Update() {
  if (!focused_) return;
  // A tap that starts anywhere else ends the edit, as a tap beside a phone's field does.
  if (Input::touchCount() > 0) {
    const Touch t = Input::GetTouch(0);
    if (t.phase == TouchPhase::Began) {
      Graphic* hit = EventSystem::Raycast(t.position);
      // The tap may land on a child such as the label, so the field is looked for upwards from
      // what was hit.
      if (!hit || hit->gameObject()->GetComponentInParent<InputField>() != this) {
        if (!accept || accept(text())) End(true);
        else End(false);
        return;
      }
    }
  }
  // Ending the edit clears the frame's list, so each event is copied before it acts.
  for (size_t i = 0; focused_ && i < Input::textEvents().size(); ++i) {
    const TextInputEvent e = Input::textEvents()[i];
    Apply(e);
  }
  if (focused_ && Input::composition() != shownComposition_) {
    shownComposition_ = Input::composition();
    Show();
  }
}

void InputField::Apply(const TextInputEvent& e) {
  switch (e.edit) {
    case TextEdit::Insert:
      Insert(e.text);
      break;
    case TextEdit::Backspace:
      if (caret_ > 0) {
        value_.erase(--caret_, 1);
        Changed();
      }
      break;
    case TextEdit::Delete:
      if (caret_ < value_.size()) {
        value_.erase(caret_, 1);
        Changed();
      }
      break;
    case TextEdit::Left:
      if (caret_ > 0) --caret_, Show();
      break;
    case TextEdit::Right:
      if (caret_ < value_.size()) ++caret_, Show();
      break;
    case TextEdit::Home:
      caret_ = 0, Show();
      break;
    case TextEdit::End:
      caret_ = value_.size(), Show();
      break;
    case TextEdit::Submit:
      Submit();
      break;
    case TextEdit::Cancel:
      Cancel();
      break;
  }
}

void InputField::Insert(const std::string& utf8) {
  std::u32string add;
  for (char32_t c : DecodeUtf8(utf8))
    if (Typable(c)) add += c;
  bool cut = false;
  // With a limit of 5 and "abc" present, "wxyz" is cut to "wx". A text set from code may already
  // exceed the limit; then nothing is added, and the test keeps the unsigned subtraction from
  // wrapping.
  if (characterLimit > 0 && value_.size() + add.size() > characterLimit) {
    add.resize(value_.size() < characterLimit ? characterLimit - value_.size() : 0);
    cut = true;
  }
  if (!add.empty()) {
    value_.insert(caret_, add);
    caret_ += add.size();
    Changed();
  }
  if (cut) onLimitReached_.Invoke();
}

void InputField::Changed() {
  Show();
  onValueChanged_.Invoke(text());
}

void InputField::Show() {
  if (!textComponent) return;
  std::string shown;
  if (focused_) {
    // With the caret after "ab" in "abc" and "x" being composed, the label reads "abx|c".
    shown = EncodeUtf8(std::u32string_view(value_).substr(0, caret_)) + shownComposition_ + caret +
            EncodeUtf8(std::u32string_view(value_).substr(caret_));
  } else {
    shown = EncodeUtf8(value_);
  }
  if (textComponent->text != shown) textComponent->SetText(std::move(shown));
}

}  // namespace engine
