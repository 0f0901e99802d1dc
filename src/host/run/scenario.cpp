#include "host/run/scenario.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <queue>
#include <utility>

#include "host/common/duration.hpp"
#include "host/common/keys.hpp"
#include "host/common/quote.hpp"

namespace host {

namespace {

using Op = ScenarioCommand::Op;

// Words of a line up to a "#" that begins a word.
std::vector<std::string_view> split_words(std::string_view line) {
  // The words are views into `line`, not copies; parse_setting() relies on this to find where a
  // value lies in its line. A "#" inside a word stays part of it: "0 text a#b # note" gives "0",
  // "text" and "a#b".
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

struct Parser {
  explicit Parser(std::string name) : file_name(std::move(name)) {}

  std::string file_name;  // as messages show it
  int line = 0;
  uint64_t previous = 0;
  bool previous_at_exit = false;
  // In the order they are carried out, as they are parsed: every timed
  // line comes at or after the one before it, and only a tap's release
  // waits until the script reaches its time. At equal times the release,
  // from an earlier line, goes first.
  CommandList entries;
  CommandList at_exit;
  // The releases waiting, each of one key. Those that come in the order
  // they are due (taps held alike: nearly always) wait packed in
  // `releases`, read from `released` on; the others in `out_of_order`.
  CommandList releases;
  CommandList::Place released;
  struct Release {
    uint64_t time;
    int line;
    uint8_t key;
  };
  struct Later {
    bool operator()(const Release& a, const Release& b) const {
      return a.time != b.time ? a.time > b.time : a.line > b.line;
    }
  };
  std::priority_queue<Release, std::vector<Release>, Later> out_of_order;
  std::optional<Error> error;

  bool fail(const std::string& what) {
    error = Error{file_name + ":" + std::to_string(line) + ": " + what};
    return false;
  }

  void release_until(uint64_t time) {
    for (;;) {
      std::optional<ScenarioCommand> in_order;
      CommandList::Place after = released;
      if (released.index < releases.size()) in_order = releases.read(after);
      if (!out_of_order.empty()) {
        const Release& first = out_of_order.top();
        if (!in_order || first.time < in_order->time ||
            (first.time == in_order->time && first.line < in_order->line)) {
          if (first.time > time) return;
          ScenarioCommand release;
          release.op = Op::Release;
          release.time = first.time;
          release.line = first.line;
          release.keys = {first.key};
          entries.push_back(release);
          out_of_order.pop();
          continue;
        }
      }
      if (!in_order || in_order->time > time) return;
      entries.push_back(*in_order);
      released = after;
      if (released.index == releases.size()) {
        releases = CommandList();
        released = {};
      } else {
        releases.forget_before(released);
      }
    }
  }

  void add(const ScenarioCommand& command) {
    if (command.at_exit) {
      at_exit.push_back(command);
      return;
    }
    release_until(command.time);
    entries.push_back(command);
  }
  void add_release(const ScenarioCommand& release) {
    if (released.index == releases.size() || release.time >= releases.back().time) {
      releases.push_back(release);
    } else {
      out_of_order.push(Release{release.time, release.line, *release.keys.begin()});
    }
  }

  bool parse_when(std::string_view word, ScenarioCommand& command) {
    if (word == "exit") {
      command.at_exit = true;
      previous_at_exit = true;
      return true;
    }
    bool relative = word.starts_with('+');
    auto ns = parse_duration(relative ? word.substr(1) : word);
    if (!ns) {
      return fail(quote(word) + " is not a time (0, 1500ms, 2.5s, 1m, +80ms or exit)");
    }
    if (previous_at_exit) return fail("a time after \"exit\": times never go backwards");
    uint64_t time = *ns;
    if (relative) {
      if (time > UINT64_MAX - previous) return fail("time out of range");
      time += previous;
    }
    if (time < previous) {
      return fail(std::string(word) + " is before the previous line's " +
                  format_duration(previous) + ": times never go backwards");
    }
    previous = time;
    command.time = time;
    return true;
  }

  // The keys of `args` into `command`, and into `more` (copies of it) when
  // they are more than one command holds.
  bool parse_keys(const std::vector<std::string_view>& args, ScenarioCommand& command,
                  std::vector<ScenarioCommand>* more = nullptr) {
    if (args.empty()) return fail(std::string(op_name(command.op)) + " needs at least one key");
    ScenarioCommand* into = &command;
    for (std::string_view arg : args) {
      auto code = parse_key(arg);
      if (!code) return fail("unknown key " + quote(arg) + " (key names in --help)");
      if (into->keys.full() && more != nullptr) {
        ScenarioCommand next = command;
        next.keys = KeyList();
        more->push_back(next);
        into = &more->back();
      }
      into->keys.push_back(*code);
    }
    return true;
  }

  bool parse_line(std::string_view text) {
    auto words = split_words(text);
    if (words.empty()) return true;
    // A bare "exit" ends a recording: the run ends when the program exits.
    if (words.size() == 1 && words[0] == "exit") {
      previous_at_exit = true;
      says_how_it_ends = true;
      return true;
    }
    if (words.size() < 2) return fail("a command must follow the time");
    ScenarioCommand command;
    command.line = line;
    if (!parse_when(words[0], command)) return false;
    std::string_view name = words[1];
    std::vector<std::string_view> args(words.begin() + 2, words.end());

    auto only_at_a_time = [&]() {
      if (command.at_exit) {
        return fail(std::string(name) + " cannot run at exit: the machine has stopped");
      }
      return true;
    };

    if (name == "press" || name == "release") {
      command.op = name == "press" ? Op::Press : Op::Release;
      std::vector<ScenarioCommand> more;
      if (!only_at_a_time() || !parse_keys(args, command, &more)) return false;
      add(command);
      for (const ScenarioCommand& next : more) add(next);
      return true;
    }
    if (name == "tap") {
      command.op = Op::Press;
      if (!only_at_a_time()) return false;
      if (args.empty() || args.size() > 2) return fail("tap takes a key and an optional hold time");
      if (!parse_keys({args[0]}, command)) return false;
      uint64_t hold = kDefaultTapHold;
      if (args.size() == 2) {
        auto ns = parse_duration(args[1]);
        if (!ns || *ns == 0) {
          return fail(quote(args[1]) + " is not a hold time longer than 0");
        }
        hold = *ns;
      }
      if (hold > UINT64_MAX - command.time) return fail("hold time out of range");
      ScenarioCommand release = command;
      release.op = Op::Release;
      release.time = command.time + hold;
      add(command);
      add_release(release);
      return true;
    }
    struct Dump {
      const char* name;
      Op op;
    };
    static constexpr Dump kDumps[] = {
        {"text", Op::Text}, {"attrs", Op::Attrs}, {"cells", Op::Cells}, {"png", Op::Png}};
    for (const Dump& dump : kDumps) {
      if (name != dump.name) continue;
      if (args.size() != 1) return fail(std::string(name) + " takes one file name");
      // A name cut at a NUL, or holding a line break, is not the file asked for.
      for (char c : args[0]) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(byte));
          return fail(std::string(name) + ": the file name " + quote(args[0]) +
                      " holds the control byte " + hex + "h");
        }
      }
      command.op = dump.op;
      command.file = std::string(args[0]);
      add(command);
      return true;
    }
    if (name == "set") return parse_setting(command, args, text);
    if (name == "end") {
      command.op = Op::End;
      if (!only_at_a_time()) return false;
      if (!args.empty()) return fail("end takes no arguments");
      says_how_it_ends = true;
      add(command);
      return true;
    }
    return fail("unknown command " + quote(name) +
                " (press, release, tap, text, attrs, cells, png, end)");
  }

  bool parse_setting(const ScenarioCommand& command, const std::vector<std::string_view>& args,
                     std::string_view text) {
    if (command.at_exit || command.time != 0) return fail("set belongs at time 0");
    if (args.empty()) return fail("set needs a name and a value");
    static constexpr const char* kNames[] = {"format",     "made-by",    "timing", "timer-clock",
                                             "dos-memory", "start-time", "program"};
    std::string name(args[0]);
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
      return fail("unknown setting " + quote(name) +
                  " (format, made-by, timing, timer-clock, dos-memory, start-time, program)");
    }
    for (const ScenarioSetting& s : settings) {
      if (s.name == name) return fail(name + " is set twice");
    }
    // The value is the rest of the line as written, spaces included.
    std::string value;
    if (args.size() > 1) {
      size_t from = static_cast<size_t>(args[1].data() - text.data());
      size_t to = static_cast<size_t>(args.back().data() + args.back().size() - text.data());
      value = std::string(text.substr(from, to - from));
    }
    const bool whole = !value.empty() && value.size() <= 6 &&
                       value.find_first_not_of("0123456789") == std::string::npos;
    if (name == "format") {
      if (!whole) return fail("format takes a whole number");
      int format = std::stoi(value);
      if (format > kRecordingFormat) {
        return fail("recorded in format " + value + " by a newer version; this one reads format " +
                    std::to_string(kRecordingFormat));
      }
      if (format < 1) return fail("format " + value + " does not exist");
    } else if (name == "timing") {
      if (!whole) return fail("timing takes a whole number");
    } else if (value.empty() && name != "program") {
      return fail(name + " needs a value");
    }
    settings.push_back(ScenarioSetting{name, value, line});
    return true;
  }

  std::vector<ScenarioSetting> settings;
  // Answers from the settings read so far, so during run() a script counts as a recording only
  // after its "format" line has been accepted.
  bool is_recording() const {
    return std::any_of(settings.begin(), settings.end(),
                       [](const ScenarioSetting& s) { return s.name == "format"; });
  }
  bool says_how_it_ends = false;  // an "end", or a recording's bare "exit"

  // One line of the script, without its line break; `last` when no line
  // break ended it (the end of the file). False on an error.
  bool feed(std::string_view current, bool last) {
    if (done) return true;
    if (++line == 1 && current.starts_with("\xEF\xBB\xBF")) current.remove_prefix(3);
    if (current.ends_with('\r')) current.remove_suffix(1);
    if (parse_line(current)) return true;
    // A recording's last line cut in the middle (by an older recorder,
    // or a copy cut short) is not part of it; the rest replays.
    if (!last || !is_recording()) return false;
    error.reset();
    done = true;
    return true;
  }
  bool done = false;

  // Every line of `text`, as a file holds them.
  bool run(std::string_view text) {
    size_t start = 0;
    for (;;) {
      size_t end = text.find('\n', start);
      if (!feed(text.substr(start, end - start), end == std::string_view::npos)) return false;
      if (end == std::string_view::npos) return true;
      start = end + 1;
    }
  }

  Scenario finish() {
    release_until(UINT64_MAX);
    Scenario scenario;
    scenario.file_name = file_name;
    if (is_recording() && !says_how_it_ends) {
      // Cut short (a full disk, a killed recorder): what was recorded is all
      // there is, and the run after it would be made up.
      uint64_t last = entries.empty() ? 0 : entries.back().time;
      ScenarioCommand end;
      end.op = Op::End;
      // A last event within a second of the clock's end stops at the end,
      // not at a time that wrapped round to before it.
      end.time = last > UINT64_MAX - kCutRecordingGrace ? UINT64_MAX : last + kCutRecordingGrace;
      end.line = line;
      entries.push_back(end);
      scenario.cut_short = file_name + ": the recording has no \"end\" or \"exit\" line (it was " +
                           "cut short): the replay stops at " + format_duration(end.time) +
                           ", one second after its last event";
    }
    for (const ScenarioCommand& command : at_exit) entries.push_back(command);
    scenario.commands = std::move(entries);
    scenario.settings = std::move(settings);
    return scenario;
  }
};

}  // namespace

bool is_dump(ScenarioCommand::Op op) {
  return op == Op::Text || op == Op::Attrs || op == Op::Cells || op == Op::Png;
}

void drop_dumps(Scenario& scenario) {
  CommandList kept;
  for (const ScenarioCommand& command : scenario.commands) {
    if (!is_dump(command.op)) kept.push_back(command);
  }
  scenario.commands = std::move(kept);
}

const char* op_name(ScenarioCommand::Op op) {
  switch (op) {
    case Op::Press:
      return "press";
    case Op::Release:
      return "release";
    case Op::Text:
      return "text";
    case Op::Attrs:
      return "attrs";
    case Op::Cells:
      return "cells";
    case Op::Png:
      return "png";
    case Op::End:
      return "end";
  }
  return "?";
}

Result<Scenario> parse_scenario(std::string_view text, const std::string& file_name) {
  Parser parser(quote_name(file_name));
  if (!parser.run(text)) return *parser.error;
  return parser.finish();
}

// Read with the system's calls (the C++ streams would set up their locale,
// most of the instructions of a short run's start), and parsed line by line
// as it comes: the text itself is never held whole.
Result<Scenario> load_scenario(const std::string& path, const std::string& name) {
  const std::string shown = quote_name(name.empty() ? path : name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{shown + ": cannot read the script: " + std::strerror(errno)};
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Error{shown + ": cannot read the script: it is a directory"};
  }
  Parser parser(shown);
  std::string partial;  // the line read so far
  std::string chunk(64 * 1024, '\0');
  uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return Error{shown + ": cannot read the script"};
    }
    total += static_cast<uint64_t>(got);
    if (total > kMaxScriptBytes) {
      ::close(fd);
      return Error{shown + ": cannot read the script: it is larger than " +
                   std::to_string(kMaxScriptBytes / (1024 * 1024)) +
                   " MB, the most a script may be"};
    }
    std::string_view bytes(chunk.data(), static_cast<size_t>(got));
    for (;;) {
      size_t end = bytes.find('\n');
      if (end == std::string_view::npos) break;
      bool fed;
      if (partial.empty()) {
        fed = parser.feed(bytes.substr(0, end), false);
      } else {
        partial.append(bytes.substr(0, end));
        fed = parser.feed(partial, false);
        partial.clear();
      }
      if (!fed) {
        ::close(fd);
        return *parser.error;
      }
      bytes.remove_prefix(end + 1);
    }
    partial.append(bytes);
  }
  ::close(fd);
  if (!parser.feed(partial, true)) return *parser.error;
  return parser.finish();
}

}  // namespace host
