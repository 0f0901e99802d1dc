#include "host/common/player_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/changed_settings.hpp"
#include "fixtures/file_text.hpp"
#include "host/cli/options.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

using testing::changed_everywhere;

TEST(PlayerSettingsFile, WhatIsWrittenReadsBackTheSame) {
  for (const PlayerSettings& settings : {PlayerSettings{}, changed_everywhere()}) {
    const std::string text = format_settings(settings);
    PlayerSettings read;
    // Read over other values, so that every key is seen to be written.
    read.volume = 1;
    read.scale = 9;
    EXPECT_TRUE(parse_settings(text, read).empty()) << text;
    EXPECT_EQ(read, settings) << text;
    EXPECT_EQ(format_settings(read), text);
  }
  // Each key comes with a comment saying what it takes.
  const std::string text = format_settings(PlayerSettings{});
  for (const char* key : {"scale = auto", "aspect = 4:3", "fit = fill", "fullscreen = no",
                          "window = auto", "volume = 100", "mute = no", "key-linger = 750"}) {
    const size_t at = text.find(std::string("\n") + key + "\n");
    ASSERT_NE(at, std::string::npos) << key << " in\n" << text;
    EXPECT_EQ(text.rfind("\n# ", at), text.rfind('\n', at - 1)) << key << ": no comment above";
  }
}

TEST(PlayerSettingsFile, BrokenLinesAreReportedByNumberAndTheRestCounts) {
  const std::string text =
      "# a comment\n"
      "\n"
      "scale = 4\n"
      "volume 40\n"     // 4: no "="
      "volume = 140\n"  // 5: out of range
      "  fit=integer  # trailing comment\n"
      "window = 20x20\n"  // 7: too small
      "window = 1200x900\r\n"
      "fullscreen = maybe\n"  // 9
      "colour = green\n"      // 10: unknown
      "mute = yes";           // no final newline
  PlayerSettings s;
  const std::vector<SettingsProblem> problems = parse_settings(text, s);
  std::vector<int> lines;
  for (const SettingsProblem& p : problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 7, 9, 10}));
  EXPECT_NE(problems[1].message.find("volume: '140' is not"), std::string::npos)
      << problems[1].message;
  EXPECT_NE(problems[4].message.find("unknown setting 'colour'"), std::string::npos)
      << problems[4].message;
  EXPECT_EQ(s.scale, 4);
  EXPECT_EQ(s.fit, Fit::kInteger);
  EXPECT_EQ(s.volume, kMaxVolume) << "a broken value leaves the default";
  EXPECT_EQ(s.window_width, 1200);
  EXPECT_EQ(s.window_height, 900);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_TRUE(s.mute);
}

// Only the keys a run changed are written, each in place of the line that
// set it (or at the end); every other line stays as it is, a key of a
// newer version, a comment and a broken line included.
TEST(PlayerSettingsFile, ChangesAreMergedIntoTheFileAsItIs) {
  struct Case {
    std::string file;
    std::vector<SettingChoice> changes;
    std::string merged;
  };
  for (const Case& c : {
           Case{"future-thing = 7\nvolume = 20\n",
                {{"volume", "30"}},
                "future-thing = 7\nvolume = 30\n"},
           Case{"# mine\nscale = 2  # big\r\nvolume = 140\n",
                {{"volume", "5"}},
                "# mine\nscale = 2  # big\r\nvolume = 5\n"},
           // The last line for a key is the one that counts, so the one replaced.
           Case{"volume = 1\nvolume = 2\n", {{"volume", "3"}}, "volume = 1\nvolume = 3\n"},
           // A key the file lacks goes at its end, after a last line without a break.
           Case{"mute = yes",
                {{"fullscreen", "yes"}, {"window", "800x600"}},
                "mute = yes\nfullscreen = yes\nwindow = 800x600\n"},
           // A commented-out key is a comment, not the key.
           Case{"# volume = 9\n", {{"volume", "4"}}, "# volume = 9\nvolume = 4\n"},
           Case{"", {{"volume", "4"}}, "volume = 4\n"},
       }) {
    EXPECT_EQ(merge_settings(c.file, c.changes), c.merged) << c.file;
  }
}

TEST(PlayerSettingsFile, TheChangesAreTheKeptKeysThatDiffer) {
  PlayerSettings before;
  PlayerSettings after = before;
  EXPECT_TRUE(changed_settings(before, after).empty());
  after.volume = 35;
  after.fullscreen = true;
  after.speed = 4;  // for one run only: never kept
  EXPECT_EQ(changed_settings(before, after),
            (std::vector<SettingChoice>{{"fullscreen", "yes"}, {"volume", "35"}}));
}

// A setting the file does not keep is said to be for one run only, and
// left out.
TEST(PlayerSettingsFile, ASettingForOneRunOnlyIsNotRead) {
  PlayerSettings s;
  const std::vector<SettingsProblem> problems = parse_settings("speed = 2\n", s);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("speed: for one run only"), std::string::npos)
      << problems[0].message;
  EXPECT_EQ(s, PlayerSettings{});
  EXPECT_EQ(format_settings(s).find("speed"), std::string::npos);
}

TEST(PlayerSettingsFile, LivesUnderTheConfigurationDirectory) {
  EXPECT_EQ(settings_path("/x/conf", "/home/p"), "/x/conf/porutanga/settings");
  EXPECT_EQ(settings_path(nullptr, "/home/p"), "/home/p/.config/porutanga/settings");
  EXPECT_EQ(settings_path("", "/home/p"), "/home/p/.config/porutanga/settings");
  EXPECT_EQ(settings_path("relative", "/home/p"), "/home/p/.config/porutanga/settings");
  EXPECT_EQ(settings_path(nullptr, nullptr), "");
}

TEST(PlayerSettingsFile, SavedWholeIntoADirectoryMadeForIt) {
  const fs::path dir = fs::path(::testing::TempDir()) / "player_settings_save";
  fs::remove_all(dir);
  const std::string path = settings_path(dir.c_str(), nullptr);
  const PlayerSettings settings = changed_everywhere();
  ASSERT_TRUE(save_settings(path, changed_settings(PlayerSettings{}, settings)).ok());
  EXPECT_EQ(load_settings(path), settings);
  // A new file says what each key takes.
  const std::string text = porutanga_test::file_text(path);
  EXPECT_NE(text.find("# (auto or a whole number from 1 to 16)\nscale = 3\n"), std::string::npos)
      << text;
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
      1)
      << "no temporary file left";
  EXPECT_EQ(load_settings((dir / "missing").string()), PlayerSettings{});
  fs::remove_all(dir);
}

Options parsed(const std::vector<std::string>& args) {
  auto result = parse_options(args);
  EXPECT_TRUE(result.ok());
  return result.ok() ? (*result) : Options{};
}

TEST(PlayerSettingsFile, OptionsGivenWinForTheRunAndOnlyThose) {
  struct Case {
    std::vector<std::string> args;
    PlayerSettings stored;
    PlayerSettings expected;
  };
  const PlayerSettings changed = changed_everywhere();
  PlayerSettings scale = changed;
  scale.scale = 1;
  scale.window_width = scale.window_height = 0;  // the scale asked for decides the size
  PlayerSettings sound;
  sound.volume = 80;
  sound.mute = true;
  PlayerSettings look = changed;
  look.aspect = Aspect::k4to3;
  look.fit = Fit::kFill;
  look.key_linger = 100 * pc98::kNanosPerMilli;
  PlayerSettings full;
  full.fullscreen = true;
  for (const Case& c : {
           Case{{}, changed, changed},
           Case{{"--scale", "1"}, changed, scale},
           Case{{"--volume", "80", "--mute"}, PlayerSettings{}, sound},
           Case{{"--aspect", "4:3", "--fit", "fill", "--key-linger", "100"}, changed, look},
           Case{{"--fullscreen"}, PlayerSettings{}, full},
       }) {
    EXPECT_EQ(player_settings_for_run(parsed(c.args), c.stored), c.expected)
        << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace host
