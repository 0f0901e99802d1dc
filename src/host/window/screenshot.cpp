/*
 * Saves the emulated screen as a PNG. take_screenshot renders the picture into memory, then has
 * screenshot_folder choose a folder, with user_dirs_pictures parsing the settings text, and
 * screenshot_name build a free name in it. An empty string means "nothing found" between these
 * steps, and as a folder it means the current directory. The folder is worked out afresh for each
 * picture.
 */
#include "host/window/screenshot.hpp"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "host/common/quote.hpp"
#include "host/common/say.hpp"
#include "host/render/png.hpp"
#include "host/render/render.hpp"

namespace host {

namespace fs = std::filesystem;

namespace {

// A file name for a screenshot in `folder` that does not exist yet.
std::string screenshot_name(const std::string& folder) {
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const std::string base =
      (folder.empty() ? std::string() : folder + "/") + std::string("porutanga-") + stamp;
  std::string name = base + ".png";
  // A second picture within the same second finds base.png taken and gets base-2.png, then
  // base-3.png.
  for (int n = 2; fs::exists(name); ++n) name = base + "-" + std::to_string(n) + ".png";
  return name;
}

bool is_folder(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

}  // namespace

// A later valid line replaces an earlier one, while a malformed line leaves the earlier result
// standing.
std::string user_dirs_pictures(std::string_view text, const std::string& home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  std::string found;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // Drops the line and its newline; a last line without one would overshoot by one, hence the
    // min.
    text.remove_prefix(std::min(end + 1, text.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    // "$HOME/Pictures" or "/an/absolute/path", in double quotes.
    if (line.size() < 2 || line.front() != '"') continue;
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view path = line.substr(1, close - 1);
    constexpr std::string_view kHome = "$HOME";
    // The name must end there or meet a slash, so "$HOMEWORK/x" is not taken for the home folder.
    if (path.substr(0, kHome.size()) == kHome &&
        (path.size() == kHome.size() || path[kHome.size()] == '/')) {
      if (home.empty()) continue;
      found = home + std::string(path.substr(kHome.size()));
    } else if (!path.empty() && path.front() == '/') {
      found = std::string(path);
    } else {
      continue;
    }
    while (found.size() > 1 && found.back() == '/') found.pop_back();
  }
  return found;
}

std::string screenshot_folder(const char* xdg_config_home, const char* home) {
  const std::string home_dir = home != nullptr ? home : "";
  std::string config;
  // A relative path is passed over in favour of ~/.config.
  if (xdg_config_home != nullptr && *xdg_config_home == '/') {
    config = xdg_config_home;
  } else if (!home_dir.empty()) {
    config = home_dir + "/.config";
  }
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
    // A file that cannot be opened reads as empty text, which names no folder.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string named = user_dirs_pictures(text, home_dir);
    std::error_code error;
    // create_directories returns false for a folder that already exists, so that is tested first.
    if (!named.empty() && (is_folder(named) || fs::create_directories(named, error))) return named;
  }
  if (home_dir.empty()) return {};
  if (is_folder(home_dir + "/Pictures")) return home_dir + "/Pictures";
  if (is_folder(home_dir)) return home_dir;
  return {};
}

void take_screenshot(const pc98::Screen& screen) {
  std::vector<uint8_t> picture(kFrameBytes);
  render_frame(screen, picture.data());
  // Either variable may be unset; screenshot_folder takes the null pointer.
  const std::string name =
      screenshot_name(screenshot_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
  if (auto written = write_png(name, picture.data(), kFrameWidth, kFrameHeight)) {
    say("screenshot " + quote_name(name));
  } else {
    say("screenshot: " + written.error().message);
  }
}

}  // namespace host
