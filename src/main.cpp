// porutanga: the game on an emulated PC-9801, presented by one of the hosts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "game/game.hpp"
#include "host/cli/options.hpp"
#include "host/common/say.hpp"
#include "host/common/temp_files.hpp"
#include "host/headless/runner.hpp"
#include "host/run/status.hpp"
#include "host/terminal/terminal.hpp"

#if defined(PORUTANGA_HAVE_WINDOW)
#include "host/window/window.hpp"
#define PORUTANGA_WINDOW 1
#endif

#ifndef PORUTANGA_VERSION
#define PORUTANGA_VERSION "unknown"
#endif

namespace {

using host::say;

#if defined(PORUTANGA_WINDOW)
int start_window(const host::Options& options) {
  return host::run_window(options, porutanga::program_entry);
}
// SDL falls back to its offscreen driver when there is no display at all,
// which would run an invisible window for ever; so a display must be named
// (or a driver chosen on purpose) before SDL is asked.
bool window_possible() {
  bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
                 std::getenv("SDL_VIDEODRIVER") != nullptr;
  return display && host::window_available();
}
#else
int start_window(const host::Options&) {
  say("--window: this build has no window host (it needs SDL2)");
  return host::kStatusUsage;
}
bool window_possible() { return false; }
#endif

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = host::parse_options(args);
  if (!parsed) {
    say(parsed.error().message);
    return host::kStatusUsage;
  }
  const host::Options& options = *parsed;
  for (const std::string& note : options.notes) say(note);
  if (options.help) {
    std::fputs(host::help_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(host::version_text(PORUTANGA_VERSION).c_str(), stdout);
    return 0;
  }

  // (The window takes them once SDL has chosen its own.)
  switch (options.kind) {
    case host::HostKind::Headless:
      host::remove_temp_files_on_ending_signals();
      return host::run_headless(options, porutanga::program_entry);
    case host::HostKind::Window:
      return start_window(options);
    case host::HostKind::Terminal:
      host::remove_temp_files_on_ending_signals();
      return host::run_terminal(options, porutanga::program_entry, {}, true);
    case host::HostKind::Auto:
      break;
  }
  if (window_possible()) return start_window(options);
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    host::remove_temp_files_on_ending_signals();
    return host::run_terminal(options, porutanga::program_entry, {}, true);
  }
  say("no display for a window and no terminal: run it with --headless SCRIPT (see --help)");
  return host::kStatusUsage;
}
