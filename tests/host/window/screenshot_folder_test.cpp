// Where F12's screenshots go: the pictures folder the user's
// user-dirs.dirs names, else ~/Pictures, else home.
#if defined(PORUTANGA_HAVE_SDL)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/scratch_path.hpp"
#include "host/window/screenshot.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotFolder, UserDirsNamesThePicturesFolder) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : {
           Case{"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                "/home/u/Bilder"},
           Case{"# XDG_PICTURES_DIR=\"$HOME/Old\"\n  XDG_PICTURES_DIR=\"/data/pics/\"\n",
                "/data/pics"},
           Case{"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},  // switched off: home itself
           Case{"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
           Case{"XDG_PICTURES_DIR=\"relative/path\"\n", ""},
           Case{"XDG_PICTURES_DIR=$HOME/unquoted\n", ""},
           Case{"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
           Case{"", ""},
       }) {
    EXPECT_EQ(user_dirs_pictures(c.text, "/home/u"), c.expected) << c.text;
  }
}

TEST(ScreenshotFolder, FallsBackToPicturesThenHome) {
  const fs::path home = porutanga_test::scratch_path("screenshot_folder_home");
  fs::remove_all(home);
  fs::create_directories(home / ".config");
  const std::string h = home.string();
  // Nothing named, no ~/Pictures: home.
  EXPECT_EQ(screenshot_folder(nullptr, h.c_str()), h);
  fs::create_directories(home / "Pictures");
  EXPECT_EQ(screenshot_folder(nullptr, h.c_str()), h + "/Pictures");
  // Named and missing: made.
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(screenshot_folder(nullptr, h.c_str()), h + "/Bilder");
  EXPECT_TRUE(fs::is_directory(home / "Bilder"));
  // XDG_CONFIG_HOME is where the file is looked for.
  fs::create_directories(home / "cfg");
  std::ofstream(home / "cfg" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
  EXPECT_EQ(screenshot_folder((h + "/cfg").c_str(), h.c_str()), h + "/Shots");
  // No home at all: the current directory.
  EXPECT_EQ(screenshot_folder(nullptr, nullptr), "");
  fs::remove_all(home);
}

}  // namespace
}  // namespace host

#endif
