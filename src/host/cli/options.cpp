#include "host/cli/options.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

#include "host/common/duration.hpp"
#include "host/common/keys.hpp"
#include "host/common/text_decode.hpp"

namespace host {

namespace {

constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 1000.0;
constexpr int kFirstDosYear = 1980;  // the DOS clock runs from 1980 to 2099
constexpr int kLastDosYear = 2099;

std::optional<long long> parse_integer(std::string_view text) {
  long long value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_number(std::string_view text) {
  // from_chars for double is not everywhere yet; digits and one point only.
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
  return std::strtod(std::string(text).c_str(), nullptr);
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

// "YYYY-MM-DD HH:MM:SS", each field with exactly its digits.
std::optional<pc98::DateTime> parse_date_time(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto field = [&](size_t at, size_t length) {
    return static_cast<int>(*parse_integer(text.substr(at, length)));
  };
  pc98::DateTime t;
  t.year = field(0, 4);
  t.month = field(5, 2);
  t.day = field(8, 2);
  t.hour = field(11, 2);
  t.minute = field(14, 2);
  t.second = field(17, 2);
  if (t.year < kFirstDosYear || t.year > kLastDosYear || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

struct Parser {
  explicit Parser(const std::vector<std::string>& a) : args(a) {}

  const std::vector<std::string>& args;
  size_t i = 0;
  Options options;
  std::optional<OptionError> error;

  bool fail(const std::string& name, const std::string& what) {
    error = OptionError{name + ": " + what};
    return false;
  }
  bool bad(const std::string& name, const std::string& value, const std::string& expected) {
    return fail(name, "'" + value + "' is not " + expected);
  }

  // The value after option `name`; an option in its place counts as missing.
  std::optional<std::string> value(const std::string& name) {
    if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
      fail(name, "missing value");
      return std::nullopt;
    }
    return args[++i];
  }

  bool choose(const std::string& name, HostKind kind) {
    if (options.kind != HostKind::Auto && options.kind != kind) {
      return fail(name, "only one of --headless, --window and --terminal may be given");
    }
    options.kind = kind;
    return true;
  }

  bool option(const std::string& name) {
    if (name == "--help") return options.help = true;
    if (name == "--version") return options.version = true;
    if (name == "--window") return choose(name, HostKind::Window);
    if (name == "--terminal") return choose(name, HostKind::Terminal);
    if (name == "--fullscreen") {
      options.player_given.fullscreen = true;
      return options.player.fullscreen = true;
    }
    if (name == "--mute") {
      options.player_given.mute = true;
      return options.player.mute = true;
    }

    using Handler = std::function<bool(const std::string&)>;
    struct Valued {
      const char* name;
      Handler handle;
    };
    const Valued valued[] = {
        {"--headless",
         [&](const std::string& v) {
           options.headless_script = v;
           return choose(name, HostKind::Headless);
         }},
        {"--script", [&](const std::string& v) { return options.script = v, true; }},
        {"--trace", [&](const std::string& v) { return options.trace_file = v, true; }},
        {"--wav", [&](const std::string& v) { return options.wav_file = v, true; }},
        {"--record", [&](const std::string& v) { return options.record_file = v, true; }},
        {"--timer-clock",
         [&](const std::string& v) {
           options.timer_clock_given = true;
           if (v == "1.9968") {
             options.settings.timer_clock = pc98::TimerClock::k1_9968MHz;
           } else if (v == "2.4576") {
             options.settings.timer_clock = pc98::TimerClock::k2_4576MHz;
           } else {
             return bad(name, v, "1.9968 or 2.4576 (MHz)");
           }
           return true;
         }},
        {"--dos-memory",
         [&](const std::string& v) {
           auto kb = parse_integer(v);
           if (!kb || *kb < 0 || *kb > kMaxDosMemoryKb) {
             return bad(name, v, "a number of kilobytes from 0 to 640");
           }
           options.settings.dos_free_kb = static_cast<uint32_t>(*kb);
           options.dos_memory_given = true;
           return true;
         }},
        {"--start-time",
         [&](const std::string& v) {
           auto t = parse_date_time(v);
           if (!t) return bad(name, v, "a date and time \"YYYY-MM-DD HH:MM:SS\" from 1980 to 2099");
           options.settings.start = *t;
           options.start_time_given = true;
           return true;
         }},
        {"--max-time",
         [&](const std::string& v) {
           auto ns = parse_duration(v);
           if (!ns || *ns == 0) return bad(name, v, "a duration such as 90s, 2.5m or 1h");
           options.max_time = *ns;
           return true;
         }},
        {"--scale",
         [&](const std::string& v) {
           auto n = parse_scale(v);
           if (!n) return bad(name, v, "auto or a whole number from 1 to 16");
           options.player.scale = *n;
           options.player_given.scale = true;
           return true;
         }},
        {"--aspect",
         [&](const std::string& v) {
           auto a = parse_aspect(v);
           if (!a) return bad(name, v, "4:3 or 1:1");
           options.player.aspect = *a;
           options.player_given.aspect = true;
           return true;
         }},
        {"--fit",
         [&](const std::string& v) {
           auto f = parse_fit(v);
           if (!f) return bad(name, v, "fill or integer");
           options.player.fit = *f;
           options.player_given.fit = true;
           return true;
         }},
        {"--volume",
         [&](const std::string& v) {
           auto n = parse_volume(v);
           if (!n) return bad(name, v, "a whole number from 0 to 100");
           options.player.volume = *n;
           options.player_given.volume = true;
           return true;
         }},
        {"--speed",
         [&](const std::string& v) {
           auto n = parse_number(v);
           if (!n || *n < kMinSpeed || *n > kMaxSpeed) {
             return bad(name, v, "a speed factor from 0.01 to 1000");
           }
           options.speed = *n;
           return true;
         }},
        {"--key-linger",
         [&](const std::string& v) {
           auto ns = parse_key_linger(v);
           if (!ns) return bad(name, v, "a number of milliseconds from 0 to 60000");
           options.player.key_linger = *ns;
           options.player_given.key_linger = true;
           return true;
         }},
    };
    for (const Valued& v : valued) {
      if (name != v.name) continue;
      auto text = value(name);
      return text && v.handle(*text);
    }
    return fail(name, "unknown option (see --help)");
  }

  bool check_program_args() {
    std::string joined;
    for (const std::string& arg : options.program_args) {
      if (!joined.empty()) joined += ' ';
      joined += arg;
    }
    std::string dos;
    if (!utf8_to_cp932(joined, dos)) {
      return fail("program arguments", "'" + joined + "' has characters DOS cannot take");
    }
    if (dos.size() > kMaxCommandLine) {
      return fail("program arguments", "longer than the 125 characters DOS can take");
    }
    for (char c : dos) {
      if (c == '\r' || c == '\n' || c == '\0') {
        return fail("program arguments", "a line break or NUL cannot be passed to DOS");
      }
    }
    return true;
  }

  bool check_combination() {
    if (!options.script.empty() && options.kind == HostKind::Headless) {
      return fail("--script", "is for --window and --terminal; --headless takes its script itself");
    }
    return true;
  }

  bool run() {
    for (; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (arg == "--") {
        options.program_args.assign(args.begin() + static_cast<long>(i) + 1, args.end());
        options.program_args_given = true;
        break;
      }
      if (!arg.starts_with("--")) {
        options.program_args.assign(args.begin() + static_cast<long>(i), args.end());
        options.program_args_given = true;
        break;
      }
      if (!option(arg)) return false;
    }
    return check_program_args() && check_combination();
  }
};

}  // namespace

std::string Options::command_line() const {
  std::string joined;
  for (const std::string& arg : program_args) {
    if (!joined.empty()) joined += ' ';
    joined += arg;
  }
  std::string dos;
  utf8_to_cp932(joined, dos);
  return dos;
}

std::variant<Options, OptionError> parse_options(const std::vector<std::string>& args) {
  Parser parser(args);
  if (!parser.run()) return *parser.error;
  return parser.options;
}

PlayerSettings player_settings_for_run(const Options& options, const PlayerSettings& stored) {
  PlayerSettings run = stored;
  const Options::PlayerGiven& given = options.player_given;
  const PlayerSettings& o = options.player;
  if (given.scale) {
    run.scale = o.scale;
    // A scale asked for now is the window's size too.
    run.window_width = run.window_height = 0;
  }
  if (given.aspect) run.aspect = o.aspect;
  if (given.fit) run.fit = o.fit;
  if (given.fullscreen) run.fullscreen = o.fullscreen;
  if (given.volume) run.volume = o.volume;
  if (given.mute) run.mute = o.mute;
  if (given.key_linger) run.key_linger = o.key_linger;
  return run;
}

std::string version_text(std::string_view version) {
  return "porutanga " + std::string(version) +
         "\nA native reimplementation of a PC-9801 MS-DOS game, on an emulated PC-9801.\n";
}

std::string help_text() {
  std::string text = R"(Usage: porutanga [HOST OPTIONS] [--] [PROGRAM ARGUMENTS]

How to play: hold SPACE to sink, let go to climb; RETURN starts.

Runs the game on an emulated NEC PC-9801 under MS-DOS. Host options begin
with "--" and come first; the first argument that does not begin with "--",
and everything after a lone "--", is the DOS program's command line, read by
the program as on DOS: "porutanga -S" and "porutanga --headless x.scn -- -S"
both switch the sound off.

Hosts (without one: the window when a display can be opened, otherwise the
terminal when standard input and output are terminals):
  --headless SCRIPT     run the scenario SCRIPT on the virtual clock, with no
                        window, terminal or sound device
  --window              a window (640 x 400 picture, beeper through the sound
                        device)
  --terminal            an 80 x 25 UTF-8 terminal
  --script FILE         window, terminal: play the scenario FILE against the
                        real clock

Machine:
  --timer-clock MHZ     1.9968 (default) or 2.4576: the machine's timer
                        clock, as port 42h reports it
  --dos-memory KB       free memory in the DOS arena, 0..640 (default 560,
                        what a PC-9801 with 640 KB leaves)
  --start-time "YYYY-MM-DD HH:MM:SS"
                        the DOS clock at power-on (default 1994-04-01
                        12:00:00)
  --max-time DURATION   headless: bound on machine time (default 1h)
  --trace FILE          write every service call of the program to FILE

Presentation (the window and the terminal; each also kept in the settings
file, see below, and given here for this run only):
  --scale N|auto        window: the first window's scale, 1..16, or auto
                        (default: the largest that fits the desktop)
  --aspect 4:3|1:1      window: stretch to the 4:3 screen the PC-9801 had
                        (default) or show square dots
  --fit fill|integer    window: a window larger than the picture shows it as
                        large as fits, dots kept sharp (fill, the default), or
                        at whole-number scales only (integer)
  --fullscreen          window: start in full screen
  --volume N            the beeper's volume, 0..100 (default 100)
  --mute                no sound
  --key-linger MS       terminal without key-release events: how long a key
                        counts as held waiting for its first repeat, until
                        the terminal's repeat delay is learnt (default 750)
  --wav FILE            write the beeper's sound over machine time to FILE
  --record FILE         write the keys pressed and released as a scenario
  --speed N             machine seconds per real second (default 1)

  --help                this text
  --version             the version

Exit status: the program's own (0 after the farewell, 1 after it refused to
start); 2 for a bad host option or a bad script (one line on standard error
naming the option, or the script's file and line); 3 for a machine fault (its
message on standard error); 124 when --max-time passes. When the run ends
(the program exits, the script ends it or --max-time passes), the non-empty
rows of the text screen are printed to standard output in UTF-8, as they
would stay on the DOS screen.

Scenario scripts: UTF-8 text, one command a line, "#" begins a comment, blank
lines are skipped.
    WHEN COMMAND [ARGUMENTS]
WHEN is machine time since power-on: 0, 1500ms, 2.5s, 1m (also us, h);
+80ms is relative to the previous line's time; "exit" means when the
program exits. Times never go backwards.
  press KEY...          hold keys down in the key matrix
  release KEY...        let them go
  tap KEY [HOLD]        press, and release HOLD later (default 100ms)
  text FILE             the text screen: 25 lines of UTF-8, trailing spaces
                        removed
  attrs FILE            the text attributes: 25 lines of 80 hex bytes
  cells FILE            the graphics screen: 25 lines of 80 cells of 8 x 16
                        dots, "#" all dots set, "." none, "+" some
  png FILE              a screenshot of the 640 x 400 picture
  end                   switch off; the run ends with status 0
Without "end" the run lasts until the program exits (or --max-time). Dump
files are written whole or not at all, relative to the current directory.

Settings file: $XDG_CONFIG_HOME/porutanga/settings (~/.config/porutanga/
settings without it), "key = value" lines, written when something is changed
in the window (F11, a resize, the volume keys): scale, aspect, fit,
fullscreen, window, volume, mute, key-linger. A line it cannot read is
reported with its number and left out.

Recordings (--record, in the window and the terminal) are scenarios: every
key at the machine time it was taken, then "exit" or "TIME end", after the
settings that decide the run, each at time 0:
  0 set format 1        the recording format (a newer one is refused)
  0 set timer-clock MHZ, 0 set dos-memory KB, 0 set start-time DATE TIME,
  0 set program ARGS    taken as if given on the command line; a command
                        line that gives another value is refused (status 2):
                        the replay could not reproduce the run
Replay one with --headless FILE (as fast as it goes) or --script FILE in the
window or the terminal (at --speed N).

Keys (KEY is a name below, in any case, or a key code 0x00..0x7F):
)";
  const int kPerLine = 4;
  int n = 0;
  char buffer[64];
  for (const KeyName& key : key_names()) {
    std::snprintf(buffer, sizeof buffer, "  %02X %-12s", static_cast<unsigned>(key.code), key.name);
    text += buffer;
    if (++n % kPerLine == 0) {
      text.erase(text.find_last_not_of(' ') + 1);
      text += '\n';
    }
  }
  if (n % kPerLine != 0) {
    text.erase(text.find_last_not_of(' ') + 1);
    text += '\n';
  }
#if defined(PORUTANGA_HAVE_WINDOW)
  // The window's host keys are kFullscreenKey, kScreenshotKey and
  // kPowerOffKey of host/window/keymap.hpp.
  text += R"(
Window keys: the PC keyboard is the PC-9801's by physical key (Page Down is
ROLL UP, Page Up ROLL DOWN, End HELP, Home HOME/CLR, Pause STOP, Print Screen
COPY, Left Alt and 無変換 NFER, Right Ctrl GRPH). XFER is 変換, Right Alt or
the Menu key. Host keys, which press no PC-9801 key: F11 full screen on/off,
F12 screenshot (porutanga-YYYYMMDD-HHMMSS.png in the current directory),
Scroll Lock switch off (as closing the window does).

)";
#endif
  text += R"(Terminal keys: by position as in the window; F12 or Right Alt is XFER, Left
Alt NFER. Ctrl-\ switches off at once. Where the terminal has no key-release
events (tmux, xterm) a key counts as held until no repeat of it has come for
--key-linger milliseconds, then for the terminal's own repeat delay once the
first repeat has shown it, and only a little longer than one repeat apart
while the key repeats.

)";
  text += R"(The game's keys: RETURN starts, SPACE held moves the ship down, RIGHT fires,
ESC hides the game behind a DOS prompt (RETURN comes back, XFER quits), ESC
on the title screen quits.
)";
  return text;
}

}  // namespace host
