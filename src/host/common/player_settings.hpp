// What a player chooses about how the game is shown and heard, kept between
// runs in a plain text file: $XDG_CONFIG_HOME/porutanga/settings, or
// ~/.config/porutanga/settings. None of it reaches the machine, so a run
// plays the same whatever it holds; recordings and replays stay exact.
//
// The file is "key = value" lines, "#" beginning a comment. A line that
// cannot be read, or a key this version does not know, is reported with its
// line number and left out; the rest still counts. Unknown keys are kept
// when the file is written again, so that a newer version's settings survive
// a run of an older one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.hpp"

namespace host {

enum class Aspect { k4to3, k1to1 };

// How the picture fills a window or a screen larger than it: `kFill` to the
// largest size that fits (a whole-number scale first, then a smooth fit of
// the rest, so dots keep their edges), `kInteger` whole-number scales only.
enum class Fit { kFill, kInteger };

constexpr int kMaxScale = 16;
constexpr int kAutoScale = 0;  // the largest whole number that fits the desktop
constexpr int kMaxVolume = 100;
constexpr uint64_t kMaxKeyLingerMs = 60000;
// A terminal that sends no key releases: how long a key counts as held
// waiting for its first repeat, until the terminal's own auto-repeat delay
// has been learnt. 660 ms is the X server's default delay.
constexpr uint64_t kDefaultKeyLinger = 750 * pc98::kNanosPerMilli;
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 16384;

struct PlayerSettings {
  int scale = kAutoScale;  // the first window's scale, 1..kMaxScale or kAutoScale
  Aspect aspect = Aspect::k4to3;
  Fit fit = Fit::kFill;
  bool fullscreen = false;
  // The window's size as the player left it; 0 x 0 when never resized.
  int window_width = 0;
  int window_height = 0;
  int volume = kMaxVolume;  // 0..kMaxVolume, of the beeper's full level
  bool mute = false;
  uint64_t key_linger = kDefaultKeyLinger;  // ns

  // Lines with keys this version does not know, as they were.
  std::vector<std::string> unknown_lines;

  bool operator==(const PlayerSettings&) const = default;
};

// Where the file is, from XDG_CONFIG_HOME and HOME as given; empty when
// neither names a directory.
std::string settings_path(const char* xdg_config_home, const char* home);
// The same from the environment.
std::string settings_path();

struct SettingsProblem {
  int line;
  std::string message;
};

// Reads the file's text over `settings` (what it does not mention stays);
// every line it could not use is one problem.
std::vector<SettingsProblem> parse_settings(std::string_view text, PlayerSettings& settings);

// The whole file for `settings`, with a comment for each key.
std::string format_settings(const PlayerSettings& settings);

// Reads `path` (a missing file is no problem) and says each problem on
// standard error, once, as "porutanga: PATH:LINE: ...".
PlayerSettings load_settings(const std::string& path);

// Writes the file whole or not at all, making its directory; an empty
// result means success.
std::string save_settings(const std::string& path, const PlayerSettings& settings);

// The values as the file and the command line spell them.
std::optional<int> parse_scale(std::string_view text);
std::optional<Aspect> parse_aspect(std::string_view text);
std::optional<Fit> parse_fit(std::string_view text);
std::optional<int> parse_volume(std::string_view text);
std::optional<uint64_t> parse_key_linger(std::string_view text);  // ms to ns

}  // namespace host
