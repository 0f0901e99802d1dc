// How a run ends, the same from every host: the status, the lines said and
// the text left on standard output, for each way a run can end.
#include "host/run/outcome.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fixtures/fake_panel.hpp"
#include "fixtures/scratch_path.hpp"
#include "host/common/text_decode.hpp"
#include "host/run/status.hpp"

namespace host {
namespace {

using End = pc98::RunResult::End;
using How = Outcome::How;

constexpr uint64_t kMs = pc98::kNanosPerMilli;

// The name "o.scn" is what the player puts before a line number in its messages, so the expected
// texts below begin with "o.scn:1:". A script that does not parse is recorded as a test failure
// with the parser's own message.
ScenarioPlayer player_for(const std::string& text) {
  auto parsed = parse_scenario(text, "o.scn");
  if (!parsed) ADD_FAILURE() << parsed.error().message;
  return ScenarioPlayer(*parsed);
}

// Dumps go to a fresh folder that is the current directory meanwhile.
class OutcomeTest : public ::testing::Test {
 protected:
  // The current directory is saved before it is changed, since TearDown needs it to get back.
  // Scripts name their dumps by relative paths, so these land in this folder, which carries the
  // test's name to keep the tests apart. The panel's clock stands at 1000 ms: a dump due at 2s is
  // still ahead when the run ends, and messages give the end as 1s.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    dir_ = porutanga_test::scratch_path(
        std::string("outcome_test_") +
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    panel_.put_text(0, 0, "FAREWELL");
    panel_.now_ = 1000 * kMs;
  }
  // Leaves the folder before deleting it, so that the process is never left in a current directory
  // that no longer exists.
  void TearDown() override {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }
  // The expected text is built from the same panel that end_of_run is given, so the whole screen
  // is compared, not just the word put on it.
  std::string screen() const { return screen_rows_text(panel_.text_chars()); }

  std::filesystem::path saved_, dir_;
  testing::FakePanel panel_;
};

TEST_F(OutcomeTest, EachWayARunEnds) {
  // The machine's result, without strings of its own: GCC 12's optimizer
  // misreads a table of std::string members built in place.
  struct Result {
    End end;
    int status;
    const char* fault;
  };
  struct Case {
    const char* name;
    Result result;
    const char* script;  // nullptr: no script
    // The player stays null in the table; the loop fills it in for the cases that have a script.
    RunEnd end;
    How how;
    int status;
    std::vector<std::string> messages;
    // True when the panel's text is to be left for standard output, false when that text must be
    // empty.
    bool screen;
  };
  const std::string unreached = "o.scn:1: text at 2s not reached: the run ended at 1s";
  // The RunEnd values are, in order, the player, switched off by the person, timed out, and the
  // time limit in nanoseconds (1000 * kMs reads as "1s" in the message). A dump left over turns a
  // status of 0 into kStatusUsage, but a program's own 1 and kStatusTimeout stay as they are. When
  // the person switched the machine off, dumps left over are not mentioned at all.
  const Case cases[] = {
      {"exit", {End::Exit, 7, ""}, nullptr, {}, How::Exit, 7, {}, true},
      {"exit with a dump at exit",
       {End::Exit, 0, ""},
       "exit text last.txt\n",
       {},
       How::Exit,
       0,
       {},
       true},
      {"fault",
       {End::Fault, 0, "bad opcode"},
       nullptr,
       {},
       How::Fault,
       kStatusFault,
       {"machine fault: bad opcode"},
       false},
      // A dump asked for and never written fails the run.
      {"the script's end, a dump left",
       {End::PowerOff, 0, ""},
       "2s text late.txt\n",
       {},
       How::Ended,
       kStatusUsage,
       {unreached},
       true},
      {"the program exited, a dump left",
       {End::Exit, 0, ""},
       "2s text late.txt\n",
       {},
       How::Exit,
       kStatusUsage,
       {unreached},
       true},
      {"the program refused, a dump left",
       {End::Exit, 1, ""},
       "2s text late.txt\n",
       {},
       How::Exit,
       1,
       {unreached},
       true},
      {"--max-time",
       {End::PowerOff, 0, ""},
       "2s text late.txt\n",
       {nullptr, false, true, 1000 * kMs},
       How::Timeout,
       kStatusTimeout,
       {"--max-time 1s passed before the program exited", unreached},
       true},
      {"switched off by the person",
       {End::PowerOff, 0, ""},
       "2s text late.txt\nexit text last.txt\n",
       {nullptr, true, false, 0},
       How::Stopped,
       0,
       {},
       false},
      {"switched off by the person as the program exited",
       {End::Exit, 4, ""},
       nullptr,
       {nullptr, true, false, 0},
       How::Exit,
       4,
       {},
       true},
      {"a dump at exit never reached",
       {End::PowerOff, 0, ""},
       "exit text last.txt\n",
       {},
       How::Ended,
       kStatusUsage,
       {"o.scn:1: text at exit not reached: the program did not exit"},
       true},
      {"a dump at exit that cannot be written",
       {End::Exit, 0, ""},
       "exit text no-such-folder/last.txt\n",
       {},
       How::Refused,
       kStatusUsage,
       {},  // the player's error, checked below
       true},
  };
  for (const Case& c : cases) {
    // Declared outside the if, so the player outlives both end_of_run, which gets a pointer to it,
    // and the look at its error afterwards.
    std::optional<ScenarioPlayer> player;
    RunEnd end = c.end;
    if (c.script != nullptr) {
      player.emplace(player_for(c.script));
      end.player = &*player;
    }
    const pc98::RunResult result{c.result.end, c.result.status, c.result.fault};
    const Outcome outcome = end_of_run(result, panel_, end);
    EXPECT_EQ(outcome.how, c.how) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
    // The wording belongs to the player, so the message is compared with its error() and the
    // table's list stays empty. The size is asserted first because the lines after it index the
    // first message.
    if (c.how == How::Refused) {
      ASSERT_EQ(outcome.messages.size(), 1u) << c.name;
      EXPECT_EQ(outcome.messages[0], player->error()) << c.name;
      EXPECT_NE(outcome.messages[0].find("o.scn:1: "), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(outcome.messages, c.messages) << c.name;
    }
    EXPECT_EQ(outcome.screen, c.screen ? screen() : "") << c.name;
  }
  // The dump at exit was made on the final state.
  EXPECT_TRUE(std::filesystem::exists("last.txt"));
}

TEST_F(OutcomeTest, ATimedDumpThatFailedIsAllThatIsSaid) {
  ScenarioPlayer player = player_for("10ms text no-such-folder/x.txt\n2s text late.txt\n");
  // The folder does not exist, so the write fails: run_due returns false and the panel is switched
  // off, which is why the result below is a PowerOff.
  ASSERT_FALSE(player.run_due(panel_, 10 * kMs));
  ASSERT_TRUE(panel_.powered_off);
  const Outcome outcome = end_of_run({End::PowerOff, 0, ""}, panel_, RunEnd{&player});
  EXPECT_EQ(outcome.how, How::Refused);
  EXPECT_EQ(outcome.status, kStatusUsage);
  // The 2s dump was not reached either, yet it gets no line of its own. The screen is empty too,
  // unlike after a dump at exit that failed, where the text is still left.
  EXPECT_EQ(outcome.messages, std::vector<std::string>{player.error()});
  EXPECT_EQ(outcome.screen, "");
}

TEST(OutcomeNames, EachHasThePagesWord) {
  const std::pair<How, std::string> names[] = {
      {How::Exit, "exit"},       {How::Fault, "fault"},     {How::Refused, "refused"},
      {How::Timeout, "timeout"}, {How::Stopped, "stopped"}, {How::Ended, "ended"},
  };
  for (const auto& [how, name] : names) EXPECT_EQ(how_name(how), name);
}

}  // namespace
}  // namespace host
