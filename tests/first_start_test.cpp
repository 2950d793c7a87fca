// A first start, with nothing saved yet, is the normal case: the game says nothing alarming.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(FirstStart, AFreshDataFolderGivesNoWarning) {
  fs::path dir = fs::temp_directory_path() / "zumbly_first_start_test";
  fs::remove_all(dir);
  std::string cmd = std::string(ZUMBLY_BINARY) + " --headless --drops 0 --data-dir " + dir.string() + " 2>&1 >/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) said.append(buf, n);
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_EQ(said.find("[warning]"), std::string::npos) << said;
  EXPECT_EQ(said.find("[error]"), std::string::npos) << said;
  fs::remove_all(dir);
}
