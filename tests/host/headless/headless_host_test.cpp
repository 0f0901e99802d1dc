/*
 * Drives a HeadlessHost and a ScenarioPlayer over a fake panel, without a real machine. A test
 * asks the host to advance to a target; the host stops earlier if a scenario event or the time
 * limit comes first, applies what is due to the panel and returns the time reached, which becomes
 * the panel's clock. The host works through the player it was given, so tests look at either one
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "fixtures/fake_panel.hpp"
#include "fixtures/scratch_path.hpp"
#include "host/headless/runner.hpp"
#include "host/run/player.hpp"

namespace host {
namespace {

constexpr uint64_t kMs = pc98::kNanosPerMilli;

// The name h.scn given here starts the player's messages, so the tests below can look for it with
// a line number.
ScenarioPlayer player_for(const std::string& text) {
  auto parsed = parse_scenario(text, "h.scn");
  if (!parsed) ADD_FAILURE() << parsed.error().message;
  return ScenarioPlayer(*parsed);
}

// What the machine does with the host: ask, then move its clock on.
uint64_t step(HeadlessHost& host, testing::FakePanel& panel, uint64_t target) {
  uint64_t reached = host.advance(panel, target);
  EXPECT_LE(reached, target);
  panel.now_ = reached;
  return reached;
}

TEST(HeadlessHost, StopsAtEachScriptEventAndAppliesIt) {
  ScenarioPlayer player = player_for("100ms press SPACE\n250ms tap RIGHT 50ms\n");
  HeadlessHost host(player, 3600 * pc98::kNanosPerSecond);
  testing::FakePanel panel;
  EXPECT_EQ(host.next_event(), 100 * kMs);
  EXPECT_EQ(step(host, panel, 80 * kMs), 80 * kMs);  // nothing due before the target
  EXPECT_FALSE(panel.controls().key_held(0x34));
  EXPECT_EQ(step(host, panel, 160 * kMs), 100 * kMs);
  EXPECT_TRUE(panel.controls().key_held(0x34));
  EXPECT_EQ(host.next_event(), 250 * kMs);
  // The target lies past both ends of the tap, yet each call stops at one event: the press at 250
  // ms, then the release at 300 ms.
  EXPECT_EQ(step(host, panel, 1000 * kMs), 250 * kMs);
  EXPECT_TRUE(panel.controls().key_held(0x3C));
  EXPECT_EQ(step(host, panel, 1000 * kMs), 300 * kMs);
  EXPECT_FALSE(panel.controls().key_held(0x3C));
  EXPECT_TRUE(panel.controls().key_held(0x34));
  EXPECT_EQ(player.next_time(), pc98::kNever);
  EXPECT_EQ(host.next_event(), 3600 * pc98::kNanosPerSecond);  // only --max-time is left
  EXPECT_FALSE(panel.powered_off);
}

TEST(HeadlessHost, EventsTheMachineRanPastTakeEffectAtOnce) {
  ScenarioPlayer player = player_for("0 press ESC\n");
  HeadlessHost host(player, 3600 * pc98::kNanosPerSecond);
  testing::FakePanel panel;
  // The clock already stands at 5 ms when the event set for 0 is first looked at; it must be
  // applied late, not dropped.
  panel.now_ = 5 * kMs;
  step(host, panel, 10 * kMs);
  EXPECT_TRUE(panel.controls().key_held(0x00));
}

TEST(HeadlessHost, EndPowersOff) {
  ScenarioPlayer player = player_for("1s end\n2s text never.txt\n");
  HeadlessHost host(player, 3600 * pc98::kNanosPerSecond);
  testing::FakePanel panel;
  EXPECT_EQ(step(host, panel, 5000 * kMs), 1000 * kMs);
  EXPECT_TRUE(panel.powered_off);
  EXPECT_FALSE(host.timed_out());
  // After end nothing more is scheduled, and the text command at 2 s is listed as unreached rather
  // than run.
  EXPECT_EQ(player.next_time(), pc98::kNever);
  auto unreached = player.unreached(panel.now_, false);
  ASSERT_EQ(unreached.size(), 1u);
  EXPECT_EQ(unreached[0].rfind("h.scn:2: text", 0), 0u) << unreached[0];
}

TEST(HeadlessHost, MaxTimePowersOffAndTimesOut) {
  ScenarioPlayer player = player_for("10s press SPACE\n");
  HeadlessHost host(player, 2000 * kMs);
  testing::FakePanel panel;
  EXPECT_EQ(host.next_event(), 2000 * kMs);
  EXPECT_EQ(step(host, panel, 1500 * kMs), 1500 * kMs);
  EXPECT_FALSE(panel.powered_off);
  EXPECT_EQ(step(host, panel, 9000 * kMs), 2000 * kMs);
  EXPECT_TRUE(panel.powered_off);
  EXPECT_TRUE(host.timed_out());
  EXPECT_FALSE(panel.controls().key_held(0x34));
}

TEST(HeadlessHost, UnwritableDumpStopsTheRunNamingTheLine) {
  ScenarioPlayer player = player_for("0 text ok.txt\n\n1s text /nonexistent/dir/a.txt\n");
  HeadlessHost host(player, 3600 * pc98::kNanosPerSecond);
  testing::FakePanel panel;
  std::filesystem::path cwd = std::filesystem::current_path();
  // The relative ok.txt goes to the working directory, so the test moves to a temporary one. The
  // checks before the move back are EXPECT, which does not return early and leave later tests in
  // the wrong directory.
  std::filesystem::current_path(::testing::TempDir());
  step(host, panel, 10 * kMs);
  EXPECT_FALSE(panel.powered_off);
  step(host, panel, 2000 * kMs);
  std::filesystem::remove("ok.txt");
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(panel.powered_off);
  EXPECT_TRUE(host.failed());
  EXPECT_EQ(player.error().rfind("h.scn:3: ", 0), 0u) << player.error();
  EXPECT_NE(player.error().find("/nonexistent/dir/a.txt"), std::string::npos);
}

TEST(ScenarioPlayer, AFailedDumpSwitchesOffAndEndsThePlaying) {
  // Every host, live or headless, relies on this: after the failure no
  // later command is carried out.
  ScenarioPlayer player = player_for("1s text /nonexistent/dir/a.txt\n2s press SPACE\n");
  testing::FakePanel panel;
  EXPECT_TRUE(player.run_due(panel, 500 * kMs));
  EXPECT_FALSE(player.failed());
  EXPECT_FALSE(player.run_due(panel, 1000 * kMs));
  EXPECT_TRUE(panel.powered_off);
  EXPECT_TRUE(player.failed());
  EXPECT_FALSE(player.run_due(panel, 3000 * kMs));
  EXPECT_FALSE(panel.controls().key_held(0x34));
}

TEST(ScenarioPlayer, DumpsAtExitRunOnTheFinalState) {
  const std::string path = porutanga_test::scratch_path("headless_host_test_exit.txt").string();
  ScenarioPlayer player = player_for("0 press ESC\nexit text " + path + "\n");
  testing::FakePanel panel;
  ASSERT_TRUE(player.run_due(panel, 0));
  // An exit command has no time of its own: next_time does not show it, and it waits for
  // run_at_exit.
  EXPECT_EQ(player.next_time(), pc98::kNever);
  EXPECT_FALSE(std::filesystem::exists(path));
  panel.put_text(0, 0, "bye");
  ASSERT_TRUE(player.run_at_exit(panel));
  EXPECT_TRUE(std::filesystem::exists(path));
  // With true as the second argument nothing is listed; with false the exit dump is the one
  // command listed.
  EXPECT_TRUE(player.unreached(0, true).empty());
  EXPECT_EQ(player.unreached(0, false).size(), 1u);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace host
