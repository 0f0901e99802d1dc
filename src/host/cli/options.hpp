// The executable's command line: host options first, then the DOS program's.
//
//   porutanga [HOST OPTIONS] [--] [PROGRAM ARGUMENTS]
//
// Host options all begin with "--"; the first argument that does not, and
// everything after a lone "--", is the DOS program's command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/player_settings.hpp"
#include "host/common/result.hpp"
#include "machine/host.hpp"

namespace host {

enum class HostKind { Auto, Headless, Window, Terminal };

// The headless default for --start-time; the DOS clock a run sees is part
// of what makes it repeatable.
constexpr pc98::DateTime kDefaultStartTime{};
constexpr uint64_t kDefaultMaxTime = 3600 * pc98::kNanosPerSecond;
constexpr uint32_t kMaxDosMemoryKb = 640;
// The DOS command tail holds at most 127 bytes with its closing CR and the
// space before the first argument.
constexpr size_t kMaxCommandLine = 125;

struct Options {
  HostKind kind = HostKind::Auto;

  // --headless SCRIPT: the scenario run on the virtual clock.
  std::string headless_script;
  // --script FILE: a scenario against the real clock (window, terminal).
  std::string script;

  // The machine: --timer-clock, --dos-memory, --start-time.
  pc98::Settings settings;
  std::string trace_file;               // --trace FILE, empty for none
  uint64_t max_time = kDefaultMaxTime;  // --max-time DURATION, ns (headless)

  // Presentation and pace (window, terminal): the defaults with what the
  // command line gave over them; a host that reads the settings file goes
  // by player_settings_for_run() instead.
  PlayerSettings player;
  std::string wav_file;     // --wav FILE: the beeper over machine time
  std::string record_file;  // --record FILE

  bool help = false;     // --help
  bool version = false;  // --version

  // The DOS program's arguments as given (UTF-8).
  std::vector<std::string> program_args;

  // What the command line may not mean as written, said before the run.
  std::vector<std::string> notes;

  // Every setting the command line gave, as it was spelt, in order: the
  // player's, which win over the settings file for this run, and those
  // that decide a run (timer-clock, dos-memory, start-time, program),
  // which a replay takes from its recording unless given here.
  std::vector<SettingChoice> given;
  bool gave(std::string_view key) const;

  // The program's arguments joined by single spaces, as given (UTF-8).
  std::string program_text() const;
  // The command line the program reads from its PSP: program_text() in
  // code page 932.
  std::string command_line() const;
};

// Parses the arguments after the program name; an error is one line naming
// the option.
Result<Options> parse_options(const std::vector<std::string>& args);

// Whether `name` ("--scale") is one of the host's options.
bool is_host_option(std::string_view name);

// The player's settings for a run: those of the settings file, with what
// the command line gave instead.
PlayerSettings player_settings_for_run(const Options& options, const PlayerSettings& stored);

// The texts of --help and --version.
std::string help_text();
// `version` is the build's (the executable knows it).
std::string version_text(std::string_view version);

}  // namespace host
