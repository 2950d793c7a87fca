// The executable's command line: good words give the options, every mistake one line naming the
// flag, the value and what is allowed, with exit code 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/command_line.h"
#include "support/scratch_dir.h"

using namespace zumbly;
namespace fs = std::filesystem;

// Each row is parsed on its own and must give exit code 2 and an error holding every listed
// fragment. The fragments leave the wording between them free to change.
TEST(CommandLine, MistakesNameTheFlagTheValueAndTheRange) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> said;  // fragments of the one error line
  };
  // The large numbers sit where a narrowing would hide the mistake: 4294967296 is 2^32, which cut
  // to 32 bits becomes 0, a legal drop count, and 18446744073709551616 is one past the largest
  // 64-bit seed. An empty value and an absent one are different mistakes: `--seed ""` is not a
  // number, while a bare `--seed` needs a value.
  const Case cases[] = {
      {{"--drops", "99999999999"}, {"--drops 99999999999", "out of range", "0 to 1000000"}},
      {{"--drops", "4294967296"}, {"--drops 4294967296", "out of range"}},
      {{"--drops", "-1"}, {"--drops -1", "out of range"}},
      {{"--games", "0"}, {"--games 0", "out of range", "1 to 1000000"}},
      {{"--games", "12x"}, {"--games 12x", "not a number"}},
      {{"--seed", "abc"}, {"--seed abc", "not a number"}},
      {{"--seed", "-5"}, {"--seed -5", "out of range", "0 to 18446744073709551615"}},
      {{"--seed", "18446744073709551616"}, {"--seed 18446744073709551616", "out of range"}},
      {{"--seed", ""}, {"--seed", "not a number"}},
      {{"--seed"}, {"--seed needs a value"}},
      {{"--bot", "smart"}, {"--bot smart", "random or greedy"}},
      {{"--ads", "often"}, {"--ads often", "fill, empty, fail or slow"}},
      {{"--ads"}, {"--ads needs a value"}},
      {{"--fast"}, {"unknown option '--fast'"}},
      {{"--leaderboard", "weekly"}, {"--leaderboard weekly", "daily, alltime, or challenge"}},
      {{"--player", ""}, {"--player needs a name"}},
      {{"--debug", "--headless"}, {"--debug goes with the window only"}},
      {{"--debug", "--screenshot", "a.png"}, {"--debug goes with the window only"}},
      {{"--open", "PopupShop"}, {"--open goes with --screenshot"}},
      // A token must not cross the network in the clear, and the address is all that is given.
      {{"--server", "http://scores.example.org"}, {"--server http://scores.example.org", "https://"}},
      {{"--server", "ftp://127.0.0.1"}, {"--server ftp://127.0.0.1", "not a server address"}},
      {{"--server", "http://127.0.0.1:8080/x?y"}, {"no path, user or query"}},
      {{"--server", "http://127.0.0.1:99999"}, {"1 to 65535"}},
      {{"--server", "https://user@host"}, {"no path, user or query"}},
      {{"--leaderboard", "challenge"}, {"--leaderboard challenge needs --server"}},
      {{"--daily-challenge", "--headless"}, {"--daily-challenge needs --server"}},
  };
  for (const Case& c : cases) {
    ParsedCommandLine p = ParseCommandLine(c.args);
    // The label for a failed row holds the first two words at most, enough to find the row in the
    // table.
    std::string shown = c.args.empty() ? "" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(p.exitCode, 2) << shown;
    for (const std::string& f : c.said) EXPECT_NE(p.error.find(f), std::string::npos) << shown << ": " << p.error;
  }
}

TEST(CommandLine, ServerAddressesTaken) {
  // Plain http appears here with loopback hosts only; a remote host comes with https. Port 1 is
  // the lowest one allowed.
  for (const char* url : {"http://127.0.0.1:8080", "http://localhost:1/", "http://[::1]:9000", "https://scores.example.org",
                          "https://scores.example.org:8443"}) {
    // `--daily-challenge` is refused without a server, so accepting it here also shows that the
    // address was counted as given.
    ParsedCommandLine p = ParseCommandLine({"--headless", "--server", url, "--daily-challenge"});
    ASSERT_EQ(p.exitCode, 0) << url << ": " << p.error;
    EXPECT_EQ(p.line.headless.server, url);
    EXPECT_TRUE(p.line.dailyChallenge);
  }
  // The board comes before the server it depends on, so that need can be judged only once all the
  // words are read.
  EXPECT_EQ(ParseCommandLine({"--leaderboard", "challenge", "--server", "http://127.0.0.1:1"}).line.mode, RunMode::Leaderboard);
}

// A value typed with a newline or another control character in it is echoed escaped: the
// error stays one line.
TEST(CommandLine, ControlCharactersInAValueAreEscapedSoTheErrorStaysOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // In the expected text `\\n` is two characters, a backslash and an n, where the argument holds
  // one real newline. The `--ads` value is built with an explicit length of 4 because a plain C
  // string would end at its zero byte and leave just "a".
  const Case cases[] = {
      {{"--seed", "1\n2"}, "--seed 1\\n2 is not a number"},
      {{"--games", "3\r\n"}, "--games 3\\r\\n is not a number"},
      {{"--bot", "\x1b[2Jgreedy\t"}, "--bot \\x1b[2Jgreedy\\t is not a bot"},
      {{"--ads", std::string("a\0b\x7f", 4)}, "--ads a\\x00b\\x7f is not"},
      {{"--open", "Popup\nShop", "--screenshot", "a.png"}, "--open Popup\\nShop is not a popup"},
      {{"--fast\nlane"}, "unknown option '--fast\\nlane'"},
      {{"--leaderboard", "daily\n"}, "--leaderboard daily\\n is not a board"},
  };
  for (const Case& c : cases) {
    ParsedCommandLine p = ParseCommandLine(c.args);
    EXPECT_EQ(p.exitCode, 2) << c.said;
    EXPECT_NE(p.error.find(c.said), std::string::npos) << p.error;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would compare as -61 and be
    // taken for a control character.
    for (char ch : p.error) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) << p.error;
  }
  // The `\\n` passed in is already a backslash and an n, and it is not doubled. A typed
  // backslash-n and an escaped newline therefore look alike in a message.
  EXPECT_EQ(OneLine("h\u00e9 \\n ok"), "h\u00e9 \\n ok") << "letters beyond ASCII and backslashes stay as they are";
  std::string why;
  EXPECT_FALSE(PrepareDataDir("/nonexistent-zumbly-parent\n/x", &why));
  // The message names both the folder asked for and its parent, and the newline must be escaped in
  // each of them.
  EXPECT_NE(why.find("--data-dir /nonexistent-zumbly-parent\\n/x: the folder it would go in, /nonexistent-zumbly-parent\\n,"),
            std::string::npos) << why;
}

TEST(CommandLine, GoodWordsGiveTheOptions) {
  // The values sit on their limits: the seed is 2^64 - 1, which needs the full unsigned 64 bits,
  // games is at its maximum and drops at its minimum.
  ParsedCommandLine p = ParseCommandLine({"--headless", "--seed", "18446744073709551615", "--games", "1000000", "--drops",
                                          "0", "--bot", "greedy", "--data-dir", "d"});
  ASSERT_EQ(p.exitCode, 0) << p.error;
  EXPECT_EQ(p.line.mode, RunMode::Headless);
  EXPECT_EQ(p.line.headless.seed, 18446744073709551615ull);
  EXPECT_EQ(p.line.headless.games, 1000000);
  EXPECT_EQ(p.line.headless.drops, 0);
  // An explicit 0 still counts as given, so the flag cannot be derived from the number being
  // nonzero.
  EXPECT_TRUE(p.line.dropsGiven);
  EXPECT_EQ(p.line.headless.bot, "greedy");
  EXPECT_EQ(p.line.headless.dataDir, "d");
  // `--screenshot` decides the mode even when `--headless` follows it.
  EXPECT_EQ(ParseCommandLine({"--screenshot", "a.png", "--headless"}).line.mode, RunMode::Screenshot);
  EXPECT_EQ(ParseCommandLine({}).line.mode, RunMode::Desktop);
  EXPECT_TRUE(ParseCommandLine({"--debug"}).line.debug);
  EXPECT_FALSE(ParseCommandLine({}).line.debug);
  // `--open` is accepted only together with `--screenshot`, so each popup name is tried with both.
  for (const char* kind : {"PopupShop", "PopupSettings", "PopupDebug"})
    EXPECT_EQ(ParseCommandLine({"--screenshot", "a.png", "--open", kind}).line.open, kind);
  EXPECT_EQ(ParseCommandLine({}).line.headless.ads, HouseAdFill::Fill);
  for (auto [word, fill] : {std::pair{"fill", HouseAdFill::Fill}, std::pair{"empty", HouseAdFill::Empty},
                            std::pair{"fail", HouseAdFill::Fail}, std::pair{"slow", HouseAdFill::Slow}})
    EXPECT_EQ(ParseCommandLine({"--ads", word}).line.headless.ads, fill) << word;
  EXPECT_EQ(ParseCommandLine({"--help"}).line.mode, RunMode::Help);
  ParsedCommandLine board = ParseCommandLine({"--leaderboard", "daily", "--data-dir", "d", "--player", "ann"});
  EXPECT_EQ(board.line.mode, RunMode::Leaderboard);
  EXPECT_EQ(board.line.leaderboard, "daily");
  EXPECT_EQ(board.line.headless.player, "ann");
}

TEST(CommandLine, DataFolderIsMadeOnlyWhenItsParentExists) {
  zumbly::test::ScratchDir scratch;
  const fs::path& root = scratch.path();
  std::string why;
  EXPECT_TRUE(PrepareDataDir((root / "new").string(), &why)) << why;
  EXPECT_TRUE(fs::is_directory(root / "new"));
  // The second call finds the folder left by the first and must succeed, so a later run can reuse
  // its data.
  EXPECT_TRUE(PrepareDataDir((root / "new").string(), &why)) << "an existing folder is used as it is";

  EXPECT_FALSE(PrepareDataDir((root / "missing" / "x").string(), &why));
  EXPECT_NE(why.find("does not exist"), std::string::npos) << why;
  // A refusal must leave the disk untouched: creating "missing" on the way to "missing/x" would
  // fail here.
  EXPECT_FALSE(fs::exists(root / "missing")) << "no tree of folders grows from a typo";

  { std::FILE* f = std::fopen((root / "file").c_str(), "w"); std::fclose(f); }
  // The path exists but is a plain file, so a check for existence alone would let it through.
  EXPECT_FALSE(PrepareDataDir((root / "file").string(), &why));
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

// The executable itself: the message reaches stderr and the exit code is 2, before any game runs.
TEST(CommandLine, TheProgramStopsWithTheMessage) {
  struct Case {
    std::string args;
    std::string said;
  };
  zumbly::test::ScratchDir scratch;
  // This picture would be written only if the bad drop count were let through to a run.
  const fs::path never = scratch / "never.png";
  // These strings are shell text. For the seed, printf turns `\n` into a real newline, and the
  // double quotes around `$(...)` keep the result one argument.
  const Case cases[] = {
      {"--drops 4294967296 --screenshot " + never.string(), "--drops 4294967296 is out of range"},
      {"--seed abc --headless", "--seed abc is not a number"},
      {"--headless --data-dir /nonexistent-zumbly-parent/x", "does not exist"},
      // Through the shell: a newline inside the value, which the message shows escaped.
      {"--seed \"$(printf '4\\n2')\" --headless", "zumbly: --seed 4\\n2 is not a number"},
      {"--replay \"$(printf '/nonexistent-zumbly\\nrecord')\"", "zumbly: --replay /nonexistent-zumbly\\nrecord: "},
  };
  for (const Case& c : cases) {
    // popen with "r" captures standard output alone, so `2>&1` sends the error message into the
    // same pipe.
    std::string cmd = std::string(ZUMBLY_BINARY) + " " + c.args + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // The output is read to its end before pclose, so the program cannot block on a full pipe
    // while the test waits for it to finish.
    int status = ::pclose(p);
    // pclose returns a wait status, not the exit code itself; WIFEXITED comes first because
    // WEXITSTATUS means nothing for a program killed by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.args << ": status " << status;
    EXPECT_NE(out.find(c.said), std::string::npos) << c.args << ": " << out;
  }
  EXPECT_FALSE(fs::exists("/nonexistent-zumbly-parent"));
  EXPECT_FALSE(fs::exists(never));
}
