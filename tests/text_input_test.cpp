// Typing into a text field: characters in at the caret, Backspace and Delete taking one whole
// character however many bytes it has, Escape restoring, Enter and a tap elsewhere ending the
// edit; and the desktop window sending keys to the text, not to the game, while a field edits.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/null_backend.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"

namespace {

using engine::TextEdit;

struct FieldScene {
  engine::Engine eng;
  engine::NullBackend backend{eng};
  engine::InputField* field = nullptr;
  engine::Text* label = nullptr;
  engine::Image* elsewhere = nullptr;
  std::vector<std::string> submitted;
  int cancels = 0, limits = 0;

  FieldScene() {
    engine::Screen::SetSize(1080, 1920);
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::Canvas>();
    field = Plate("Field", root, {0, 300})->gameObject()->AddComponent<engine::InputField>();
    engine::GameObject* text = engine::GameObject::Create("Text", field->transform());
    text->AddComponent<engine::RectTransform>()->sizeDelta = {380, 80};
    label = text->AddComponent<engine::Text>();
    label->raycastTarget = false;
    field->textComponent = label;
    elsewhere = Plate("Elsewhere", root, {0, -300});
    field->onSubmit().AddLambda([this](const std::string& t) { submitted.push_back(t); });
    field->onCancel().AddLambda([this] { ++cancels; });
    field->onLimitReached().AddLambda([this] { ++limits; });
    field->SetTextWithoutNotify("Anna");
    eng.Frame(1.0f / 60);
  }
  static engine::Image* Plate(const char* name, engine::GameObject* parent, engine::Vector2 at) {
    engine::GameObject* g = engine::GameObject::Create(name, parent->transform());
    auto* rt = g->AddComponent<engine::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = {400, 100};
    return g->AddComponent<engine::Image>();
  }
  void Tap(engine::Component* c) {
    engine::Vector3 at = c->GetComponent<engine::RectTransform>()->ScreenPosition();
    backend.SetPointer({at.x, at.y}, true);
    eng.Frame(1.0f / 60);
    backend.SetPointer({at.x, at.y}, false);
    eng.Frame(1.0f / 60);
  }
  // Events typed before the next frame, which takes them.
  void Type(std::initializer_list<engine::TextInputEvent> events) {
    for (const auto& e : events) engine::Input::AddTextEvent(e);
    eng.Frame(1.0f / 60);
  }
};

engine::TextInputEvent Key(TextEdit e) { return {e, {}}; }
engine::TextInputEvent Chars(const char* s) { return {TextEdit::Insert, s}; }

}  // namespace

TEST(TextInput, TypingAndBackspaceWorkInWholeCharactersWithTheCaretWhereTheyHappen) {
  FieldScene s;
  EXPECT_FALSE(engine::Input::textInputActive());
  s.Tap(s.field);
  ASSERT_TRUE(s.field->isFocused());
  EXPECT_TRUE(engine::Input::textInputActive());
  EXPECT_EQ(s.label->text, "Anna|");  // the caret at the end

  // Two-, three- and four-byte characters each go with one Backspace.
  s.Type({Chars(" Zoë"), Chars("日本"), Chars("\xF0\x9F\x98\x80")});
  EXPECT_EQ(s.field->text(), "Anna Zoë日本\xF0\x9F\x98\x80");
  const char* after[] = {"Anna Zoë日本", "Anna Zoë日", "Anna Zoë", "Anna Zo"};
  for (const char* want : after) {
    s.Type({Key(TextEdit::Backspace)});
    EXPECT_EQ(s.field->text(), want);
  }
  // In the middle: Home, Right, Delete, and typing there.
  s.Type({Key(TextEdit::Home), Key(TextEdit::Right), Key(TextEdit::Delete), Chars("ñ")});
  EXPECT_EQ(s.field->text(), "Añna Zo");
  EXPECT_EQ(s.field->caretPosition(), 2u);
  EXPECT_EQ(s.label->text, "Añ|na Zo");
  // Backspace at the start and Delete at the end take nothing.
  s.Type({Key(TextEdit::Home), Key(TextEdit::Backspace), Key(TextEdit::End), Key(TextEdit::Delete)});
  EXPECT_EQ(s.field->text(), "Añna Zo");
  // What the input method composes shows at the caret until it is committed.
  engine::Input::SetComposition("にほ");
  s.eng.Frame(1.0f / 60);
  EXPECT_EQ(s.label->text, "Añna Zoにほ|");
  EXPECT_EQ(s.field->text(), "Añna Zo");

  s.Type({Key(TextEdit::Submit)});
  EXPECT_FALSE(s.field->isFocused());
  EXPECT_FALSE(engine::Input::textInputActive());
  ASSERT_EQ(s.submitted.size(), 1u);
  EXPECT_EQ(s.submitted[0], "Añna Zo");
  EXPECT_EQ(s.label->text, "Añna Zo");
  // Typing after the edit reaches nothing.
  s.Type({Chars("x")});
  EXPECT_EQ(s.field->text(), "Añna Zo");
}

TEST(TextInput, EscapeRestoresTheTextAndATapElsewhereEndsTheEdit) {
  FieldScene s;
  s.Tap(s.field);
  s.Type({Key(TextEdit::Backspace), Chars("e"), Key(TextEdit::Cancel)});
  EXPECT_EQ(s.field->text(), "Anna");
  EXPECT_EQ(s.label->text, "Anna");
  EXPECT_EQ(s.cancels, 1);
  EXPECT_TRUE(s.submitted.empty());
  EXPECT_FALSE(engine::Input::textInputActive());

  // A tap on something else keeps what was typed.
  s.Tap(s.field);
  s.Type({Chars("bel")});
  s.Tap(s.elsewhere);
  ASSERT_EQ(s.submitted.size(), 1u);
  EXPECT_EQ(s.submitted[0], "Annabel");
  EXPECT_FALSE(s.field->isFocused());
}

TEST(TextInput, ARefusedTextKeepsEditingAfterEnterAndGoesBackAfterATapElsewhere) {
  FieldScene s;
  s.field->accept = [](const std::string& t) { return t.size() <= 5; };
  s.Tap(s.field);
  s.Type({Chars("bella"), Key(TextEdit::Submit)});
  EXPECT_TRUE(s.field->isFocused());  // the player mends it
  EXPECT_TRUE(s.submitted.empty());
  s.Tap(s.elsewhere);
  EXPECT_FALSE(s.field->isFocused());
  EXPECT_EQ(s.field->text(), "Anna");
  EXPECT_EQ(s.cancels, 1);
  EXPECT_TRUE(s.submitted.empty());
}

TEST(TextInput, ControlsArePastedAwayAndTheLimitCutsWhatIsTyped) {
  FieldScene s;
  s.field->characterLimit = 6;
  s.Tap(s.field);
  s.Type({Chars("\tB\né\x7F")});
  EXPECT_EQ(s.field->text(), "AnnaBé");
  EXPECT_EQ(s.limits, 0);
  s.Type({Chars("xyz")});
  EXPECT_EQ(s.field->text(), "AnnaBé");
  EXPECT_EQ(s.limits, 1);
  // Closing what holds the field ends its edit as Escape would.
  s.field->gameObject()->SetActive(false);
  EXPECT_FALSE(engine::Input::textInputActive());
  EXPECT_EQ(s.field->text(), "Anna");
}

// The desktop window: while a field edits, keys are text; Escape and P reach no key handler.
TEST(TextInput, TheWindowSendsKeysToTheTextWhileAFieldEdits) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::Engine eng;
  std::string why;
  std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(eng, {}, &why);
  ASSERT_TRUE(sdl) << why;
  std::vector<int> keys;
  engine::Subscription watch = sdl->keyPressed().SubscribeLambda([&](int k) { keys.push_back(k); });
  auto key = [](SDL_Keycode k, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  auto text = [](const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, t, sizeof(e.text.text));
    SDL_PushEvent(&e);
  };

  key(SDLK_ESCAPE);
  text("ignored");  // no field edits: SDL's text input is off, and nothing is taken
  eng.Frame(1.0f / 60);
  EXPECT_EQ(keys, std::vector<int>{SDLK_ESCAPE});
  EXPECT_TRUE(engine::Input::textEvents().empty());

  engine::Input::StartTextInput({10, 10, 200, 50});
  EXPECT_TRUE(SDL_IsTextInputActive());
  text("pé");
  key(SDLK_p);
  key(SDLK_BACKSPACE);
  key(SDLK_RETURN);
  key(SDLK_ESCAPE);
  eng.Frame(1.0f / 60);
  EXPECT_EQ(keys.size(), 1u);  // neither P nor Escape reached the game
  const std::vector<engine::TextInputEvent>& got = engine::Input::textEvents();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].edit, TextEdit::Insert);
  EXPECT_EQ(got[0].text, "pé");
  EXPECT_EQ(got[1].edit, TextEdit::Backspace);
  EXPECT_EQ(got[2].edit, TextEdit::Submit);
  EXPECT_EQ(got[3].edit, TextEdit::Cancel);

  engine::Input::StopTextInput();
  EXPECT_FALSE(SDL_IsTextInputActive());
  key(SDLK_p);
  eng.Frame(1.0f / 60);
  EXPECT_EQ(keys.back(), SDLK_p);
}
