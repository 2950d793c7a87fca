// A first start, with nothing saved yet, is the normal case: the game says nothing alarming.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace fs = std::filesystem;

TEST(FirstStart, AFreshDataFolderGivesNoWarning) {
  zumbly::test::ScratchDir scratch;
  fs::path dir = scratch / "data";  // not there yet: the game makes it
  std::string cmd = std::string(ZUMBLY_BINARY) + " --headless --drops 0 --data-dir " + dir.string() + " 2>&1 >/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) said.append(buf, n);
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_EQ(said.find("[warning]"), std::string::npos) << said;
  EXPECT_EQ(said.find("[error]"), std::string::npos) << said;
}
