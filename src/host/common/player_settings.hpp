// What a player chooses about how the game is shown and heard, kept between
// runs in a plain text file: $XDG_CONFIG_HOME/porutanga/settings, or
// ~/.config/porutanga/settings. None of it reaches the machine, so a run
// plays the same whatever it holds; recordings and replays stay exact.
//
// Each setting is one row of one table (player_settings.cpp): its key, how
// its value is read and written, what it takes, its help, whether the file
// keeps it. The command line (--KEY), the file and --help all go by it.
//
// The file is "key = value" lines, "#" beginning a comment. A line that
// cannot be read, or a key this version does not know, is reported with its
// line number and left out; the rest still counts. Only a regular file of
// at most kMaxSettingsBytes is read. At the end of a run only the keys the
// run changed are written, into the file as it is then: every other line
// (a comment, a key of a newer version, one added by hand meanwhile) stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/result.hpp"
#include "machine/host.hpp"

namespace host {

enum class Aspect { k4to3, k1to1 };

// How the picture fills a window or a screen larger than it: `kFill` to the
// largest size that fits (a whole-number scale first, then a smooth fit of
// the rest, so dots keep their edges), `kInteger` whole-number scales only.
enum class Fit { kFill, kInteger };

// A key pressed and released between two of the program's reads of its
// group: `kHold` keeps it held until just after the program's next read of
// that group, so that a tap is never lost; `kPoll` is the machine as it was,
// where such a tap is never seen.
enum class Taps { kPoll, kHold };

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
// Machine seconds per real second: as it ran, or faster or slower.
constexpr double kRealSpeed = 1.0;
constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 1000.0;

// The file is a few hundred bytes; anything much larger is not one, and
// reading it would only fill the terminal with its lines.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
// How many of a file's bad lines are said, one line each; the rest are
// counted in one more line.
constexpr size_t kMaxSettingsProblemsSaid = 10;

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
  double speed = kRealSpeed;                // for one run only
  Taps taps = Taps::kHold;

  bool operator==(const PlayerSettings&) const = default;
};

// One setting, all that the command line, the file and --help know of it.
struct PlayerSetting {
  std::string_view key;  // in the file; the option is "--" and the key
  // How --help names the option's value ("N|auto"); empty for a switch, whose
  // option alone means "yes".
  std::string_view value_name;
  // What a value must be, as a refusal says it: "'x' is not EXPECTED".
  std::string_view expected;
  // What it does, for --help and for the file's comment: lines of at most
  // 54 columns.
  std::string_view help;
  bool option;  // has a command-line option (the window's size has none)
  bool kept;    // the file keeps it; otherwise it is for one run only
  // Reads `text` into its field; false when the text is not `expected`.
  bool (*read)(std::string_view text, PlayerSettings& into);
  std::string (*write)(const PlayerSettings& from);
  // A setting the option also sets, for this run: a scale asked for now
  // decides the window's size too.
  std::string_view also_key = {};
  std::string_view also_value = {};
};

// Every setting, in the order --help and the file list them.
std::span<const PlayerSetting> player_setting_table();
// The row for `key`; nullptr when there is none.
const PlayerSetting* find_player_setting(std::string_view key);
// The line that refuses `text` for `setting` ("'x' is not EXPECTED").
std::string not_expected(const PlayerSetting& setting, std::string_view text);

// One setting as the file and the command line spell it.
struct SettingChoice {
  std::string key;
  std::string value;
  bool operator==(const SettingChoice&) const = default;
};

// `settings` with `choices` read over it (each already known to be good).
PlayerSettings with_choices(PlayerSettings settings, const std::vector<SettingChoice>& choices);
// The kept settings whose value differs between `before` and `after`, as
// `after` has them.
std::vector<SettingChoice> changed_settings(const PlayerSettings& before,
                                            const PlayerSettings& after);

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

// A new file for `settings`, with a comment for each key.
std::string format_settings(const PlayerSettings& settings);

// `text` (the file as it is now) with each of `changes` in place of the
// last line that sets its key, or added at the end; every other line as it
// was.
std::string merge_settings(std::string_view text, const std::vector<SettingChoice>& changes);

// The file's text; an empty text when there is no file. An error (one line
// naming the file) when it cannot be read: not a regular file, larger than
// kMaxSettingsBytes, or unreadable.
Result<std::string> read_settings_file(const std::string& path);

// What a run goes by, from `path` (empty for none); each problem said on
// standard error once, as "porutanga: PATH:LINE: ...", at most
// kMaxSettingsProblemsSaid of them.
PlayerSettings load_settings(const std::string& path);

// Writes `changes` into the file as it is now, whole or not at all, making
// its directory; a file that cannot be read is left as it is (an error).
Result<> save_settings(const std::string& path, const std::vector<SettingChoice>& changes);

}  // namespace host
