#include "host/common/player_settings.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/common/atomic_file.hpp"
#include "host/common/quote.hpp"
#include "host/common/say.hpp"

namespace host {

namespace {

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

template <typename Number>
std::optional<Number> whole_number(std::string_view text, Number low, Number high) {
  Number value{};
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<bool> parse_switch(std::string_view text) {
  for (std::string_view yes : {"yes", "on", "true", "1"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"no", "off", "false", "0"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> parse_window(std::string_view text) {
  if (text == "auto") return std::pair{0, 0};
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = whole_number(text.substr(0, x), kMinWindowSide, kMaxWindowSide);
  auto height = whole_number(text.substr(x + 1), kMinWindowSide, kMaxWindowSide);
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

// One key of the file: what it says in a comment, what it takes, how it
// reads and writes its value.
struct Key {
  const char* name;
  const char* comment;
  const char* expected;  // for a value it cannot read
  std::function<bool(std::string_view, PlayerSettings&)> read;
  std::function<std::string(const PlayerSettings&)> write;
};

const std::vector<Key>& keys() {
  static const std::vector<Key> table = {
      {"scale", "The first window's scale: a whole number 1..16, or auto (the largest that fits)",
       "auto or a whole number from 1 to 16",
       [](std::string_view v, PlayerSettings& s) {
         auto n = parse_scale(v);
         return n && (s.scale = *n, true);
       },
       [](const PlayerSettings& s) {
         return s.scale == kAutoScale ? std::string("auto") : std::to_string(s.scale);
       }},
      {"aspect", "4:3 (the monitor the PC-9801 had) or 1:1 (square dots)", "4:3 or 1:1",
       [](std::string_view v, PlayerSettings& s) {
         auto a = parse_aspect(v);
         return a && (s.aspect = *a, true);
       },
       [](const PlayerSettings& s) {
         return std::string(s.aspect == Aspect::k4to3 ? "4:3" : "1:1");
       }},
      {"fit",
       "fill (the largest picture that fits, dots kept sharp) or integer (whole-number scales "
       "only)",
       "fill or integer",
       [](std::string_view v, PlayerSettings& s) {
         auto f = parse_fit(v);
         return f && (s.fit = *f, true);
       },
       [](const PlayerSettings& s) {
         return std::string(s.fit == Fit::kFill ? "fill" : "integer");
       }},
      {"fullscreen", "Start in full screen: yes or no", "yes or no",
       [](std::string_view v, PlayerSettings& s) {
         auto b = parse_switch(v);
         return b && (s.fullscreen = *b, true);
       },
       [](const PlayerSettings& s) { return std::string(yes_no(s.fullscreen)); }},
      {"window", "The window's size as last left, WIDTHxHEIGHT, or auto (from the scale)",
       "auto or WIDTHxHEIGHT, each 64..16384",
       [](std::string_view v, PlayerSettings& s) {
         auto size = parse_window(v);
         if (!size) return false;
         s.window_width = size->first;
         s.window_height = size->second;
         return true;
       },
       [](const PlayerSettings& s) {
         if (s.window_width <= 0 || s.window_height <= 0) return std::string("auto");
         return std::to_string(s.window_width) + "x" + std::to_string(s.window_height);
       }},
      {"volume", "The beeper's volume, 0..100", "a whole number from 0 to 100",
       [](std::string_view v, PlayerSettings& s) {
         auto n = parse_volume(v);
         return n && (s.volume = *n, true);
       },
       [](const PlayerSettings& s) { return std::to_string(s.volume); }},
      {"mute", "No sound at all: yes or no", "yes or no",
       [](std::string_view v, PlayerSettings& s) {
         auto b = parse_switch(v);
         return b && (s.mute = *b, true);
       },
       [](const PlayerSettings& s) { return std::string(yes_no(s.mute)); }},
      {"key-linger",
       "Terminals without key releases: milliseconds a key counts as held waiting for its first "
       "repeat, until the terminal's repeat delay is learnt",
       "a number of milliseconds from 0 to 60000",
       [](std::string_view v, PlayerSettings& s) {
         auto ns = parse_key_linger(v);
         return ns && (s.key_linger = *ns, true);
       },
       [](const PlayerSettings& s) { return std::to_string(s.key_linger / pc98::kNanosPerMilli); }},
  };
  return table;
}

}  // namespace

std::optional<int> parse_scale(std::string_view text) {
  if (text == "auto") return kAutoScale;
  return whole_number(text, 1, kMaxScale);
}

std::optional<Aspect> parse_aspect(std::string_view text) {
  if (text == "4:3") return Aspect::k4to3;
  if (text == "1:1") return Aspect::k1to1;
  return std::nullopt;
}

std::optional<Fit> parse_fit(std::string_view text) {
  if (text == "fill") return Fit::kFill;
  if (text == "integer") return Fit::kInteger;
  return std::nullopt;
}

std::optional<int> parse_volume(std::string_view text) { return whole_number(text, 0, kMaxVolume); }

std::optional<uint64_t> parse_key_linger(std::string_view text) {
  auto ms = whole_number<uint64_t>(text, 0, kMaxKeyLingerMs);
  if (!ms) return std::nullopt;
  return *ms * pc98::kNanosPerMilli;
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

std::string settings_path() {
  return settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::vector<SettingsProblem> parse_settings(std::string_view text, PlayerSettings& settings) {
  std::vector<SettingsProblem> problems;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    std::string_view line = trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems.push_back({number, quote(line) + " is not \"key = value\""});
      continue;
    }
    const std::string_view name = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    const Key* key = nullptr;
    for (const Key& k : keys()) {
      if (name == k.name) key = &k;
    }
    if (key == nullptr) {
      std::string message = "unknown setting ";
      message += quote(name);
      message += " (left as it is)";
      problems.push_back({number, message});
      settings.unknown_lines.emplace_back(trim(raw));
      continue;
    }
    if (!key->read(value, settings)) {
      std::string message(name);
      message += ": ";
      message += quote(value);
      message += " is not ";
      message += key->expected;
      problems.push_back({number, message});
    }
  }
  return problems;
}

std::string format_settings(const PlayerSettings& settings) {
  std::string text =
      "# Porutanga's settings, kept between runs: \"key = value\", \"#\" begins a comment.\n"
      "# Options on the command line win over these for one run. None of them changes\n"
      "# how the game plays: recordings replay the same whatever they are.\n";
  for (const Key& key : keys()) {
    text += "\n# ";
    text += key.comment;
    text += "\n";
    text += key.name;
    text += " = ";
    text += key.write(settings);
    text += "\n";
  }
  if (!settings.unknown_lines.empty()) {
    text += "\n# Not known to this version, kept as they were.\n";
    for (const std::string& line : settings.unknown_lines) text += line + "\n";
  }
  return text;
}

PlayerSettings load_settings(const std::string& path) {
  PlayerSettings settings;
  if (path.empty()) return settings;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno != ENOENT) {
      say("cannot read " + quote_name(path) + ": " + std::strerror(errno) +
          " (using the defaults)");
    }
    return settings;
  }
  std::stringstream content;
  content << in.rdbuf();
  for (const SettingsProblem& problem : parse_settings(content.str(), settings)) {
    say(quote_name(path) + ":" + std::to_string(problem.line) + ": " + problem.message);
  }
  return settings;
}

std::string save_settings(const std::string& path, const PlayerSettings& settings) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, error);
  if (error) return "cannot make " + quote_name(parent.string()) + ": " + error.message();
  return write_file_atomic(path, format_settings(settings));
}

}  // namespace host
