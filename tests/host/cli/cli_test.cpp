/*
 * Checks how the host's command line becomes an Options value, and that the help text and the list
 * of known option names agree with the parser. Arguments go through parse_options; successful
 * parses are mostly unwrapped by parse_ok, while the error tests read the Result themselves
 * because the message is what they check. Larger families of inputs are tables fed to
 * parameterized tests, so a new case is usually one more row. The tests share no mutable state and
 * need no order.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "fixtures/changed_settings.hpp"
#include "host/cli/options.hpp"
#include "host/common/keys.hpp"

namespace host {
namespace {

using Args = std::vector<std::string>;

// ADD_FAILURE marks the test as failed without leaving the function, which a fatal ASSERT could
// not do here because it needs a void return type. The caller then goes on with default Options,
// so a refused command line may be followed by further failed expectations; the message recorded
// here is the one to read first.
Options parse_ok(const Args& args) {
  auto result = parse_options(args);
  if (!result) {
    ADD_FAILURE() << "unexpected error: " << result.error().message;
    return {};
  }
  return *result;
}

TEST(Options, DefaultsWithNoArguments) {
  Options o = parse_ok({});
  EXPECT_EQ(o.kind, HostKind::Auto);
  EXPECT_EQ(o.settings.timer_clock, pc98::TimerClock::k1_9968MHz);
  EXPECT_EQ(o.settings.dos_free_kb, 560u);
  EXPECT_EQ(o.settings.start.year, 1994);
  EXPECT_EQ(o.settings.start.month, 4);
  EXPECT_EQ(o.settings.start.day, 1);
  EXPECT_EQ(o.settings.start.hour, 12);
  // The limit is held in nanoseconds: 3600 seconds, one hour of running time.
  EXPECT_EQ(o.max_time, 3600 * pc98::kNanosPerSecond);
  EXPECT_EQ(o.player.scale, kAutoScale);
  EXPECT_EQ(o.player.aspect, Aspect::k4to3);
  EXPECT_EQ(o.player.fit, Fit::kFill);
  EXPECT_EQ(o.player.volume, 100);
  EXPECT_EQ(o.player.key_linger, 750 * pc98::kNanosPerMilli);
  EXPECT_FALSE(o.player.fullscreen);
  EXPECT_FALSE(o.player.mute);
  EXPECT_DOUBLE_EQ(o.player.speed, 1.0);
  EXPECT_TRUE(o.given.empty()) << "nothing given wins over the settings file";
  EXPECT_TRUE(o.program_args.empty());
  EXPECT_EQ(o.command_line(), "");
}

// The values differ from the defaults checked above, so an option that was parsed but not stored
// would show up. The start time falls on a leap day, 29 February 2000, which the calendar check
// has to accept.
TEST(Options, EveryOptionWithItsValue) {
  Options o = parse_ok({"--headless",    "a.scn",
                        "--trace",       "t.txt",
                        "--timer-clock", "2.4576",
                        "--dos-memory",  "12",
                        "--start-time",  "2000-02-29 23:59:58",
                        "--max-time",    "2.5s",
                        "--scale",       "3",
                        "--aspect",      "1:1",
                        "--fit",         "integer",
                        "--volume",      "0",
                        "--fullscreen",  "--mute",
                        "--wav",         "w.wav",
                        "--record",      "r.scn",
                        "--speed",       "0.5",
                        "--key-linger",  "300"});
  EXPECT_EQ(o.kind, HostKind::Headless);
  EXPECT_EQ(o.headless_script, "a.scn");
  EXPECT_EQ(o.trace_file, "t.txt");
  EXPECT_EQ(o.settings.timer_clock, pc98::TimerClock::k2_4576MHz);
  EXPECT_EQ(o.settings.dos_free_kb, 12u);
  EXPECT_EQ(o.settings.start.year, 2000);
  EXPECT_EQ(o.settings.start.month, 2);
  EXPECT_EQ(o.settings.start.day, 29);
  EXPECT_EQ(o.settings.start.hour, 23);
  EXPECT_EQ(o.settings.start.minute, 59);
  EXPECT_EQ(o.settings.start.second, 58);
  // A fraction of a second must survive the conversion: 2.5 s is 2500 ms.
  EXPECT_EQ(o.max_time, 2500 * pc98::kNanosPerMilli);
  EXPECT_EQ(o.player.scale, 3);
  EXPECT_EQ(o.player.aspect, Aspect::k1to1);
  EXPECT_EQ(o.player.fit, Fit::kInteger);
  EXPECT_EQ(o.player.volume, 0);
  EXPECT_TRUE(o.player.fullscreen);
  EXPECT_TRUE(o.player.mute);
  EXPECT_EQ(o.wav_file, "w.wav");
  EXPECT_EQ(o.record_file, "r.scn");
  EXPECT_DOUBLE_EQ(o.player.speed, 0.5);
  // This option takes a bare number of milliseconds, unlike --max-time, which needs a unit; "1s"
  // is refused here and "10" is refused there.
  EXPECT_EQ(o.player.key_linger, 300 * pc98::kNanosPerMilli);
  // Keys are given without the leading dashes, as the settings table spells them. Options that
  // belong to the run alone, such as --trace or --wav, are not in this list.
  for (const char* key : {"scale", "aspect", "fit", "fullscreen", "volume", "mute", "key-linger",
                          "speed", "timer-clock", "dos-memory", "start-time"}) {
    EXPECT_TRUE(o.gave(key)) << key;
  }
  EXPECT_FALSE(o.gave("program")) << "no program arguments";
}

// A script may accompany the window, whereas together with --headless, which names its own script,
// the same option is an error (see the Bad cases).
TEST(Options, WindowAndTerminalWithAScript) {
  Options w = parse_ok({"--window", "--script", "s.scn"});
  EXPECT_EQ(w.kind, HostKind::Window);
  EXPECT_EQ(w.script, "s.scn");
  EXPECT_EQ(parse_ok({"--terminal"}).kind, HostKind::Terminal);
  EXPECT_TRUE(parse_ok({"--help"}).help);
  EXPECT_TRUE(parse_ok({"--version"}).version);
}

// One command line, the arguments expected to be left for the program, and those same arguments
// joined by single spaces into the text DOS receives. The last is compared as bytes after
// conversion, so it can be shorter than the input: the three UTF-8 bytes in the last case become
// two.
struct ProgramArgsCase {
  Args args;
  Args program;
  std::string command_line;
};

class ProgramArgs : public ::testing::TestWithParam<ProgramArgsCase> {};

// The first "--" is consumed as the separator and a second one is passed on: "-- -- a" leaves "--"
// and "a". A lone "--" leaves nothing, and the command line is empty.
TEST_P(ProgramArgs, SplitAtTheFirstNonOptionOrADoubleDash) {
  Options o = parse_ok(GetParam().args);
  EXPECT_EQ(o.program_args, GetParam().program);
  EXPECT_EQ(o.command_line(), GetParam().command_line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramArgs,
    ::testing::Values(ProgramArgsCase{{"-S"}, {"-S"}, "-S"},
                      ProgramArgsCase{{"--mute", "-s", "x"}, {"-s", "x"}, "-s x"},
                      // Everything after the first program argument is the program's,
                      // even what looks like a host option.
                      ProgramArgsCase{{"-S", "--mute"}, {"-S", "--mute"}, "-S --mute"},
                      ProgramArgsCase{{"--headless", "x.scn", "--", "-S"}, {"-S"}, "-S"},
                      ProgramArgsCase{{"--", "--help"}, {"--help"}, "--help"},
                      ProgramArgsCase{{"--", "--", "a"}, {"--", "a"}, "-- a"},
                      ProgramArgsCase{{"--"}, {}, ""},
                      // Non-ASCII arguments reach DOS in code page 932.
                      ProgramArgsCase{{"\xE3\x81\x82"}, {"\xE3\x81\x82"}, "\x82\xA0"}));

TEST(ProgramArgs, ProgramArgumentDoesNotMakeTheNextOptionsHostOptions) {
  Options o = parse_ok({"x", "--headless", "y"});
  EXPECT_EQ(o.kind, HostKind::Auto);
  EXPECT_EQ(o.program_args, (Args{"x", "--headless", "y"}));
}

// A host option among the program's arguments still goes to the program,
// but the run says so once, naming it; one the program may well take
// (not a host option), or anything after a lone "--", is not remarked on.
struct MisplacedCase {
  // Must leave at least one argument for the program, since the test calls back() and front() on
  // the program's list.
  Args args;
  std::string named;  // the option the note names, empty for no note
};

class MisplacedOptions : public ::testing::TestWithParam<MisplacedCase> {};

TEST_P(MisplacedOptions, AreNamedOnceAndStillPassedOn) {
  Options o = parse_ok(GetParam().args);
  // The last argument belongs to the program in each of these cases, so finding it at the end
  // shows that the note did not swallow anything.
  EXPECT_EQ(o.program_args.back(), GetParam().args.back());
  if (GetParam().named.empty()) {
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(o.notes.empty()) << o.notes.front();
    return;
  }
  // Fatal, because the lines below index the first note. The size is exact: with "-S --mute
  // --trace t" two host options are misplaced, yet there is one note and it names --mute, the
  // first of them.
  ASSERT_EQ(o.notes.size(), 1u);
  EXPECT_TRUE(o.notes[0].starts_with(GetParam().named + ": ")) << o.notes[0];
  // The note must also mention the program argument that ended the host's options, "-S" or "x" in
  // these cases.
  EXPECT_NE(o.notes[0].find(o.program_args.front()), std::string::npos) << o.notes[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MisplacedOptions,
    ::testing::Values(MisplacedCase{{"-S", "--record", "x.scn"}, "--record"},
                      MisplacedCase{{"--terminal", "-S", "--mute", "--trace", "t"}, "--mute"},
                      MisplacedCase{{"x", "--help"}, "--help"},
                      MisplacedCase{{"-S", "--frobnicate"}, ""},
                      MisplacedCase{{"--", "-S", "--mute"}, ""},
                      MisplacedCase{{"-S", "--", "--mute"}, ""}, MisplacedCase{{"-S", "x"}, ""}));

struct ErrorCase {
  Args args;
  std::string names;  // what the message must begin with
};

class OptionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OptionErrors, NameTheOption) {
  auto result = parse_options(GetParam().args);
  // Fatal, because error() is read next and makes sense only for a failed parse.
  ASSERT_FALSE(result.ok());
  const std::string& message = result.error().message;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // colon keeps a longer option name from passing for a shorter one.
  EXPECT_EQ(message.rfind(GetParam().names + ":", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
}

INSTANTIATE_TEST_SUITE_P(
    Missing, OptionErrors,
    ::testing::Values(ErrorCase{{"--headless"}, "--headless"}, ErrorCase{{"--trace"}, "--trace"},
                      ErrorCase{{"--timer-clock"}, "--timer-clock"},
                      ErrorCase{{"--dos-memory"}, "--dos-memory"},
                      ErrorCase{{"--start-time"}, "--start-time"},
                      ErrorCase{{"--max-time"}, "--max-time"}, ErrorCase{{"--script"}, "--script"},
                      ErrorCase{{"--scale"}, "--scale"}, ErrorCase{{"--aspect"}, "--aspect"},
                      ErrorCase{{"--wav"}, "--wav"}, ErrorCase{{"--record"}, "--record"},
                      ErrorCase{{"--speed"}, "--speed"},
                      ErrorCase{{"--key-linger"}, "--key-linger"}, ErrorCase{{"--fit"}, "--fit"},
                      ErrorCase{{"--volume"}, "--volume"},
                      // An option where the value should be counts as missing.
                      ErrorCase{{"--trace", "--headless", "x.scn"}, "--trace"}));

// Several values sit just past a limit: 641 KB, volume 101, scale 17, and the last second of 1979.
// 1994 is not a leap year, so its 29 February is refused. When two kinds of host are asked for,
// the later option is the one named. The last two cases concern the program's arguments as a
// whole: 126 characters is one too many, and the euro sign has no code in code page 932.
INSTANTIATE_TEST_SUITE_P(
    Bad, OptionErrors,
    ::testing::Values(
        ErrorCase{{"--bogus"}, "--bogus"}, ErrorCase{{"--Headless", "x"}, "--Headless"},
        ErrorCase{{"--timer-clock", "2"}, "--timer-clock"},
        ErrorCase{{"--timer-clock", "1.99680"}, "--timer-clock"},
        ErrorCase{{"--dos-memory", "-1"}, "--dos-memory"},
        ErrorCase{{"--dos-memory", "641"}, "--dos-memory"},
        ErrorCase{{"--dos-memory", "12k"}, "--dos-memory"},
        ErrorCase{{"--start-time", "1994-04-01"}, "--start-time"},
        ErrorCase{{"--start-time", "1994-02-29 00:00:00"}, "--start-time"},
        ErrorCase{{"--start-time", "1994-13-01 00:00:00"}, "--start-time"},
        ErrorCase{{"--start-time", "1994-04-01 24:00:00"}, "--start-time"},
        ErrorCase{{"--start-time", "1979-12-31 23:59:59"}, "--start-time"},
        ErrorCase{{"--start-time", "1994-4-01 12:00:00"}, "--start-time"},
        ErrorCase{{"--max-time", "0"}, "--max-time"}, ErrorCase{{"--max-time", "10"}, "--max-time"},
        ErrorCase{{"--max-time", "1x"}, "--max-time"}, ErrorCase{{"--scale", "0"}, "--scale"},
        ErrorCase{{"--scale", "17"}, "--scale"}, ErrorCase{{"--scale", "2.5"}, "--scale"},
        ErrorCase{{"--aspect", "16:9"}, "--aspect"}, ErrorCase{{"--speed", "0"}, "--speed"},
        ErrorCase{{"--speed", "-1"}, "--speed"}, ErrorCase{{"--speed", "fast"}, "--speed"},
        ErrorCase{{"--key-linger", "-5"}, "--key-linger"},
        ErrorCase{{"--key-linger", "1s"}, "--key-linger"}, ErrorCase{{"--fit", "stretch"}, "--fit"},
        ErrorCase{{"--volume", "101"}, "--volume"}, ErrorCase{{"--volume", "-1"}, "--volume"},
        ErrorCase{{"--volume", "50%"}, "--volume"},
        ErrorCase{{"--headless", "a", "--window"}, "--window"},
        ErrorCase{{"--terminal", "--headless", "a"}, "--headless"},
        ErrorCase{{"--headless", "a", "--script", "b"}, "--script"},
        ErrorCase{{std::string(126, 'x')}, "program arguments"},
        ErrorCase{{"\xE2\x82\xAC"}, "program arguments"}));

// Pairs with the 126-character case among the errors: together they pin the limit at exactly 125
// bytes.
TEST(Options, TheLongestCommandLineDosTakes) {
  EXPECT_EQ(parse_ok({std::string(125, 'x')}).command_line().size(), 125u);
}

// Every player setting with an option is taken from the command line as the
// file writes it, named in --help with its value, and known as a host
// option; a new row of the table needs nothing more here.
TEST(Options, EverySettingOfTheTableIsAnOptionAndInTheHelp) {
  PlayerSettings changed = testing::changed_everywhere();
  changed.speed = 2.5;  // for one run only, so not among the file's
  const std::string help = help_text();
  for (const PlayerSetting& setting : player_setting_table()) {
    // A setting can be kept in the file without having an option; such rows have nothing to check
    // here.
    if (!setting.option) continue;
    const std::string name = "--" + std::string(setting.key);
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_host_option(name));
    Args args{name};
    // A setting without a value name is a plain flag and takes no argument. Otherwise the value is
    // the text the table itself writes, so this also checks that the parser reads back what write
    // produces.
    if (!setting.value_name.empty()) args.push_back(setting.write(changed));
    const Options o = parse_ok(args);
    EXPECT_TRUE(o.gave(std::string(setting.key)));
    // Comparing the written forms lets one line serve settings of different types. For a flag, it
    // holds only if the changed settings have the flag in the state that giving the option
    // produces.
    EXPECT_EQ(setting.write(o.player), setting.write(changed));
    // The newline and two-space indent tie the match to the start of a help entry, so a mention of
    // the option in running text does not count. The space added in the search below requires the
    // term to end there.
    std::string term = "\n  " + name;
    if (!setting.value_name.empty()) term += " " + std::string(setting.value_name);
    EXPECT_NE(help.find(term + " "), std::string::npos) << term;
    // A value that is not one is refused with the words of the table.
    if (!setting.value_name.empty()) {
      auto refused = parse_options({name, "x?"});
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().message, name + ": 'x?' is not " + std::string(setting.expected));
    }
  }
}

// Names must match whole: "--window" is known, but neither "--window-size" nor "--window=800x600"
// is, though both begin with it. The bare "--" is a separator, not an option.
TEST(Options, HostOptionsAreKnownByName) {
  struct Case {
    const char* name;
    bool known;
  };
  for (const Case& c : {Case{"--headless", true}, Case{"--window", true}, Case{"--help", true},
                        Case{"--timer-clock", true}, Case{"--volume", true},
                        Case{"--fullscreen", true}, Case{"--window-size", false},
                        Case{"--frobnicate", false}, Case{"--", false}, Case{"-S", false},
                        // The window's size is kept in the file but has no option.
                        Case{"--window=800x600", false}}) {
    EXPECT_EQ(is_host_option(c.name), c.known) << c.name;
  }
}

TEST(Options, HelpDocumentsTheContract) {
  std::string help = help_text();
  // Each string may appear anywhere in the help, but must match character for character, so
  // rewording one of these phrases means changing it here too.
  for (const char* needle :
       {"--headless SCRIPT",
        "--trace FILE",
        "--timer-clock MHZ",
        "--dos-memory KB",
        "--start-time \"YYYY-MM-DD HH:MM:SS\"",
        "--max-time DURATION",
        "--window",
        "--terminal",
        "--script FILE",
        "--scale N|auto",
        "--fit fill|integer",
        "--volume N",
        "How to play: Hold SPACE to sink, let go to climb; → fires; ESC hides; RETURN starts.",
        "--aspect 4:3|1:1",
        "--fullscreen",
        "--mute",
        "--wav FILE",
        "--record FILE",
        "--speed N",
        "--key-linger MS",
        "124",
        "press KEY",
        "tap KEY [HOLD]",
        "1994-04-01",
        "+80ms"}) {
    EXPECT_NE(help.find(needle), std::string::npos) << needle;
  }
  // The whole key table.
  for (const KeyName& key : key_names()) {
    // A key's name must stand as a word of its own, with a space before it and a space or line end
    // after it. Otherwise a short name could be found inside a longer one and a missing key would
    // go unnoticed.
    std::string name = std::string(" ") + key.name;
    bool found =
        help.find(name + " ") != std::string::npos || help.find(name + "\n") != std::string::npos;
    EXPECT_TRUE(found) << key.name;
  }
  // Only the first line is fixed: the newline inside the prefix ensures that nothing follows the
  // version number there, while later lines are left open.
  EXPECT_EQ(version_text("1.2.3").rfind("porutanga 1.2.3\n", 0), 0u);
}

}  // namespace
}  // namespace host
