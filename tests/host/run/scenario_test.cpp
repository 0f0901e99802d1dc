/*
 * Checks how a script's text becomes a list of commands ordered by time. Durations are tested
 * first, since each timed line starts with one; then come whole scripts, the errors for bad lines,
 * recordings that break off, and loading from disk. Times are unsigned 64-bit nanosecond counts
 * throughout. The larger tables are parameterized gtest suites, in which one test body runs once
 * for each listed case.
 */
#include "host/run/scenario.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "fixtures/scratch_path.hpp"
#include "host/common/duration.hpp"
#include "host/common/keys.hpp"

namespace host {
namespace {

// Nanoseconds in a millisecond, so expected times can be written in milliseconds: 1500 * kMs is
// 1.5 s.
constexpr uint64_t kMs = 1000 * 1000;
using Op = ScenarioCommand::Op;

struct DurationCase {
  const char* text;
  // Empty where the text must be refused.
  std::optional<uint64_t> ns;
};

class Durations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Durations, Parse) { EXPECT_EQ(parse_duration(GetParam().text), GetParam().ns); }

// A unit is required except for a plain 0, and a decimal point needs digits on both sides.
// Fractions are accepted as long as the result is a whole number of nanoseconds: 0.001ms is 1000,
// but 0.5ns is refused. The last case overflows: 99999999999 hours is about 3.6e23 ns, while 64
// bits end near 1.8e19. The prefix makes these tests Cases/Durations, separate from the plain
// Durations tests below.
INSTANTIATE_TEST_SUITE_P(
    Cases, Durations,
    ::testing::Values(DurationCase{"0", 0}, DurationCase{"1500ms", 1500 * kMs},
                      DurationCase{"2.5s", 2500 * kMs}, DurationCase{"1m", 60000 * kMs},
                      DurationCase{"1h", 3600000 * kMs}, DurationCase{"0.25m", 15000 * kMs},
                      DurationCase{"80ms", 80 * kMs}, DurationCase{"12us", 12000},
                      DurationCase{"0.001ms", 1000}, DurationCase{"7ns", 7}, DurationCase{"0s", 0},
                      DurationCase{"10", std::nullopt}, DurationCase{"", std::nullopt},
                      DurationCase{"s", std::nullopt}, DurationCase{"-1s", std::nullopt},
                      DurationCase{"1.s", std::nullopt}, DurationCase{".5s", std::nullopt},
                      DurationCase{"1.5.1s", std::nullopt}, DurationCase{"1d", std::nullopt},
                      DurationCase{"1 s", std::nullopt},
                      // finer than a nanosecond
                      DurationCase{"0.5ns", std::nullopt},
                      DurationCase{"99999999999h", std::nullopt}));

TEST(Durations, Format) {
  // Zero is written without a unit, the one bare number that parse_duration accepts in the table
  // above.
  EXPECT_EQ(format_duration(0), "0");
  EXPECT_EQ(format_duration(3 * 1000 * kMs), "3s");
  EXPECT_EQ(format_duration(80 * kMs), "80ms");
  EXPECT_EQ(format_duration(12000), "12us");
  EXPECT_EQ(format_duration(5), "5ns");
}

// Past a second a time is said in seconds, however fine, and reads back the same.
TEST(Durations, FormatPastASecondInSeconds) {
  struct Case {
    uint64_t ns;
    const char* text;
  };
  // Minutes are not used: a minute, a second and a nanosecond becomes 61.000000001s, with all nine
  // decimals. Trailing zeros are dropped, so 1036311000 ns ends after six.
  const Case cases[] = {{6900 * kMs, "6.9s"},
                        {1036311000, "1.036311s"},
                        {5801858750, "5.80185875s"},
                        {61 * 1000 * kMs + 1, "61.000000001s"}};
  for (const Case& c : cases) {
    EXPECT_EQ(format_duration(c.ns), c.text);
    EXPECT_EQ(parse_duration(c.text), c.ns) << c.text;
  }
}

// Returns an empty Scenario after noting the failure, so the tests assert the number of commands
// before they index into them.
Scenario parse_ok(const std::string& text) {
  auto result = parse_scenario(text, "t.scn");
  if (!result) {
    ADD_FAILURE() << result.error().message;
    return {};
  }
  return *result;
}

TEST(Scenario, TimesCommentsAndBlankLines) {
  Scenario s = parse_ok(
      "# a title screen\n"
      "\n"
      "0 press RETURN   # start\n"
      "1500ms release return\n"
      "+80ms text a.txt\n"
      "2.5s attrs b.txt\n"
      "  1m cells c.txt\r\n"
      "+0 end\n"
      "exit text d.txt\n");
  ASSERT_EQ(s.commands.size(), 7u);
  EXPECT_EQ(s.commands[0].op, Op::Press);
  EXPECT_EQ(s.commands[0].time, 0u);
  EXPECT_EQ(s.commands[0].keys, std::vector<uint8_t>{0x1C});
  EXPECT_EQ(s.commands[0].line, 3);
  EXPECT_EQ(s.commands[1].op, Op::Release);
  EXPECT_EQ(s.commands[1].time, 1500 * kMs);
  EXPECT_EQ(s.commands[2].op, Op::Text);
  // Relative to the line before: 1500 ms + 80 ms. In the same way "+0 end" falls at the full
  // minute of the line above it.
  EXPECT_EQ(s.commands[2].time, 1580 * kMs);
  EXPECT_EQ(s.commands[2].file, "a.txt");
  EXPECT_EQ(s.commands[3].op, Op::Attrs);
  EXPECT_EQ(s.commands[3].time, 2500 * kMs);
  EXPECT_EQ(s.commands[4].op, Op::Cells);
  EXPECT_EQ(s.commands[4].file, "c.txt");  // the CR is not part of the name
  EXPECT_EQ(s.commands[4].time, 60000 * kMs);
  EXPECT_EQ(s.commands[5].op, Op::End);
  EXPECT_EQ(s.commands[5].time, 60000 * kMs);
  EXPECT_EQ(s.commands[5].line, 8);
  EXPECT_TRUE(s.commands[6].at_exit);
  EXPECT_EQ(s.commands[6].file, "d.txt");
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(s.commands[static_cast<size_t>(i)].at_exit);
}

TEST(Scenario, ExitCommandsComeLast) {
  // Commands at exit have no time to be sorted by, so they keep the order of the script, behind
  // the timed ones.
  Scenario s = parse_ok("0 press SPACE\nexit text a\nexit cells b\n");
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_FALSE(s.commands[0].at_exit);
  EXPECT_TRUE(s.commands[1].at_exit);
  EXPECT_EQ(s.commands[1].file, "a");
  EXPECT_TRUE(s.commands[2].at_exit);
  EXPECT_EQ(s.commands[2].file, "b");
}

TEST(Scenario, PressTakesSeveralKeysByNameOrCode) {
  Scenario s = parse_ok("0 press space 0x3C Esc F10 0x7f\n");
  ASSERT_EQ(s.commands.size(), 1u);
  // Names are matched in any case, and codes are hexadecimal. ESC is code 0x00, so a zero in the
  // list is a real key and cannot stand for "none". 0x7F is accepted, while the error cases below
  // refuse 0x80.
  EXPECT_EQ(s.commands[0].keys, (std::vector<uint8_t>{0x34, 0x3C, 0x00, 0x6B, 0x7F}));
}

// More keys than one command holds: carried out as several commands at the
// line's time, in the line's order, every key once.
TEST(Scenario, ALineOfManyKeysIsSeveralCommandsAtItsTime) {
  Scenario s = parse_ok("1s tap ESC 2s\n1s release A B C D E F G H I J K L M N O P Q\n2s end\n");
  std::vector<uint8_t> released;
  for (const ScenarioCommand& c : s.commands) {
    if (c.op != Op::Release || c.line != 2) continue;
    EXPECT_EQ(c.time, 1000 * kMs);
    EXPECT_FALSE(c.keys.empty());
    released.insert(released.end(), c.keys.begin(), c.keys.end());
  }
  std::vector<uint8_t> named;
  for (char k = 'A'; k <= 'Q'; ++k) named.push_back(*parse_key(std::string(1, k)));
  // Comparing the joined lists checks order, omissions and repeats at once, without fixing how
  // many keys one command may hold.
  EXPECT_EQ(released, named);
  // The tap's release, at 3s, still after every one of them.
  ASSERT_GE(s.commands.size(), 3u);
  // ESC goes down at 1 s and is held for 2 s, so its release is due at 3 s. It stays in the list
  // although the script's end comes at 2 s.
  EXPECT_EQ(s.commands[s.commands.size() - 2].op, Op::End);
  EXPECT_EQ(s.commands.back().keys, std::vector<uint8_t>{0x00});
}

TEST(Scenario, TapReleasesLaterInTheRightPlace) {
  // A tap without a hold time lasts 100 ms, so ESC is released at 1100 ms. That ties with "text
  // b", and the earlier line goes first.
  Scenario s = parse_ok(
      "1s tap ESC\n"
      "1050ms text a\n"
      "1100ms text b\n"  // after the release, which comes from an earlier line
      "2s tap RIGHT 300ms\n");
  ASSERT_EQ(s.commands.size(), 6u);
  EXPECT_EQ(s.commands[0].op, Op::Press);
  EXPECT_EQ(s.commands[0].time, 1000 * kMs);
  EXPECT_EQ(s.commands[1].op, Op::Text);
  EXPECT_EQ(s.commands[1].file, "a");
  EXPECT_EQ(s.commands[2].op, Op::Release);
  EXPECT_EQ(s.commands[2].time, 1100 * kMs);
  EXPECT_EQ(s.commands[2].keys, std::vector<uint8_t>{0x00});
  // A release made from a tap carries the tap's line number, which also settles its place among
  // commands at the same time.
  EXPECT_EQ(s.commands[2].line, 1);
  EXPECT_EQ(s.commands[3].file, "b");
  EXPECT_EQ(s.commands[4].op, Op::Press);
  EXPECT_EQ(s.commands[5].op, Op::Release);
  EXPECT_EQ(s.commands[5].time, 2300 * kMs);
  EXPECT_EQ(s.commands[5].keys, std::vector<uint8_t>{0x3C});
}

// Taps held for different times: their releases are due in another order
// than their lines, each at its time, and at one time in the order of
// their lines.
TEST(Scenario, TapsHeldUnalikeReleaseByTimeThenLine) {
  Scenario s = parse_ok(
      "1s tap A 3s\n"
      "1s tap B 1s\n"
      "1s tap C 2s\n"
      "1s tap D 1s\n"
      "1s tap E 4s\n"
      "1s tap F 3s\n"
      "+2s tap G 500ms\n"
      "4s text x\n"
      "9s end\n");
  // Times are in milliseconds and scaled when compared; key is null for commands that take none.
  struct Want {
    Op op;
    const char* key;
    uint64_t time;
    int line;
  };
  const Want want[] = {
      {Op::Press, "A", 1000, 1},   {Op::Press, "B", 1000, 2},    {Op::Press, "C", 1000, 3},
      {Op::Press, "D", 1000, 4},   {Op::Press, "E", 1000, 5},    {Op::Press, "F", 1000, 6},
      {Op::Release, "B", 2000, 2}, {Op::Release, "D", 2000, 4},  {Op::Release, "C", 3000, 3},
      {Op::Press, "G", 3000, 7},   {Op::Release, "G", 3500, 7},  {Op::Release, "A", 4000, 1},
      {Op::Release, "F", 4000, 6}, {Op::Text, nullptr, 4000, 8}, {Op::Release, "E", 5000, 5},
      {Op::End, nullptr, 9000, 9},
  };
  ASSERT_EQ(s.commands.size(), std::size(want));
  size_t i = 0;
  for (const ScenarioCommand& c : s.commands) {
    // The index moves on here, so the numbers in the failure messages count from 1.
    const Want& w = want[i++];
    EXPECT_EQ(c.op, w.op) << i;
    EXPECT_EQ(c.time, w.time * kMs) << i;
    EXPECT_EQ(c.line, w.line) << i;
    if (w.key != nullptr) {
      EXPECT_EQ(c.keys, std::vector<uint8_t>{*parse_key(w.key)}) << i;
    }
  }
}

TEST(Scenario, RelativeTimesFollowThePreviousLineNotATapsRelease) {
  Scenario s = parse_ok("1s tap SPACE 5s\n+1s text a\n");
  // The release is due at 6 s. Counting from it would put the text at 7 s; counting from the tap's
  // own line puts it at 2 s, ahead of the release.
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.commands[1].op, Op::Text);
  EXPECT_EQ(s.commands[1].time, 2000 * kMs);
}

TEST(Scenario, EmptyScriptIsFine) {
  EXPECT_TRUE(parse_ok("").commands.empty());
  // The three leading bytes are a UTF-8 byte order mark. Unless they are skipped, the line would
  // not begin with "#" and would be read as a command.
  EXPECT_TRUE(parse_ok("\xEF\xBB\xBF# only a comment\n\n").commands.empty());
}

struct ErrorCase {
  // A view rather than a C string, because one case holds a NUL byte in the middle and must state
  // its length.
  std::string_view text;
  const char* where;  // "t.scn:LINE:"
  const char* about;  // part of the message
};

class ScenarioErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScenarioErrors, NameFileAndLine) {
  auto result = parse_scenario(GetParam().text, "t.scn");
  ASSERT_FALSE(result.ok()) << GetParam().text;
  const std::string& message = result.error().message;
  EXPECT_EQ(message.rfind(GetParam().where, 0), 0u) << message;
  EXPECT_NE(message.find(GetParam().about), std::string::npos) << message;
  // The message has to stay on one line. A control byte from the script is reported as hex digits,
  // such as 1Bh.
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioErrors,
    ::testing::Values(
        ErrorCase{"2s text a\n1s text b\n", "t.scn:2:", "backwards"},
        ErrorCase{"exit text a\n1s text b\n", "t.scn:2:", "backwards"},
        ErrorCase{"exit text a\n+1s text b\n", "t.scn:2:", "backwards"},
        ErrorCase{"0 text a\n\n# c\nsoon text b\n", "t.scn:4:", "soon"},
        ErrorCase{"10 text a\n", "t.scn:1:", "'10'"}, ErrorCase{"0 jump\n", "t.scn:1:", "jump"},
        ErrorCase{"0\n", "t.scn:1:", "command"}, ErrorCase{"0 press\n", "t.scn:1:", "key"},
        ErrorCase{"0 press SPACE KANJI\n", "t.scn:1:", "KANJI"},
        ErrorCase{"0 press 0x80\n", "t.scn:1:", "0x80"}, ErrorCase{"0 tap\n", "t.scn:1:", "tap"},
        ErrorCase{"0 tap SPACE 0\n", "t.scn:1:", "hold"},
        ErrorCase{"0 tap SPACE 1x\n", "t.scn:1:", "1x"},
        ErrorCase{"0 tap SPACE 1s 2s\n", "t.scn:1:", "tap"},
        ErrorCase{"0 text\n", "t.scn:1:", "file name"},
        ErrorCase{"0 cells a b\n", "t.scn:1:", "file name"},
        ErrorCase{"0 end now\n", "t.scn:1:", "end"},
        ErrorCase{"exit press ESC\n", "t.scn:1:", "exit"},
        ErrorCase{"exit end\n", "t.scn:1:", "exit"},
        // A name cut at a NUL would write another file than the one asked for.
        ErrorCase{std::string_view("0 text a\n1s text b\0c.txt\n", 22),
                  "t.scn:2:", "control byte 00h"},
        ErrorCase{"0 cells \x01.txt\n", "t.scn:1:", "control byte 01h"},
        ErrorCase{"# x\n0 attrs a\x7F\n", "t.scn:2:", "control byte 7Fh"},
        ErrorCase{"0 png a\x1B[2J.png\n", "t.scn:1:", "control byte 1Bh"},
        // Only a recording's unfinished last line is taken as cut short.
        ErrorCase{"1s press SPACE\n2s rel", "t.scn:2:", "rel"},
        ErrorCase{"0 set format 1\n2s rel\n3s press SPACE", "t.scn:2:", "rel"},
        ErrorCase{"0 set format 1\n2s rel\n", "t.scn:2:", "rel"}));

struct CutCase {
  const char* text;
  // Empty where nothing was cut: a recording that says how it ended, or a script that is no
  // recording.
  std::optional<uint64_t> stop;  // where a cut recording's replay ends
};

class CutRecordings : public ::testing::TestWithParam<CutCase> {};

// A recording says how its run ended; one that does not was cut short, and
// its replay stops a second after the last thing recorded rather than
// making up the rest of the run.
TEST_P(CutRecordings, StopOneSecondAfterTheLastEvent) {
  Scenario s = parse_ok(GetParam().text);
  if (!GetParam().stop) {
    EXPECT_EQ(s.cut_short, "");
    // No end but the script's own.
    auto ends = std::count_if(s.commands.begin(), s.commands.end(),
                              [](const ScenarioCommand& c) { return c.op == Op::End; });
    // The expected count comes from the case's own text: one End if the script has an end line,
    // otherwise none, so an End added by the parser would show up here.
    EXPECT_EQ(ends, std::string(GetParam().text).find(" end") == std::string::npos ? 0 : 1);
    return;
  }
  // The notice gives the stopping time as format_duration writes it, for instance 3.25s.
  EXPECT_NE(s.cut_short.find(format_duration(*GetParam().stop)), std::string::npos) << s.cut_short;
  EXPECT_EQ(s.cut_short.find('\n'), std::string::npos);
  auto end = std::find_if(s.commands.begin(), s.commands.end(),
                          [](const ScenarioCommand& c) { return c.op == Op::End; });
  // Must be fatal, since end is dereferenced and advanced below.
  ASSERT_NE(end, s.commands.end());
  EXPECT_EQ(end->time, *GetParam().stop);
  EXPECT_FALSE(end->at_exit);
  // Before the commands at exit, after every timed one.
  for (auto c = s.commands.begin(); c != end; ++c) EXPECT_FALSE(c->at_exit);
  for (auto c = std::next(end); c != s.commands.end(); ++c) EXPECT_TRUE(c->at_exit);
}

// The stop is one second after the last event, and a tap's release is an event: pressed at 1 s and
// held for 2 s, it gives 4 s. With no events at all the count starts from 0. Near the clock's end
// the sum is capped: 18446744072.709551615s plus a second is exactly UINT64_MAX, and one
// nanosecond less gives UINT64_MAX - 1. An unfinished last line is dropped together with its time,
// so the stop is 2.5 s and not 3.25 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutRecordings,
    ::testing::Values(
        CutCase{"0 set format 1\n1.5s press SPACE\n2.25s release SPACE\n", 3250 * kMs},
        CutCase{"0 set format 1\n1s tap SPACE 2s\nexit text t.txt\n", 4000 * kMs},
        CutCase{"0 set format 1\n", 1000 * kMs},
        // Within a second of the clock's end: it stops there, not wrapped round.
        CutCase{"0 set format 1\n18446744073.709551s press SPACE\n", UINT64_MAX},
        CutCase{"0 set format 1\n18446744072.709551615s press SPACE\n", UINT64_MAX},
        CutCase{"0 set format 1\n18446744072.709551614s press SPACE\n", UINT64_MAX - 1},
        // Its last line cut in the middle: the whole lines replay.
        CutCase{"0 set format 1\n1.5s press SPACE\n2.25s rel", 2500 * kMs},
        CutCase{"0 set format 1\n1.5s press SPACE\n2.2", 2500 * kMs},
        CutCase{"0 set format 1\n1s press SPACE\nexit\n", std::nullopt},
        CutCase{"0 set format 1\n1s press SPACE\n5s end\n", std::nullopt},
        // Not a recording: a script without an end runs until the program exits.
        CutCase{"1s press SPACE\n", std::nullopt}));

TEST(Scenario, UnreadableFileIsAnError) {
  auto missing = load_scenario("/nonexistent/dir/x.scn");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("/nonexistent/dir/x.scn"), std::string::npos);
  // On Linux a directory can be opened like a file and fails only when read. If that went
  // unnoticed, it would pass for an empty script, which is valid.
  auto directory = load_scenario("/");
  ASSERT_FALSE(directory.ok());
}

TEST(Scenario, LoadReadsTheFileAndNamesItInErrors) {
  const std::string path = porutanga_test::scratch_path("scenario_test_load.scn").string();
  {
    // The block closes the stream, so the text is on disk before load_scenario opens the file.
    std::ofstream out(path);
    out << "0 text a\n1s bogus\n";
  }
  auto result = load_scenario(path);
  // Removed before the assertions, so that a failing test leaves nothing behind.
  std::remove(path.c_str());
  ASSERT_FALSE(result.ok());
  // Errors carry the path just as it was passed in, followed by the line of the bad command.
  EXPECT_EQ(result.error().message.rfind(path + ":2:", 0), 0u);
}

}  // namespace
}  // namespace host
