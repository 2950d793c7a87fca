// A machine without a sound card: the game says so in one line of its own, and the sound
// library's own complaints stay out of the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio.h"
#include "engine/log.h"
#include "support/scratch_dir.h"

TEST(SoundCard, OpeningTheDeviceSaysAtMostOneLine) {
  zumbly::test::ScratchDir scratch;
  std::filesystem::path out = scratch / "stderr.txt";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child opens the real device as the game does, its stderr caught in a file.
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(3);
    ::dup2(fd, 2);
    ::unsetenv("SDL_AUDIODRIVER");
    engine::Log::SetEcho(true, false);
    bool opened = engine::Audio::StartDevice();
    engine::Audio::Shutdown();
    ::_exit(opened ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  std::string said = text.str();
  int lines = 0;
  for (char c : said) lines += c == '\n';
  if (WEXITSTATUS(status) == 0) EXPECT_EQ(lines, 0) << said;  // a sound card: nothing to say
  else {
    EXPECT_EQ(lines, 1) << said;
    EXPECT_NE(said.find("playing silently"), std::string::npos) << said;
  }
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  std::filesystem::remove(out);
}
