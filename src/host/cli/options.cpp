#include "host/cli/options.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "host/common/duration.hpp"
#include "host/common/quote.hpp"
#include "host/common/text_decode.hpp"

namespace host {

namespace {

constexpr int kFirstDosYear = 1980;  // the DOS clock runs from 1980 to 2099
constexpr int kLastDosYear = 2099;

// The whole text has to be the number: for "12x" from_chars stops at the x, so end falls short and
// nothing is returned. Spaces, a leading plus and a value too large for long long are refused too.
// A minus sign is accepted, so callers check the lower bound themselves.
std::optional<long long> parse_integer(std::string_view text) {
  long long value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Within the DOS clock's years the century rule matters only for 2000, which divides by 400 and so
// is a leap year.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month has to be 1 to 12 already, since it indexes the table unchecked.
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
    // A 'd' in the shape stands for one digit; any other character has to match itself.
    // "1994-4-01" has already failed on its length.
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  // The shape check has left nothing but digits in the fields, so parse_integer returns a value
  // and can be dereferenced.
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
  // The month is tested before days_in_month uses it as an index; keep that order. 2024-02-29
  // passes, while 2023-02-29 fails because 29 is more than 28. Hours, minutes and seconds need no
  // lower bound, as digits alone cannot give a negative number.
  if (t.year < kFirstDosYear || t.year > kLastDosYear || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

constexpr std::string_view kUnknownOption = "unknown option (see --help)";

// A value taken from the command line into the options, or the words that
// say why it is not one.
using Apply = Result<> (*)(const std::string& value, Options& options);

Error not_a(const std::string& value, std::string_view expected) {
  std::string message = quote(value) + " is not ";
  message += expected;
  return Error{message};
}

// Every option that names a file: an empty name is no file at all (the
// run would otherwise go on as if the option had not been given).
Result<> file_name(const std::string& value, std::string& into) {
  if (value.empty()) return Error{"an empty file name"};
  into = value;
  return {};
}

Result<> choose_host(HostKind kind, Options& options) {
  if (options.kind != HostKind::Auto && options.kind != kind) {
    return Error{"only one of --headless, --window and --terminal may be given"};
  }
  options.kind = kind;
  return {};
}

Result<> timer_clock(const std::string& value, Options& options) {
  if (value == "1.9968") {
    options.settings.timer_clock = pc98::TimerClock::k1_9968MHz;
  } else if (value == "2.4576") {
    options.settings.timer_clock = pc98::TimerClock::k2_4576MHz;
  } else {
    return not_a(value, "1.9968 or 2.4576 (MHz)");
  }
  return {};
}

Result<> dos_memory(const std::string& value, Options& options) {
  auto kb = parse_integer(value);
  if (!kb || *kb < 0 || *kb > kMaxDosMemoryKb) {
    return not_a(value, "a number of kilobytes from 0 to 640");
  }
  options.settings.dos_free_kb = static_cast<uint32_t>(*kb);
  return {};
}

Result<> start_time(const std::string& value, Options& options) {
  auto t = parse_date_time(value);
  if (!t) return not_a(value, "a date and time \"YYYY-MM-DD HH:MM:SS\" from 1980 to 2099");
  options.settings.start = *t;
  return {};
}

Result<> max_time(const std::string& value, Options& options) {
  auto ns = parse_duration(value);
  if (!ns || *ns == 0) return not_a(value, "a duration such as 90s, 2.5m or 1h");
  options.max_time = *ns;
  return {};
}

// The options that take a value and are no player setting. `decides`: a
// setting that decides the run, which a replay checks against its
// recording (Options::given).
struct RunOption {
  std::string_view name;
  Apply apply;
  bool decides = false;
};

constexpr RunOption kRunOptions[] = {
    {"--headless",
     [](const std::string& v, Options& o) -> Result<> {
       if (auto named = file_name(v, o.headless_script); !named) return named;
       return choose_host(HostKind::Headless, o);
     }},
    {"--script", [](const std::string& v, Options& o) { return file_name(v, o.script); }},
    {"--trace", [](const std::string& v, Options& o) { return file_name(v, o.trace_file); }},
    {"--wav", [](const std::string& v, Options& o) { return file_name(v, o.wav_file); }},
    {"--record", [](const std::string& v, Options& o) { return file_name(v, o.record_file); }},
    {"--timer-clock", timer_clock, true},
    {"--dos-memory", dos_memory, true},
    {"--start-time", start_time, true},
    {"--max-time", max_time},
};

// The options that take no value and are no player setting.
struct Flag {
  std::string_view name;
  Result<> (*apply)(Options& options);
};

constexpr Flag kFlags[] = {
    {"--help", [](Options& o) { return o.help = true, Result<>(); }},
    {"--version", [](Options& o) { return o.version = true, Result<>(); }},
    {"--window", [](Options& o) { return choose_host(HostKind::Window, o); }},
    {"--terminal", [](Options& o) { return choose_host(HostKind::Terminal, o); }},
};

const RunOption* find_run_option(std::string_view name) {
  for (const RunOption& option : kRunOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const Flag* find_flag(std::string_view name) {
  for (const Flag& flag : kFlags) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

// The player setting that `name` ("--volume") gives on the command line.
const PlayerSetting* find_setting_option(std::string_view name) {
  if (!name.starts_with("--")) return nullptr;
  const PlayerSetting* setting = find_player_setting(name.substr(2));
  return setting != nullptr && setting->option ? setting : nullptr;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// The program's arguments as DOS takes them, or why it cannot.
Result<> check_program_args(const std::vector<std::string>& args) {
  std::string dos;
  if (!utf8_to_cp932(joined(args), dos)) {
    return Error{quote(joined(args)) + " has characters DOS cannot take"};
  }
  if (dos.size() > kMaxCommandLine) return Error{"longer than the 125 characters DOS can take"};
  for (char c : dos) {
    if (c == '\r' || c == '\n' || c == '\0') {
      return Error{"a line break or NUL cannot be passed to DOS"};
    }
  }
  return {};
}

Result<> check_combination(const Options& options) {
  if (!options.script.empty() && options.kind == HostKind::Headless) {
    return Error{"--script: is for --window and --terminal; --headless takes its script itself"};
  }
  return {};
}

// The arguments read one after another: host options, then the program's.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  Result<Options> run() {
    for (; at_ < args_.size(); ++at_) {
      const std::string& arg = args_[at_];
      if (arg == "--" || !arg.starts_with("--")) {
        take_program_args(arg == "--" ? at_ + 1 : at_);
        if (arg != "--") note_misplaced_option(arg);
        break;
      }
      if (auto taken = option(arg); !taken) {
        return Error{quote_name(arg) + ": " + taken.error().message};
      }
    }
    if (auto checked = check_program_args(options_.program_args); !checked) {
      return Error{"program arguments: " + checked.error().message};
    }
    if (auto checked = check_combination(options_); !checked) return checked.error();
    return std::move(options_);
  }

 private:
  // One host option, with its value when it takes one.
  Result<> option(const std::string& name) {
    if (const Flag* flag = find_flag(name)) return flag->apply(options_);
    if (const PlayerSetting* setting = find_setting_option(name)) return player_setting(*setting);
    if (const RunOption* run = find_run_option(name)) {
      auto text = value();
      if (!text) return text.error();
      if (auto applied = run->apply(*text, options_); !applied) return applied;
      if (run->decides) options_.given.push_back({std::string(name.substr(2)), *text});
      return {};
    }
    return Error{std::string(kUnknownOption)};
  }

  // A player setting: a switch alone means "yes", the others take a value.
  Result<> player_setting(const PlayerSetting& setting) {
    std::string text = "yes";
    if (!setting.value_name.empty()) {
      auto given = value();
      if (!given) return given.error();
      text = *given;
    }
    if (!setting.read(text, options_.player)) return Error{not_expected(setting, text)};
    options_.given.push_back({std::string(setting.key), text});
    if (!setting.also_key.empty()) {
      SettingChoice also{std::string(setting.also_key), std::string(setting.also_value)};
      options_.player = with_choices(options_.player, {also});
      options_.given.push_back(std::move(also));
    }
    return {};
  }

  // The value after the option; an option in its place counts as missing.
  Result<std::string> value() {
    if (at_ + 1 >= args_.size() || args_[at_ + 1].starts_with("--")) {
      return Error{"missing value"};
    }
    return args_[++at_];
  }

  void take_program_args(size_t from) {
    options_.program_args.assign(args_.begin() + static_cast<long>(from), args_.end());
    options_.given.push_back({"program", joined(options_.program_args)});
  }

  // "porutanga -S --record x" hands --record to the program, as the rule
  // says; someone who meant it for us would otherwise lose the recording
  // without a word. A lone "--" says the program's arguments are meant.
  void note_misplaced_option(const std::string& first) {
    for (size_t k = at_ + 1; k < args_.size(); ++k) {
      const std::string& later = args_[k];
      if (later == "--") return;
      if (!is_host_option(later)) continue;
      options_.notes.push_back(later + ": comes after the program's argument " + quote_name(first) +
                               ", so the program gets it, not porutanga (host options go first)");
      return;
    }
  }

  const std::vector<std::string>& args_;
  size_t at_ = 0;
  Options options_;
};

}  // namespace

bool is_host_option(std::string_view name) {
  return find_flag(name) != nullptr || find_run_option(name) != nullptr ||
         find_setting_option(name) != nullptr;
}

bool Options::gave(std::string_view key) const {
  for (const SettingChoice& choice : given) {
    if (choice.key == key) return true;
  }
  return false;
}

std::string Options::program_text() const { return joined(program_args); }

std::string Options::command_line() const {
  std::string dos;
  utf8_to_cp932(program_text(), dos);
  return dos;
}

Result<Options> parse_options(const std::vector<std::string>& args) { return Parser(args).run(); }

PlayerSettings player_settings_for_run(const Options& options, const PlayerSettings& stored) {
  return with_choices(stored, options.given);
}

}  // namespace host
