#include "host/cli/options.hpp"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

#include "host/common/duration.hpp"
#include "host/common/quote.hpp"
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

constexpr const char* kUnknownOption = "unknown option (see --help)";

struct Parser {
  explicit Parser(const std::vector<std::string>& a) : args(a) {}

  const std::vector<std::string>& args;
  size_t i = 0;
  Options options;
  std::optional<OptionError> error;

  bool fail(const std::string& name, const std::string& what) {
    error = OptionError{quote_name(name) + ": " + what};
    return false;
  }
  bool bad(const std::string& name, const std::string& value, const std::string& expected) {
    return fail(name, quote(value) + " is not " + expected);
  }

  // The value after option `name`; an option in its place counts as missing.
  std::optional<std::string> value(const std::string& name) {
    if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
      fail(name, "missing value");
      return std::nullopt;
    }
    return args[++i];
  }

  // Every option that names a file: an empty name is no file at all (the
  // run would otherwise go on as if the option had not been given).
  bool file_name(const std::string& name, const std::string& value, std::string& into) {
    if (value.empty()) return fail(name, "an empty file name");
    into = value;
    return true;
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
           return file_name(name, v, options.headless_script) && choose(name, HostKind::Headless);
         }},
        {"--script", [&](const std::string& v) { return file_name(name, v, options.script); }},
        {"--trace", [&](const std::string& v) { return file_name(name, v, options.trace_file); }},
        {"--wav", [&](const std::string& v) { return file_name(name, v, options.wav_file); }},
        {"--record", [&](const std::string& v) { return file_name(name, v, options.record_file); }},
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
    return fail(name, kUnknownOption);
  }

  bool check_program_args() {
    std::string joined;
    for (const std::string& arg : options.program_args) {
      if (!joined.empty()) joined += ' ';
      joined += arg;
    }
    std::string dos;
    if (!utf8_to_cp932(joined, dos)) {
      return fail("program arguments", quote(joined) + " has characters DOS cannot take");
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

  // "porutanga -S --record x" hands --record to the program, as the rule
  // says; someone who meant it for us would otherwise lose the recording
  // without a word. A lone "--" says the program's arguments are meant.
  void note_misplaced_option(const std::string& first) {
    for (size_t k = i + 1; k < args.size(); ++k) {
      const std::string& later = args[k];
      if (later == "--") return;
      if (!later.starts_with("--") || !is_host_option(later)) continue;
      options.notes.push_back(later + ": comes after the program's argument " + quote_name(first) +
                              ", so the program gets it, not porutanga (host options go first)");
      return;
    }
  }

  static bool is_host_option(const std::string& name) {
    const std::vector<std::string> probe = {name, "0"};
    Parser parser(probe);
    if (parser.option(name)) return true;
    return !parser.error->message.ends_with(kUnknownOption);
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
        note_misplaced_option(arg);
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

}  // namespace host
