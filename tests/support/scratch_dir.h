// Folders of a test's own. ctest runs every test in a process of its own, many at once, and two
// checkouts may run their suites on one machine at the same time: a fixed name under /tmp is a
// race between them. Every name here carries the test's name and the process id.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zumbly::test {

// "Suite_Name" of the running test (parameterised names made safe for a file name).
inline std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "outside_a_test";
  for (char& c : name)
    if (c == '/' || c == ' ') c = '_';
  return name;
}

// The root gtest gives tests for their files ($TEST_TMPDIR, $TMPDIR or /tmp).
inline std::filesystem::path TempRoot() { return std::filesystem::path(::testing::TempDir()); }

// An empty folder of this test's own, made at once; removed with everything in it at the end,
// unless the test failed, so what it left can be looked at. Two made in one test get two names.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag = "")
      : path_(TempRoot() / ("zumbly_" + CurrentTestName() + (tag.empty() ? "" : "_" + tag) + "_" +
                            std::to_string(::getpid()) + "_" + std::to_string(Serial()++))) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
  }
  ~ScratchDir() {
    if (::testing::Test::HasFailure()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string string() const { return path_.string(); }

 private:
  static int& Serial() {
    static int serial = 0;
    return serial;
  }
  std::filesystem::path path_;
};

// Where a picture test saves its PNGs for a person to look at: $ZUMBLY_PICTURES when set, else a
// folder of this run's own. Kept afterwards; no test reads back another's pictures from it.
inline std::filesystem::path PictureDir() {
  std::filesystem::path dir;
  if (const char* set = std::getenv("ZUMBLY_PICTURES"); set && *set) dir = set;
  else dir = TempRoot() / ("zumbly_pictures_" + CurrentTestName() + "_" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// A picture's path in PictureDir().
inline std::string PicturePath(const std::string& file) { return (PictureDir() / file).string(); }

}  // namespace zumbly::test
