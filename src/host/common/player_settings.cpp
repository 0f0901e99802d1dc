/*
 * Turns a player's settings into text and back, and reads and writes the file that holds them. One
 * table, kSettings, gives each key its reader and writer, and the functions below it go through
 * those rows rather than naming fields themselves. Loading runs read_settings_file, then
 * parse_settings, which cuts each line into key and value and hands the value to the row's reader.
 * Saving starts from changed_settings, reads the file again, merges the changed lines into it and
 * replaces it whole. A reader that refuses a value leaves its field as it was, which is why one
 * bad line costs only itself.
 */
#include "host/common/player_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/common/atomic_file.hpp"
#include "host/common/quote.hpp"
#include "host/common/say.hpp"

namespace host {

namespace {

// The carriage return counts as blank, so a file with CRLF line ends reads the same as one
// without. Text that is all blanks gives an empty view.
std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The whole of `text` must be the number: from_chars skips no blanks and takes no leading plus,
// stopping short of the end refuses "12x", and a number too large for the type comes back as an
// error. The bounds are inclusive.
template <typename Number>
std::optional<Number> whole_number(std::string_view text, Number low, Number high) {
  Number value{};
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Digits with at most one point inside them: no sign, no exponent.
std::optional<double> decimal_number(std::string_view text, double low, double high) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return std::nullopt;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  // strtod needs a terminating null, which a string_view does not promise, hence the copy. The
  // loop above has let through only digits and one point, so forms strtod would also take ("1e3",
  // "inf", "0x10") never get here.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The words match exactly, in lower case: "Yes" is refused.
std::optional<bool> parse_switch(std::string_view text) {
  for (std::string_view yes : {"yes", "on", "true", "1"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"no", "off", "false", "0"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

std::string yes_no(bool value) { return value ? "yes" : "no"; }

// `field` set from `parsed` when there is one.
template <typename Field, typename Parsed>
bool set(Field& field, const std::optional<Parsed>& parsed) {
  if (!parsed) return false;
  field = static_cast<Field>(*parsed);
  return true;
}

// "640x400" splits at the first "x" into 640 and 400; in "640x400x2" the second half is "400x2",
// which whole_number refuses. Both sides are checked before either is stored, so a refused size
// never leaves half of itself behind.
bool read_window(std::string_view text, PlayerSettings& s) {
  if (text == "auto") {
    s.window_width = s.window_height = 0;
    return true;
  }
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto width = whole_number(text.substr(0, x), kMinWindowSide, kMaxWindowSide);
  auto height = whole_number(text.substr(x + 1), kMinWindowSide, kMaxWindowSide);
  if (!width || !height) return false;
  s.window_width = *width;
  s.window_height = *height;
  return true;
}

// The words for an enumeration's values, in their order.
constexpr std::string_view kAspects[] = {"4:3", "1:1"};
// The place of a word is the value of its enumerator: "integer" is at 1, as Fit::kInteger is.
// Reordering the words or the enumerators alone would change what existing files mean.
constexpr std::string_view kFits[] = {"fill", "integer"};
constexpr std::string_view kTaps[] = {"poll", "hold"};
static_assert(static_cast<int>(Aspect::k1to1) == 1 && static_cast<int>(Fit::kInteger) == 1 &&
              static_cast<int>(Taps::kHold) == 1);

// The array's length is part of its type, so N follows the word list by itself. `field` changes
// only on an exact match.
template <typename Enum, size_t N>
bool read_word(std::string_view text, const std::string_view (&words)[N], Enum& field) {
  for (size_t i = 0; i < N; ++i) {
    if (text != words[i]) continue;
    field = static_cast<Enum>(i);
    return true;
  }
  return false;
}

// Indexes without a bounds check, so `value` must be an enumerator that has a word in the list.
template <typename Enum, size_t N>
std::string word_of(const std::string_view (&words)[N], Enum value) {
  return std::string(words[static_cast<size_t>(value)]);
}

// 0 x 0 stands for a window never resized, and read_window turns "auto" back into it.
std::string write_window(const PlayerSettings& s) {
  if (s.window_width <= 0 || s.window_height <= 0) return "auto";
  return std::to_string(s.window_width) + "x" + std::to_string(s.window_height);
}

// %g drops trailing zeros, so 1.0 is written "1" and 0.5 "0.5", and keeps six significant digits.
std::string write_speed(const PlayerSettings& s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", s.speed);
  return buffer;
}

// The table. A new setting is a field of PlayerSettings and a row here.
constexpr PlayerSetting kSettings[] = {
    {"scale", "N|auto", "auto or a whole number from 1 to 16",
     "window: the first window's scale, 1..16, or auto\n"
     "(default: the largest that fits the desktop)",
     true, true,
     [](std::string_view v, PlayerSettings& s) {
       // The ", true" matters: kAutoScale is 0, so the assignment alone would count as false and
       // "auto" would be refused. A written "0" is still refused, since the range starts at 1.
       return v == "auto" ? (s.scale = kAutoScale, true)
                          : set(s.scale, whole_number(v, 1, kMaxScale));
     },
     [](const PlayerSettings& s) {
       return s.scale == kAutoScale ? std::string("auto") : std::to_string(s.scale);
     },
     "window", "auto"},
    {"aspect", "4:3|1:1", "4:3 or 1:1",
     "window: stretch to the 4:3 screen the PC-9801 had\n"
     "(default) or show square dots",
     true, true,
     [](std::string_view v, PlayerSettings& s) { return read_word(v, kAspects, s.aspect); },
     [](const PlayerSettings& s) { return word_of(kAspects, s.aspect); }},
    {"fit", "fill|integer", "fill or integer",
     "window: a window larger than the picture shows it as\n"
     "large as fits, dots kept sharp (fill, the default), or\n"
     "at whole-number scales only (integer)",
     true, true, [](std::string_view v, PlayerSettings& s) { return read_word(v, kFits, s.fit); },
     [](const PlayerSettings& s) { return word_of(kFits, s.fit); }},
    {"fullscreen", "", "yes or no", "window: start in full screen", true, true,
     [](std::string_view v, PlayerSettings& s) { return set(s.fullscreen, parse_switch(v)); },
     [](const PlayerSettings& s) { return yes_no(s.fullscreen); }},
    {"window", "WIDTHxHEIGHT", "auto or WIDTHxHEIGHT, each 64..16384",
     "window: its size as last left, or auto (from the scale)", false, true, read_window,
     write_window},
    {"volume", "N", "a whole number from 0 to 100", "the beeper's volume, 0..100 (default 100)",
     true, true,
     [](std::string_view v, PlayerSettings& s) {
       return set(s.volume, whole_number(v, 0, kMaxVolume));
     },
     [](const PlayerSettings& s) { return std::to_string(s.volume); }},
    {"mute", "", "yes or no", "no sound", true, true,
     [](std::string_view v, PlayerSettings& s) { return set(s.mute, parse_switch(v)); },
     [](const PlayerSettings& s) { return yes_no(s.mute); }},
    {"key-linger", "MS", "a number of milliseconds from 0 to 60000",
     "terminal without key-release events: how long a key\n"
     "counts as held waiting for its first repeat, until\n"
     "the terminal's repeat delay is learnt (default 750)",
     true, true,
     [](std::string_view v, PlayerSettings& s) {
       // The type is given explicitly because the bounds 0 and kMaxKeyLingerMs differ in type and
       // could not both decide Number. The limit is checked in milliseconds, before the value is
       // scaled to nanoseconds.
       auto ms = whole_number<uint64_t>(v, 0, kMaxKeyLingerMs);
       // Ends in true so that a linger of 0 ms, whose assignment yields 0, is still a value
       // accepted.
       return ms && (s.key_linger = *ms * pc98::kNanosPerMilli, true);
     },
     [](const PlayerSettings& s) { return std::to_string(s.key_linger / pc98::kNanosPerMilli); }},
    {"speed", "N", "a speed factor from 0.01 to 1000",
     "window, terminal: machine seconds per real second\n"
     "(default 1)",
     true, false,
     [](std::string_view v, PlayerSettings& s) {
       return set(s.speed, decimal_number(v, kMinSpeed, kMaxSpeed));
     },
     write_speed},
    {"taps", "hold|poll", "hold or poll",
     "window, terminal, page: a key tapped between two of\n"
     "the game's reads is held until the game has read it\n"
     "(hold, the default), or missed as the PC-9801 missed\n"
     "it (poll)",
     true, true, [](std::string_view v, PlayerSettings& s) { return read_word(v, kTaps, s.taps); },
     [](const PlayerSettings& s) { return word_of(kTaps, s.taps); }},
};

// A line of the file: blank or a comment (no key), or "key = value".
struct FileLine {
  // Without an "=" this holds the whole trimmed line, so that the complaint about it can quote it.
  // Both views point into the text that was split, which must outlive them.
  std::string_view key;
  std::string_view value;
  bool setting = false;  // has an "="
};

// "volume = 80 # loud" gives key "volume" and value "80". The comment is cut off first, so an "="
// inside it does not make a setting, and no value can contain "#". Only the first "=" splits;
// later ones stay in the value.
FileLine split_line(std::string_view raw) {
  const std::string_view line = trim(raw.substr(0, raw.find('#')));
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {line, {}, false};
  return {trim(line.substr(0, equals)), trim(line.substr(equals + 1)), true};
}

// The lines of `text`, each without its line break.
std::vector<std::string_view> lines_of(std::string_view text) {
  // A final line break adds no empty line: "a\nb\n" gives "a" and "b". Blank lines in between are
  // kept, which parse_settings needs for its line numbers and merge_settings for putting the file
  // back as it was.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// Every line of a help text gets its own "#", since a second line without one would be read back
// as a bad setting.
std::string comment(std::string_view help) {
  std::string text;
  for (std::string_view line : lines_of(help)) {
    text += "# ";
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace

std::span<const PlayerSetting> player_setting_table() { return kSettings; }

// The match is exact, case included. The row found lives as long as the program, so the pointer
// may be kept.
const PlayerSetting* find_player_setting(std::string_view key) {
  for (const PlayerSetting& setting : kSettings) {
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

// The text comes from a file or a command line, so quote() escapes its control characters before
// it is shown on a terminal.
std::string not_expected(const PlayerSetting& setting, std::string_view text) {
  std::string message = quote(text);
  message += " is not ";
  message += setting.expected;
  return message;
}

// Later choices win over earlier ones for the same key. An unknown key is skipped, and what the
// reader returns is not looked at: a refused value would simply leave the setting unchanged.
PlayerSettings with_choices(PlayerSettings settings, const std::vector<SettingChoice>& choices) {
  for (const SettingChoice& choice : choices) {
    if (const PlayerSetting* setting = find_player_setting(choice.key)) {
      setting->read(choice.value, settings);
    }
  }
  return settings;
}

// Compares the written forms, not the fields, so a difference that the text does not show is no
// change. A volume gone from 100 to 80 gives one choice, "volume" with "80"; a changed speed gives
// none, as it is not kept.
std::vector<SettingChoice> changed_settings(const PlayerSettings& before,
                                            const PlayerSettings& after) {
  std::vector<SettingChoice> changes;
  for (const PlayerSetting& setting : kSettings) {
    if (!setting.kept) continue;
    std::string now = setting.write(after);
    if (now != setting.write(before)) changes.push_back({std::string(setting.key), now});
  }
  return changes;
}

std::string settings_path(const char* xdg_config_home, const char* home) {
  namespace fs = std::filesystem;
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory
  // convention says.
  if (xdg_config_home != nullptr && *xdg_config_home == '/') {
    return (fs::path(xdg_config_home) / "porutanga" / "settings").string();
  }
  if (home != nullptr && *home == '/') {
    return (fs::path(home) / ".config" / "porutanga" / "settings").string();
  }
  return {};
}

// getenv gives a null pointer for a variable that is not set, which the other overload accepts.
std::string settings_path() {
  return settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// Lines are applied from top to bottom, so the last good one for a key counts; merge_settings
// relies on this. The number goes up for blank and comment lines too, to match what an editor
// shows.
std::vector<SettingsProblem> parse_settings(std::string_view text, PlayerSettings& settings) {
  std::vector<SettingsProblem> problems;
  int number = 0;
  for (std::string_view raw : lines_of(text)) {
    ++number;
    const FileLine line = split_line(raw);
    if (!line.setting) {
      if (!line.key.empty())
        problems.push_back({number, quote(line.key) + " is not \"key = value\""});
      continue;
    }
    const PlayerSetting* setting = find_player_setting(line.key);
    if (setting == nullptr) {
      std::string message = "unknown setting ";
      message += quote(line.key);
      message += " (left as it is)";
      problems.push_back({number, message});
    } else if (!setting->kept) {
      std::string message(line.key);
      message += ": for one run only, not kept (--";
      message += line.key;
      message += " gives it)";
      problems.push_back({number, message});
    } else if (!setting->read(line.value, settings)) {
      problems.push_back(
          {number, std::string(line.key) + ": " + not_expected(*setting, line.value)});
    }
  }
  return problems;
}

// The result reads back through parse_settings without a problem: the explanations are comments,
// and rows that are not kept, which the parser would report, are left out.
std::string format_settings(const PlayerSettings& settings) {
  std::string text =
      "# Porutanga's settings, kept between runs: \"key = value\", \"#\" begins a comment.\n"
      "# Options on the command line win over these for one run. None of them changes\n"
      "# how the game plays: recordings replay the same whatever they are.\n";
  for (const PlayerSetting& setting : kSettings) {
    if (!setting.kept) continue;
    text += '\n';
    text += comment(setting.help);
    text += "# (";
    text += setting.expected;
    text += ")\n";
    text += setting.key;
    text += " = ";
    text += setting.write(settings);
    text += '\n';
  }
  return text;
}

std::string merge_settings(std::string_view text, const std::vector<SettingChoice>& changes) {
  std::vector<std::string> lines;
  for (std::string_view line : lines_of(text)) lines.emplace_back(line);
  for (const SettingChoice& change : changes) {
    const std::string line = change.key + " = " + change.value;
    bool placed = false;
    // Searches from the end because the last line for a key is the one that counts when read. With
    // "volume = 50" followed by "volume = 70", a change to 80 replaces the 70; changing the first
    // would have no effect on the next run. A commented-out setting does not match.
    for (size_t i = lines.size(); i-- > 0 && !placed;) {
      const FileLine old = split_line(lines[i]);
      if (old.setting && old.key == change.key) {
        // `old` holds views into this very string, so it must not be used after the assignment.
        lines[i] = line;
        placed = true;
      }
    }
    if (!placed) lines.push_back(line);
  }
  std::string merged;
  for (const std::string& line : lines) merged += line + "\n";
  return merged;
}

Result<std::string> read_settings_file(const std::string& path) {
  // Not blocking on a FIFO, and not taking a terminal: only a regular
  // file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Having no file yet is the normal first run, not an error.
    if (errno == ENOENT) return std::string();
    return Error{"cannot read " + quote_name(path) + ": " + std::strerror(errno)};
  }
  const std::string too_large =
      "larger than " + std::to_string(kMaxSettingsBytes / 1024) + " kilobytes";
  struct stat info;
  std::string problem;
  // Asks about the open descriptor rather than the path, so the file checked is the one then read.
  if (::fstat(fd, &info) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
  } else if (static_cast<uintmax_t>(info.st_size) > kMaxSettingsBytes) {
    problem = too_large;
  }
  // A file that grew after fstat is seen past the bound.
  std::string text;
  char buffer[4096];
  // Skipped altogether when a check above failed. The size is tested after each piece is added, so
  // `text` passes the limit by at most one buffer.
  while (problem.empty()) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = std::strerror(errno);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxSettingsBytes) problem = too_large;
  }
  ::close(fd);
  if (!problem.empty()) return Error{"cannot read " + quote_name(path) + ": " + problem};
  return text;
}

// A file that cannot be read gives the defaults; one with bad lines still gives all its good ones.
// With 12 bad lines, ten are said one by one and the last message counts the other 2.
PlayerSettings load_settings(const std::string& path) {
  PlayerSettings settings;
  if (path.empty()) return settings;
  Result<std::string> text = read_settings_file(path);
  if (!text) {
    say(text.error().message + " (using the defaults; the file is left as it is)");
    return settings;
  }
  const std::vector<SettingsProblem> problems = parse_settings(*text, settings);
  for (size_t i = 0; i < problems.size() && i < kMaxSettingsProblemsSaid; ++i) {
    say(quote_name(path) + ":" + std::to_string(problems[i].line) + ": " + problems[i].message);
  }
  if (problems.size() > kMaxSettingsProblemsSaid) {
    say(quote_name(path) + ": " + std::to_string(problems.size() - kMaxSettingsProblemsSaid) +
        " more lines not used");
  }
  return settings;
}

Result<> save_settings(const std::string& path, const std::vector<SettingChoice>& changes) {
  namespace fs = std::filesystem;
  // A run that changed nothing touches nothing, so neither a file nor its directory appears.
  if (changes.empty()) return {};
  Result<std::string> now = read_settings_file(path);
  // Stops here because merging into text that could not be read would replace the player's file
  // with one that lacks its lines.
  if (!now) return Error{now.error().message + ", so it is left as it is"};
  // A new file says what each key takes.
  const std::string base = now->empty() ? format_settings(PlayerSettings{}) : *now;
  std::error_code error;
  const fs::path parent = fs::path(path).parent_path();
  // A bare file name has no parent, and there is then nothing to make. Directories that already
  // exist are not an error.
  if (!parent.empty()) fs::create_directories(parent, error);
  if (error) return Error{"cannot make " + quote_name(parent.string()) + ": " + error.message()};
  return write_file_atomic(path, merge_settings(base, changes));
}

}  // namespace host
