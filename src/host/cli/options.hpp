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
#include <variant>
#include <vector>

#include "host/common/player_settings.hpp"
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

  // Presentation (window, terminal).
  // --scale N|auto, --aspect 4:3|1:1, --fit fill|integer, --fullscreen,
  // --volume N, --mute, --key-linger MS; the others from the settings file.
  PlayerSettings player;
  std::string wav_file;     // --wav FILE: the beeper over machine time
  std::string record_file;  // --record FILE
  double speed = 1.0;       // --speed N: machine seconds per real second

  bool help = false;     // --help
  bool version = false;  // --version

  // The DOS program's arguments as given (UTF-8).
  std::vector<std::string> program_args;

  // What the command line may not mean as written, said before the run.
  std::vector<std::string> notes;

  // Which of the settings that decide a run the command line gave itself
  // (a replay takes the others from its recording).
  bool timer_clock_given = false;
  bool dos_memory_given = false;
  bool start_time_given = false;
  bool program_args_given = false;

  // Which of the player's settings the command line gave: those win over
  // the settings file for this run.
  struct PlayerGiven {
    bool scale = false, aspect = false, fit = false, fullscreen = false, volume = false,
         mute = false, key_linger = false;
  } player_given;

  // The command line the program reads from its PSP: the arguments joined
  // by single spaces, in code page 932.
  std::string command_line() const;
};

struct OptionError {
  std::string message;  // one line naming the option
};

// Parses the arguments after the program name.
std::variant<Options, OptionError> parse_options(const std::vector<std::string>& args);

// The player's settings for a run: those of the settings file, with what
// the command line gave instead.
PlayerSettings player_settings_for_run(const Options& options, const PlayerSettings& stored);

// The texts of --help and --version.
std::string help_text();
// `version` is the build's (the executable knows it).
std::string version_text(std::string_view version);

}  // namespace host
