// Fuzz target: the headless runner's scenario script parser.
//
// Any bytes are a script. A script that fails must say so in one line that
// begins with the file name and a line number of the script. A script that
// parses must give commands that the runner can carry out as they are:
//   - in order: by time, the commands at exit last;
//   - key commands at a time, with at least one key, every key a code of the
//     matrix whose name parses back to it; dumps with a file name; "end" at
//     a time, without arguments;
//   - each time written as a duration parses back to itself;
//   - each command's line a line of the script.
// And the commands written out again, one line each at its absolute time,
// parse to the same commands: the parser reads back what it understood.
#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_check.hpp"
#include "host/common/duration.hpp"
#include "host/common/keys.hpp"
#include "host/run/scenario.hpp"

namespace {

using host::Scenario;
using host::ScenarioCommand;
using Op = ScenarioCommand::Op;

const std::string kFileName = "fuzz.scn";

bool is_key_op(Op op) { return op == Op::Press || op == Op::Release; }

void check_error(const host::Error& error, int lines) {
  const std::string& m = error.message;
  FUZZ_CHECK(m.find('\n') == std::string::npos, "a message of more than one line");
  const std::string prefix = kFileName + ":";
  FUZZ_CHECK(m.starts_with(prefix), "a message without the file name: %s", m.c_str());
  size_t at = prefix.size();
  int line = 0;
  while (at < m.size() && m[at] >= '0' && m[at] <= '9' && line <= lines) {
    line = line * 10 + (m[at] - '0');
    ++at;
  }
  FUZZ_CHECK(line >= 1 && line <= lines, "a message naming no line of the script: %s", m.c_str());
  FUZZ_CHECK(m.compare(at, 2, ": ") == 0, "a message without ': ' after the line: %s", m.c_str());
}

void check_command(const ScenarioCommand& c, int lines) {
  FUZZ_CHECK(c.line >= 1 && c.line <= lines, "line %d of a script of %d lines", c.line, lines);
  if (is_key_op(c.op)) {
    FUZZ_CHECK(!c.at_exit, "%s at exit", host::op_name(c.op));
    FUZZ_CHECK(!c.keys.empty(), "%s without keys", host::op_name(c.op));
    for (uint8_t k : c.keys) {
      FUZZ_CHECK(k < host::kKeyCodeLimit, "key code %02Xh", k);
      FUZZ_CHECK(host::parse_key(host::key_name(k)) == k, "key %02Xh named %s", k,
                 host::key_name(k).c_str());
    }
  } else {
    FUZZ_CHECK(c.keys.empty(), "%s with keys", host::op_name(c.op));
  }
  if (host::is_dump(c.op)) {
    FUZZ_CHECK(!c.file.empty(), "%s without a file", host::op_name(c.op));
  } else {
    FUZZ_CHECK(c.file.empty(), "%s with a file", host::op_name(c.op));
  }
  if (c.op == Op::End) FUZZ_CHECK(!c.at_exit, "end at exit");
  FUZZ_CHECK(host::parse_duration(host::format_duration(c.time)) == c.time, "%llu ns written as %s",
             static_cast<unsigned long long>(c.time), host::format_duration(c.time).c_str());
}

// One line per command, at its absolute time, in the order of the list. CR LF
// line ends, as the parser takes off one CR: a file name may end in one.
std::string write_out(const Scenario& s) {
  std::string text;
  for (const ScenarioCommand& c : s.commands) {
    text += c.at_exit ? "exit" : host::format_duration(c.time);
    text += ' ';
    text += host::op_name(c.op);
    for (uint8_t k : c.keys) text += ' ' + host::key_name(k);
    if (!c.file.empty()) text += ' ' + c.file;
    text += "\r\n";
  }
  return text;
}

bool same_commands(const ScenarioCommand& a, const ScenarioCommand& b) {
  return a.time == b.time && a.at_exit == b.at_exit && a.op == b.op && a.keys == b.keys &&
         a.file == b.file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  auto result = host::parse_scenario(text, kFileName);
  if (!result) {
    check_error(result.error(), lines);
    return 0;
  }
  const Scenario& s = *result;
  FUZZ_CHECK(s.file_name == kFileName, "file name %s", s.file_name.c_str());
  size_t i = 0;
  ScenarioCommand p;
  for (const ScenarioCommand& c : s.commands) {
    check_command(c, lines);
    if (i > 0) {
      FUZZ_CHECK(!p.at_exit || c.at_exit, "a command at a time after one at exit");
      FUZZ_CHECK(c.at_exit || p.time <= c.time, "command %zu at %llu ns after one at %llu ns", i,
                 static_cast<unsigned long long>(c.time), static_cast<unsigned long long>(p.time));
    }
    p = c;
    ++i;
  }

  const std::string again = write_out(s);
  auto reread = host::parse_scenario(again, kFileName);
  if (!reread) {
    FUZZ_CHECK(false, "the commands written out do not parse: %s\n%s",
               reread.error().message.c_str(), again.c_str());
  }
  const Scenario& r = *reread;
  FUZZ_CHECK(r.commands.size() == s.commands.size(), "%zu commands read back as %zu",
             s.commands.size(), r.commands.size());
  auto read_back = r.commands.begin();
  i = 0;
  for (const ScenarioCommand& c : s.commands) {
    FUZZ_CHECK(same_commands(c, *read_back), "command %zu reads back differently from\n%s", i,
               again.c_str());
    ++read_back;
    ++i;
  }
  return 0;
}
