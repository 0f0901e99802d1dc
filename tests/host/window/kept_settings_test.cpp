// The settings file as the window keeps it, over several runs at once and
// a player editing the file meanwhile.
#if defined(PORUTANGA_HAVE_SDL)

#include "host/window/kept_settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/file_text.hpp"
#include "fixtures/scratch_path.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

using porutanga_test::file_text;

class KeptSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = porutanga_test::scratch_path(
        std::string("kept-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "settings").string();
  }
  void TearDown() override {
    ::chmod(file_.c_str(), 0600);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string file_;
  Options options_;  // no option given
};

// Two windows open at once: each writes only what it changed, into the file
// as the other left it; a line written by hand meanwhile stays too.
TEST_F(KeptSettingsFile, TwoRunsAndAHandEditAllSurvive) {
  std::ofstream(file_) << "# mine\nvolume = 20\nscale = 2\n";
  KeptSettings a(options_, file_);
  KeptSettings b(options_, file_);
  a.set_fullscreen(true);
  b.set_volume(70);
  std::ofstream(file_, std::ios::app) << "aspect = 1:1\n";
  ASSERT_TRUE(a.save());
  ASSERT_TRUE(b.save());
  EXPECT_EQ(file_text(file_), "# mine\nvolume = 70\nscale = 2\naspect = 1:1\nfullscreen = yes\n");
}

// A change taken back within the run is no change: another run's value
// stays. Nothing changed, nothing written.
TEST_F(KeptSettingsFile, WhatEndsAsItBeganIsNotWritten) {
  std::ofstream(file_) << "volume = 20\n";
  KeptSettings a(options_, file_);
  a.set_volume(50);
  a.set_volume(20);
  a.set_fullscreen(false);
  std::ofstream(file_) << "volume = 33\n";  // another run's, meanwhile
  ASSERT_TRUE(a.save());
  EXPECT_EQ(file_text(file_), "volume = 33\n");
}

// A file that could not be read is never written over with the defaults:
// it stays as it was, and saying so is a failure of the save.
TEST_F(KeptSettingsFile, AFileThatCannotBeReadIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::string content;
    mode_t mode;
  };
  const std::string large(kMaxSettingsBytes + 1, '#');
  for (const Case& c : {Case{"too large", large, 0600}, Case{"unreadable", "volume = 5\n", 0}}) {
    if (c.mode == 0 && ::geteuid() == 0) continue;  // root reads it all the same
    fs::remove(file_);
    std::ofstream(file_) << c.content;
    ::chmod(file_.c_str(), c.mode);
    KeptSettings kept(options_, file_);
    EXPECT_EQ(kept.run(), PlayerSettings{}) << c.what;
    kept.set_volume(90);
    EXPECT_FALSE(kept.save()) << c.what;
    ::chmod(file_.c_str(), 0600);
    EXPECT_EQ(file_text(file_), c.content) << c.what;
    struct stat info;
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode == 0 ? 0600u : c.mode) << c.what;
  }
}

// Not a regular file: read without waiting for a writer, and never replaced.
TEST_F(KeptSettingsFile, AFifoIsNeitherWaitedForNorReplaced) {
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  KeptSettings kept(options_, file_);
  EXPECT_EQ(kept.run(), PlayerSettings{});
  kept.set_fullscreen(true);
  EXPECT_FALSE(kept.save());
  struct stat info;
  ASSERT_EQ(::lstat(file_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace host

#endif  // PORUTANGA_HAVE_SDL
