/*
 * Checks that a recorded run can be replayed. Recorder writes a script, parse_scenario turns it
 * into settings and timed commands, apply_settings carries the settings into Options unless the
 * command line contradicts them, and timing_note words any difference in machine timing. Most
 * tests start from text parsed under the name "rec.scn", so the messages they expect begin with
 * that name and a line number. The two Recorder tests go through a real file in the temporary
 * directory, with the process id in its name so that test processes running side by side do not
 * share it.
 */
#include "host/run/recording.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

#include "fixtures/fake_panel.hpp"
#include "fixtures/result_text.hpp"
#include "host/common/keys.hpp"

namespace host {
namespace {

// A failed parse is added as a non-fatal failure and yields an empty Scenario, since gtest's
// ASSERT macros cannot be used in a function that returns a value. A test must therefore assert
// the number of commands before it indexes them.
Scenario parse_ok(const std::string& text) {
  auto parsed = parse_scenario(text, "rec.scn");
  if (!parsed) {
    ADD_FAILURE() << parsed.error().message;
    return {};
  }
  return *parsed;
}

Options options_of(const std::vector<std::string>& args) {
  auto parsed = parse_options(args);
  EXPECT_TRUE(parsed.ok());
  return *parsed;
}

TEST(RecordingFormat, SettingErrorsNameTheirLine) {
  struct Case {
    std::string script;
    std::string message;
  };
  // Derived from the constant, so the case still means "one too new" after the format number is
  // raised.
  const std::string newer = std::to_string(kRecordingFormat + 1);
  // Blank lines count towards the line number, and a repeated setting is an error even when both
  // values agree, as the last case shows.
  const Case cases[] = {
      {"0 set format 1\n0 set format 2\n", "rec.scn:2: format is set twice"},
      {"\n0 set format " + newer + "\n",
       "rec.scn:2: recorded in format " + newer + " by a newer version"},
      {"0 set format x\n", "rec.scn:1: format takes a whole number"},
      {"0 set format 0\n", "rec.scn:1: format 0 does not exist"},
      {"1s set timer-clock 1.9968\n", "rec.scn:1: set belongs at time 0"},
      {"0 set colour red\n", "rec.scn:1: unknown setting 'colour'"},
      {"0 set dos-memory\n", "rec.scn:1: dos-memory needs a value"},
      {"0 set\n", "rec.scn:1: set needs a name and a value"},
      {"0 set timing\n", "rec.scn:1: timing takes a whole number"},
      {"0 set timing 1.5\n", "rec.scn:1: timing takes a whole number"},
      {"0 set format 2\n0 set timing 1\n0 set timing 1\n", "rec.scn:3: timing is set twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto parsed = parse_scenario(c.script, "rec.scn");
    ASSERT_FALSE(parsed.ok());
    // rfind with position 0 can match only at the start, so this is a prefix test: the wording
    // after the expected part may change freely.
    EXPECT_EQ(parsed.error().message.rfind(c.message, 0), 0u) << parsed.error().message;
  }
}

TEST(RecordingFormat, BareExitEndsTheScriptAndNothingMayFollowIt) {
  // A bare exit adds no command of its own, so the press is the only one left in the list.
  Scenario s = parse_ok("1s press SPACE\nexit\n");
  EXPECT_EQ(s.commands.size(), 1u);
  auto parsed = parse_scenario("exit\n2s press SPACE\n", "rec.scn");
  EXPECT_FALSE(parsed.ok());
}

TEST(RecordingSettings, AreTakenWhenTheCommandLineIsSilent) {
  Scenario s = parse_ok(
      "0 set format 1\n0 set timer-clock 2.4576\n0 set dos-memory 300\n"
      "0 set start-time 1999-12-31 23:59:50\n0 set program -S extra\n");
  // Names no setting at all, so each value checked below can only have come from the script or a
  // default.
  Options o = options_of({"--headless", "rec.scn"});
  ASSERT_TRUE(apply_settings(s, o).ok());
  EXPECT_EQ(o.settings.timer_clock, pc98::TimerClock::k2_4576MHz);
  EXPECT_EQ(o.settings.dos_free_kb, 300u);
  EXPECT_EQ(o.settings.start.year, 1999);
  EXPECT_EQ(o.settings.start.second, 50);
  EXPECT_EQ(o.program_args, (std::vector<std::string>{"-S", "extra"}));
}

TEST(RecordingSettings, OtherSettingsOnTheCommandLineCannotReproduceTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* setting;
    bool fails;
  };
  // Giving the recorded value again is accepted; only a differing one fails. Program arguments
  // compare case-sensitively ("-s" is not "-S"), and a bare "set program" records an empty
  // argument list, which "-S" contradicts.
  const Case cases[] = {
      {{"--timer-clock", "2.4576"}, "0 set timer-clock 1.9968", true},
      {{"--timer-clock", "1.9968"}, "0 set timer-clock 1.9968", false},
      {{"--dos-memory", "4"}, "0 set dos-memory 560", true},
      {{"--start-time", "2000-01-01 00:00:00"}, "0 set start-time 1994-04-01 12:00:00", true},
      {{"--", "-S"}, "0 set program", true},
      {{"--", "-S"}, "0 set program -S", false},
      {{"--", "-s"}, "0 set program -S", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Scenario s = parse_ok(std::string("# header\n") + c.setting + "\n");
    std::vector<std::string> args = {"--headless", "rec.scn"};
    // The case's arguments go last because everything after "--" belongs to the program; the
    // script name has to come before it.
    args.insert(args.end(), c.args.begin(), c.args.end());
    Options o = options_of(args);
    auto applied = apply_settings(s, o);
    EXPECT_EQ(!applied.ok(), c.fails);
    if (!applied) {
      const std::string& message = applied.error().message;
      EXPECT_EQ(message.rfind("rec.scn:2: recorded with", 0), 0u) << message;
      EXPECT_NE(message.find("cannot reproduce"), std::string::npos);
    }
  }
}

// A replay says once when the recording's machine timing is not this
// build's; a recording from before recordings said is replayed silently.
TEST(RecordingSettings, AnotherMachineTimingIsSaidWithWhoMadeIt) {
  const std::string here = std::to_string(pc98::kTimingRevision);
  const std::string other = std::to_string(pc98::kTimingRevision + 1);
  struct Case {
    std::string script;
    std::string note;  // empty: nothing said
  };
  const Case cases[] = {
      {"0 set format 1\n0 set timer-clock 1.9968\n", ""},
      {"0 set format 2\n0 set made-by porutanga 0.9\n0 set timing " + here + "\n", ""},
      {"0 set format 2\n0 set made-by porutanga 0.9\n0 set timing " + other + "\n",
       "rec.scn:3: recorded by porutanga 0.9 with machine timing " + other + ", this build has " +
           here + ": "},
      {"0 set format 2\n0 set timing 0\n", "rec.scn:2: recorded with machine timing 0, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Scenario s = parse_ok(c.script);
    Options o = options_of({"--headless", "rec.scn"});
    // Another timing is no error: the settings still apply and the replay may go on, with only the
    // note to tell of it.
    ASSERT_TRUE(apply_settings(s, o).ok());
    const std::string note = timing_note(s);
    // An empty note needs an exact comparison, because the prefix test below would accept any text
    // for an empty prefix.
    if (c.note.empty()) {
      EXPECT_EQ(note, "");
    } else {
      EXPECT_EQ(note.rfind(c.note, 0), 0u) << note;
    }
  }
}

TEST(RecordingSettings, BadRecordedValuesAreErrorsOfTheirLine) {
  // The parser lets 3.0 through; the value is first judged in apply_settings, which names the
  // command-line option but keeps the script's line.
  Scenario s = parse_ok("0 set timer-clock 3.0\n");
  Options o = options_of({"--headless", "rec.scn"});
  auto applied = apply_settings(s, o);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().message.rfind("rec.scn:1: --timer-clock", 0), 0u)
      << applied.error().message;
}

TEST(Recorder, WritesWhatTheParserReadsBackExactly) {
  auto path = std::filesystem::temp_directory_path() /
              ("porutanga-rec-" + std::to_string(::getpid()) + ".scn");
  Options o = options_of({"--timer-clock", "2.4576", "--dos-memory", "500", "--", "-S"});
  host::testing::FakePanel panel;
  {
    Recorder r;
    ASSERT_EQ(porutanga_test::failure(r.open(path.string(), o, "9.9")), "");
    // The odd nanosecond counts matter: a recorder that rounded to micro- or milliseconds would
    // fail the exact comparisons below.
    r.set_key(panel, kKeyReturn, true, 1'234'567'891);
    r.set_key(panel, kKeyReturn, true, 1'300'000'000);  // no change: not recorded
    r.set_key(panel, kKeySpace, true, 2'000'000'001);
    // Both keys are still held, so this writes two releases at 3 s. With two presses and the end,
    // that makes the five commands expected below.
    r.release_all_keys(panel, 3'000'000'000);
    pc98::RunResult result;
    result.end = pc98::RunResult::End::PowerOff;
    r.finish(result, 3'500'000'000);
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Removed before the first assertion on the content, so that a failure leaves no file behind.
  std::filesystem::remove(path);
  Scenario s = parse_ok(text.str());
  ASSERT_EQ(s.commands.size(), 5u) << text.str();
  EXPECT_EQ(s.commands[0].time, 1'234'567'891u);
  EXPECT_EQ(s.commands[0].op, ScenarioCommand::Op::Press);
  EXPECT_EQ(s.commands[0].keys, std::vector<uint8_t>{kKeyReturn});
  EXPECT_EQ(s.commands[1].time, 2'000'000'001u);
  EXPECT_EQ(s.commands[2].op, ScenarioCommand::Op::Release);
  EXPECT_EQ(s.commands[3].op, ScenarioCommand::Op::Release);
  EXPECT_EQ(s.commands[2].time, 3'000'000'000u);
  EXPECT_EQ(s.commands[4].op, ScenarioCommand::Op::End);
  EXPECT_EQ(s.commands[4].time, 3'500'000'000u);
  Options replay = options_of({"--headless", "x"});
  ASSERT_TRUE(apply_settings(s, replay).ok());
  // It says who made it and with which machine timing: this build's, so a
  // replay here has nothing to say about it.
  EXPECT_NE(text.str().find("\n0 set made-by porutanga 9.9\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\n0 set timing " + std::to_string(pc98::kTimingRevision) + "\n"),
            std::string::npos)
      << text.str();
  EXPECT_EQ(timing_note(s), "");
  EXPECT_EQ(replay.settings.timer_clock, pc98::TimerClock::k2_4576MHz);
  EXPECT_EQ(replay.settings.dos_free_kb, 500u);
  EXPECT_EQ(replay.program_args, std::vector<std::string>{"-S"});
}

// A full disk (here: the file size limit) cuts the recording at its last
// whole line, says so once, and leaves a file that replays up to there.
TEST(Recorder, AFailedWriteLeavesWholeLinesAndIsReportedOnce) {
  auto path = std::filesystem::temp_directory_path() /
              ("porutanga-rec-full-" + std::to_string(::getpid()) + ".scn");
  constexpr rlim_t kLimit = 1000;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The file size limit holds for a whole process and its hard part cannot be raised again without
  // privilege, so it is set in a child only.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit, so it neither runs the rest of the test program nor
  // flushes buffers copied from the parent. SIGXFSZ is ignored because its default action would
  // kill the child; ignored, the write past the limit fails with an error the Recorder can see.
  if (child == 0) {
    ::close(pipe_fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {kLimit, kLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    host::testing::FakePanel panel;
    int reports = 0;
    Recorder r;
    if (!r.open(path.string(), options_of({}), "9.9", [&](const std::string&) { ++reports; })) {
      ::_exit(1);
    }
    // Press and release alternate, so every call is a change and gets recorded; a repeated state
    // would be dropped.
    for (uint64_t i = 0; i < 100; ++i) r.set_key(panel, kKeySpace, i % 2 == 0, i * 1'000'000);
    pc98::RunResult result;
    r.finish(result, 200'000'000);
    char byte = static_cast<char>(r.failed() ? reports : 100);
    ssize_t ignored = ::write(pipe_fds[1], &byte, 1);
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  char reports = 0;
  // If the child dies before writing, this returns 0 instead of blocking, because the parent has
  // already closed its own copy of the write end.
  ASSERT_EQ(::read(pipe_fds[0], &reports, 1), 1);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(reports, 1) << "a failed recording reports once (100: it did not fail)";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  EXPECT_LE(text.str().size(), kLimit);
  // Cutting at a whole line loses less than one line, and 40 bytes is more than a line here takes,
  // so between 961 and 1000 bytes must remain.
  EXPECT_GT(text.str().size(), kLimit - 40) << "whole lines up to the limit";
  ASSERT_FALSE(text.str().empty());
  EXPECT_EQ(text.str().back(), '\n');
  Scenario s = parse_ok(text.str());
  EXPECT_NE(s.cut_short, "");
  ASSERT_GE(s.commands.size(), 2u);
  // The End here was added by the parser, since the file broke off before one was written; hence
  // at least two commands, an event and this End.
  EXPECT_EQ(s.commands.back().op, ScenarioCommand::Op::End);
}

}  // namespace
}  // namespace host
