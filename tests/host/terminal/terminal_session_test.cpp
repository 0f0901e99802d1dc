// The terminal host run for real on a pseudo-terminal, with the test playing
// the terminal: answering its start-up questions, reading its picture into
// a model terminal and typing keys in the kitty protocol or as plain bytes.
//
// This file also holds the driver that the session tests start.
#include "fixtures/terminal_session.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <variant>

#include "fixtures/terminal_vt.hpp"
#include "game/game.hpp"
#include "host/cli/options.hpp"
#include "host/common/temp_files.hpp"
#include "host/common/text_decode.hpp"
#include "host/headless/runner.hpp"
#include "host/run/dumps.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
#include "host/terminal/terminal.hpp"

namespace host::term::testing {

namespace {

// Started as the driver, this executable runs the terminal host and exits
// before the tests' main. It runs during static initialisation: everything
// the machine and the program need is constant-initialised or set up on
// first use.
int run_as_driver() {
  const char* options = std::getenv(kDriverVariable);
  if (options == nullptr) return 0;
  std::vector<std::string> args;
  std::istringstream words(options);
  for (std::string word; words >> word;) args.push_back(word);
  auto parsed = parse_options(args);
  if (!parsed) {
    std::fprintf(stderr, "driver: %s\n", parsed.error().message.c_str());
    std::_Exit(kStatusUsage);
  }
  BeeperSink crash;
  if (const char* how = std::getenv(kCrashVariable)) {
    const std::string kind = how;
    crash = [kind](uint64_t, bool, uint16_t) {
      if (kind == "terminate") std::terminate();
      if (kind == "segv") ::raise(SIGSEGV);
    };
  }
  // As the program's main does before it starts the terminal.
  remove_temp_files_on_ending_signals();
  int status = run_terminal(*parsed, porutanga::program_entry, crash);
  std::fflush(stdout);
  std::_Exit(status);
}

[[maybe_unused]] const int g_driver = run_as_driver();

}  // namespace

std::string self_path() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string driver_command(const std::string& options) {
  return std::string("env ") + kDriverVariable + "='" + options + "' '" + self_path() + "'";
}

Reference reference_run(std::initializer_list<Tap> taps, int until_ms) {
  std::string script;
  for (const Tap& t : taps) {
    script += std::to_string(t.press_ms) + "ms press " + t.key + "\n";
    script += std::to_string(t.release_ms) + "ms release " + t.key + "\n";
  }
  script += std::to_string(until_ms) + "ms end\n";
  auto parsed = parse_scenario(script, "reference");
  Reference reference;
  if (!parsed) {
    ADD_FAILURE() << parsed.error().message;
    return reference;
  }
  ScenarioPlayer player(std::move(*parsed));
  HeadlessHost headless(player, kDefaultMaxTime);
  pc98::Computer computer(Options{}.settings);
  pc98::RunResult result = computer.run(headless, porutanga::program_entry, "");
  reference.rows = decode_screen(computer.panel().screen().chars);
  reference.final_rows = screen_rows_text(computer.panel().screen().chars);
  reference.cells = cells_dump(computer.panel().screen());
  reference.exited = result.end == pc98::RunResult::End::Exit;
  return reference;
}

namespace {

constexpr int kTimeoutMs = 30000;      // only for a host that never gets there
const char kShip[] = "\xE2\x80\xBB";   // ※
const char kWreck[] = "\xE6\xAD\xBB";  // 死

// The host on a pseudo-terminal of 80 x 25. As a job (`as_job`) it runs in a
// process group of its own under a parent that waits for it as a shell
// does, so that a stop really stops it (the group of a session's leader is
// orphaned, and the system will not stop such a group for SIGTSTP).
class PtySession {
 public:
  PtySession(const std::string& options, bool kitty, bool as_job = false,
             const char* crash = nullptr, int ignored_signal = 0)
      : kitty_(kitty), vt_(pc98::kTextRows, 80) {
    struct winsize size = {static_cast<unsigned short>(pc98::kTextRows), 80, 0, 0};
    const std::string self = self_path();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ != 0) return;
    ::setenv(kDriverVariable, options.c_str(), 1);
    // Not inside tmux, even when the tests are run there.
    ::unsetenv("TMUX");
    if (crash != nullptr) ::setenv(kCrashVariable, crash, 1);
    // Ignored, it stays ignored across exec, as a parent's ignoring does.
    if (ignored_signal != 0) ::signal(ignored_signal, SIG_IGN);
    // SIGQUIT and the crashes would leave core files about.
    struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (as_job) {
      pid_t game = ::fork();
      if (game > 0) {
        ::setpgid(game, game);
        int status = 0;
        while (::waitpid(game, &status, WUNTRACED) == game && WIFSTOPPED(status)) {
        }
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      ::setpgid(0, 0);
      ::signal(SIGTTOU, SIG_IGN);
      ::tcsetpgrp(STDIN_FILENO, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
    }
    ::execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ~PtySession() {
    if (pid_ > 0 && !reaped_) {
      pid_t group = ::tcgetpgrp(master_);
      if (group > 0 && group != pid_) ::kill(-group, SIGKILL);
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // The process group the terminal's keyboard belongs to: the game's.
  pid_t foreground() const { return ::tcgetpgrp(master_); }

  bool started() const { return pid_ > 0; }
  Vt& vt() { return vt_; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // Reads the host's output until `done` holds (true) or the host ends or
  // the time runs out (done() then).
  bool pump_until(const std::function<bool()>& done, int timeout_ms = kTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || !pump(20)) return done();
    }
    return true;
  }

  // Reads what is there within `wait_ms`; false once the host has gone.
  bool pump(int wait_ms) {
    struct pollfd p = {master_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return true;
    char buffer[8192];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    for (const std::string& query : vt_.feed(std::string_view(buffer, static_cast<size_t>(n)))) {
      answer(query);
    }
    return true;
  }

  // Waits for the host to end; its wait status.
  int wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      pump(20);
    }
    reaped_ = true;
    while (pump(20)) {
    }
    return status;
  }

  // Whether any row shows `text`.
  bool shows(std::string_view text) const {
    for (int row = 0; row < pc98::kTextRows; ++row) {
      if (vt_.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Where the ship is: its row, or -1.
  int ship_row() const { return vt_.find(kShip).first; }
  bool wrecked() const { return vt_.find(kWreck).first >= 0; }
  const std::string& output() const { return output_; }

 private:
  void answer(const std::string& query) {
    if (query == "\x1B[6n") {
      send("\x1B[" + std::to_string(vt_.cursor_row() + 1) + ";" +
           std::to_string(vt_.cursor_column() + 1) + "R");
    } else if (query == "\x1B[?u") {
      if (kitty_) send("\x1B[?0u");
    } else if (query == "\x1B[c") {
      send("\x1B[?62;22c");
    }
  }

  bool kitty_;
  Vt vt_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// Kitty protocol keys: press, release.
std::string kitty_press(int code) { return "\x1B[" + std::to_string(code) + "u"; }
std::string kitty_release(int code) { return "\x1B[" + std::to_string(code) + ";1:3u"; }
constexpr int kKittyEnter = 13;
constexpr int kKittySpace = 32;
const char kKittyPowerOff[] = "\x1B[92;5u";  // Ctrl-\ .
const char kFocusOut[] = "\x1B[O";

constexpr int kShipStartRow = 12;
constexpr int kShipColumn = 14;

// From the title screen into a game: the ship at its start.
void start_game(PtySession& s, std::string_view press, std::string_view release) {
  ASSERT_TRUE(s.pump_until([&] { return s.shows("リターンキー"); })) << "no title screen";
  s.send(press);
  s.send(release);
  ASSERT_TRUE(s.pump_until([&] { return s.vt().row_text(4).find("SCORE:") != std::string::npos; }))
      << "no game";
}

void expect_restored(PtySession& s) {
  EXPECT_FALSE(s.vt().alternate_screen());
  EXPECT_TRUE(s.vt().cursor_visible());
  EXPECT_FALSE(s.vt().focus_reports());
  EXPECT_EQ(s.vt().kitty_depth(), 0);
  struct termios t;
  ASSERT_EQ(::tcgetattr(s.master(), &t), 0);
  EXPECT_NE(t.c_lflag & ICANON, 0u);
  EXPECT_NE(t.c_lflag & ECHO, 0u);
  EXPECT_NE(t.c_lflag & ISIG, 0u);
}

TEST(TerminalSession, KittyPressAndReleaseHoldSpaceExactly) {
  // No linger at all: only the release events can end a press, and a press
  // that is not repeated must hold on its own.
  PtySession s("--terminal --speed 0.25 --key-linger 0", true);
  ASSERT_TRUE(s.started());
  start_game(s, kitty_press(kKittyEnter), kitty_release(kKittyEnter));
  EXPECT_EQ(s.vt().kitty_depth(), 1) << "the kitty flags were pushed";
  EXPECT_TRUE(s.vt().focus_reports());
  ASSERT_TRUE(s.pump_until([&] { return s.ship_row() >= 0; }));
  EXPECT_EQ(s.vt().find(kShip).second, kShipColumn);

  for (const std::string& let_go : {kitty_release(kKittySpace), std::string(kFocusOut)}) {
    s.send(kitty_press(kKittySpace));
    ASSERT_TRUE(s.pump_until([&] { return s.ship_row() >= kShipStartRow + 2; }))
        << "held SPACE did not take the ship down";
    s.send(let_go);
    ASSERT_TRUE(s.pump_until([&] { return s.ship_row() >= 0 && s.ship_row() <= kShipStartRow; }))
        << ::testing::PrintToString(let_go) << " did not let the ship rise";
    ASSERT_FALSE(s.wrecked());
  }

  s.send(kKittyPowerOff);
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored(s);
  EXPECT_NE(s.output().find("\x1B[<u"), std::string::npos) << "the kitty flags were popped";
}

TEST(TerminalSession, WithoutKittyKeysLingerAfterTheirLastRepeat) {
  PtySession s("--terminal --speed 0.25 --key-linger 400", false);
  ASSERT_TRUE(s.started());
  start_game(s, "\r", "");
  EXPECT_EQ(s.vt().kitty_depth(), 0);
  ASSERT_TRUE(s.pump_until([&] { return s.ship_row() >= 0; }));

  // Autorepeat: the same byte again and again, far closer than the linger.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (s.ship_row() < kShipStartRow + 2 && std::chrono::steady_clock::now() < deadline) {
    s.send(" ");
    s.pump(100);
  }
  ASSERT_GE(s.ship_row(), kShipStartRow + 2) << "repeated spaces did not hold SPACE";
  // The repeats stop: once the linger is over SPACE is up and the ship rises.
  ASSERT_TRUE(s.pump_until([&] { return s.ship_row() >= 0 && s.ship_row() <= kShipStartRow; }));
  EXPECT_FALSE(s.wrecked());

  s.send("\x1C");  // Ctrl-\ as a byte
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored(s);
}

// RETURN's byte starts the game, and ESC's right after hides it behind the
// prompt: the RETURN still waiting for a repeat that will never come (the
// terminal now repeats ESC) is let go, or it would resume the game at once.
TEST(TerminalSession, WithoutKittyEscRightAfterReturnReachesTheGame) {
  PtySession s("--terminal --key-linger 3000", false);
  ASSERT_TRUE(s.started());
  start_game(s, "\r", "");
  s.send("\x1B");
  ASSERT_TRUE(s.pump_until([&] { return s.shows("A:\\>"); })) << "no prompt";
  // A RETURN held on would resume the game at once, again and again.
  for (int looks = 0; looks < 30; ++looks) {
    s.pump(50);
    ASSERT_TRUE(s.shows("A:\\>") && !s.shows("SCORE:")) << "the game came back, look " << looks;
  }
  s.send("\x1C");
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  expect_restored(s);
}

TEST(TerminalSession, TheProgramsOwnExitLeavesItsLastScreenPrinted) {
  PtySession s("--terminal", false);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.pump_until([&] { return s.shows("リターンキー"); }));
  s.send("\x1B");  // ESC alone on the title screen: the farewell
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored(s);
  Reference ref = reference_run({{"ESC", 1000, 1200}}, 60000);
  ASSERT_TRUE(ref.exited);
  ASSERT_FALSE(ref.final_rows.empty());
  // After the alternate screen is left, the rows follow in the output as
  // lines, with the line breaks the terminal's own settings make of them.
  const std::string after = s.output().substr(s.output().rfind("\x1B[?1049l"));
  std::istringstream lines(ref.final_rows);
  size_t at = 0;
  for (std::string line; std::getline(lines, line);) {
    size_t found = after.find(line + "\r\n", at);
    EXPECT_NE(found, std::string::npos) << "missing: " << line;
    if (found != std::string::npos) at = found + line.size();
  }
}

// 'T' when the process is stopped.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

TEST(TerminalSession, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
  PtySession s("--terminal", true, true);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(
      s.pump_until([&] { return s.vt().row_text(2).find("ポルタンガ") != std::string::npos; }));
  ASSERT_EQ(s.vt().kitty_depth(), 1);
  const pid_t game = s.foreground();
  ASSERT_GT(game, 0);
  ASSERT_NE(game, s.pid());
  ::kill(-game, SIGTSTP);
  ASSERT_TRUE(s.pump_until([&] {
    return !s.vt().alternate_screen() && process_state(game) == 'T';
  })) << "not given back and stopped";
  EXPECT_EQ(s.vt().kitty_depth(), 0);
  EXPECT_TRUE(s.vt().cursor_visible());
  struct termios t;
  ASSERT_EQ(::tcgetattr(s.master(), &t), 0);
  EXPECT_NE(t.c_lflag & ICANON, 0u) << "cooked while stopped";
  ::kill(-game, SIGCONT);
  ASSERT_TRUE(s.pump_until([&] {
    return s.vt().alternate_screen() && s.vt().row_text(2).find("ポルタンガ") != std::string::npos;
  })) << "not taken again and redrawn";
  EXPECT_EQ(s.vt().kitty_depth(), 1);
  s.send(kKittyPowerOff);
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored(s);
}

TEST(TerminalSession, EveryEndingSignalLeavesTheTerminalRestored) {
  // Not SIGXFSZ, which the program ignores (a write past the file size
  // limit fails and is said, as the headless runner does).
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                  SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX}) {
    PtySession s("--terminal", true);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.pump_until([&] { return s.shows("ポルタンガ"); })) << strsignal(sig);
    ASSERT_EQ(s.vt().kitty_depth(), 1);
    ::kill(s.pid(), sig);
    int status = s.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << ": " << status;
    EXPECT_EQ(WTERMSIG(status), sig) << "ended by the signal itself";
    expect_restored(s);
  }
}

// Until the first game the keys and the way out show over the title's
// blank rows; a terminal without key releases is told what that costs and
// what to use; none of it stays once RETURN has started the game.
TEST(TerminalSession, TheStartNotesShowUntilTheFirstGame) {
  for (const bool kitty : {true, false}) {
    PtySession s("--terminal", kitty);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.pump_until([&] { return s.shows("リターンキー") && s.shows("Ctrl-C quits"); }))
        << "kitty " << kitty;
    EXPECT_TRUE(s.shows("Hold SPACE to sink, let go to climb; \xE2\x86\x92 fires; ESC hides"));
    EXPECT_EQ(s.shows("sends no key releases"), !kitty);
    start_game(s, kitty ? kitty_press(kKittyEnter) : "\r", kitty ? kitty_release(kKittyEnter) : "");
    EXPECT_TRUE(s.pump_until([&] { return !s.shows("Ctrl-C quits"); })) << "kitty " << kitty;
    EXPECT_FALSE(s.shows("SPACE to sink"));
    EXPECT_FALSE(s.shows("no key releases"));
    s.send(kitty ? kKittyPowerOff : "\x1C");
    const int status = s.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// Ctrl-C in play leaves as a terminal player expects: at once, the
// terminal put back, and as the power-off key does, not as a signal.
TEST(TerminalSession, CtrlCLeavesCleanlyInEveryForm) {
  struct Case {
    const char* name;
    bool kitty;
    std::string ctrl_c;
  };
  const Case cases[] = {
      {"a plain byte", false, "\x03"},
      {"a kitty key", true, "\x1B[99;5u"},
      {"a kitty key, Ctrl-Shift", true, "\x1B[99;6u"},
  };
  for (const Case& c : cases) {
    PtySession s("--terminal", c.kitty);
    ASSERT_TRUE(s.started());
    start_game(s, c.kitty ? kitty_press(kKittyEnter) : "\r",
               c.kitty ? kitty_release(kKittyEnter) : "");
    s.send(c.ctrl_c);
    int status = s.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << c.name << ": " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    expect_restored(s);
  }
}

// A signal the process was started ignoring (an output's reader may leave
// without ending the run) ends nothing, so the game plays on.
TEST(TerminalSession, AnIgnoredSignalStaysIgnored) {
  for (int sig : {SIGPIPE, SIGUSR1}) {
    PtySession s("--terminal", true, false, nullptr, sig);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.pump_until([&] { return s.shows("ポルタンガ"); })) << strsignal(sig);
    ::kill(s.pid(), sig);
    start_game(s, kitty_press(kKittyEnter), kitty_release(kKittyEnter));
    EXPECT_TRUE(s.vt().alternate_screen()) << strsignal(sig);
    s.send(kKittyPowerOff);
    int status = s.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(sig) << ": " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(sig);
    expect_restored(s);
  }
}

TEST(TerminalSession, ACrashLeavesTheTerminalRestored) {
  struct Case {
    const char* crash;
    int signal;
  };
  for (const Case& c : {Case{"terminate", SIGABRT}, Case{"segv", SIGSEGV}}) {
    PtySession s("--terminal", true, false, c.crash);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.pump_until([&] { return s.shows("リターンキー"); })) << "no title screen";
    // The first sound comes with the first game.
    s.send(kitty_press(kKittyEnter));
    s.send(kitty_release(kKittyEnter));
    int status = s.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << c.crash << ": " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.crash;
    expect_restored(s);
  }
}

// A private directory for files the host writes.
struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/porutanga-term-XXXXXX";
    path = ::mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~TempDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST(TerminalSession, AScriptPlaysAgainstTheRealClock) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  {
    std::ofstream script(dir.path + "/game.scn");
    script << "1500ms tap RETURN\n+600ms text " << dir.path << "/game.txt\n+100ms end\n";
  }
  PtySession s("--terminal --script " + dir.path + "/game.scn", false);
  ASSERT_TRUE(s.started());
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = dir.read("game.txt");
  EXPECT_NE(text.find("SCORE:"), std::string::npos) << text;
  expect_restored(s);
}

// --wav is the run's, not a host's: a scripted run in the terminal writes
// the headless runner's sound, sample for sample.
TEST(TerminalSession, AScriptedRunWritesTheHeadlessRunnersSound) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string script = dir.path + "/tune.scn";
  {
    std::ofstream out(script);
    out << "300ms tap RETURN\n+900ms end\n";
  }
  PtySession s("--terminal --speed 4 --script " + script + " --wav " + dir.path + "/terminal.wav",
               false);
  ASSERT_TRUE(s.started());
  const int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored(s);
  auto parsed = parse_options({"--headless", script, "--wav", dir.path + "/headless.wav"});
  ASSERT_TRUE(parsed);
  ASSERT_EQ(run_headless(*parsed, porutanga::program_entry), 0);
  const std::string headless = dir.read("headless.wav");
  ASSERT_GT(headless.size(), 44u + 2 * 48000) << "a second of sound and its header";
  EXPECT_NE(headless.find_first_not_of('\0', 44), std::string::npos) << "silent";
  EXPECT_TRUE(dir.read("terminal.wav") == headless) << "the two sounds differ";
}

// One hold of SPACE played as a slow autorepeat: its byte, the first repeat
// 660 ms later (plain X's delay), then five a second for the rest of 1.5 s.
// The rate is slow so that a byte would have to reach the host a fifth of a
// second late to look like a key let go: the exact margins, at plain X's
// rate, are tested on a scripted clock (terminal_keys_test.cpp). What the
// machine saw, from the recording, and when the bytes really went.
constexpr int kHoldDelayMs = 660;
constexpr int kHoldIntervalMs = 200;
constexpr int kHoldLastMs = 1500;
constexpr int kHoldEndMs = 3000;
// Long, so that the first repeat is not waited for by a hair.
constexpr int kHoldLingerMs = 1500;

struct PlayedHold {
  std::vector<std::pair<double, std::string>> space;  // machine s, press/release
  double end_s = -1;                                  // machine s of the switch-off
  std::string recording;
  double repeated_ms = 0;  // first byte to last, as sent
  double ended_ms = 0;     // first byte to the switch-off, as sent
  double latest_ms = 0;    // the most any byte was sent after its time
};

PlayedHold play_hold() {
  PlayedHold played;
  TempDir dir;
  // The keys as the terminal reported them: on the title screen the game
  // reads no SPACE, so a release held for its read (--taps hold) would come
  // only by the hold's bound.
  PtySession s("--terminal --taps poll --key-linger " + std::to_string(kHoldLingerMs) +
                   " --record " + dir.path + "/hold.scn",
               false);
  if (dir.path.empty() || !s.started() || !s.pump_until([&] { return s.shows("リターンキー"); })) {
    ADD_FAILURE() << "no title screen";
    return played;
  }
  using Clock = std::chrono::steady_clock;
  using Ms = std::chrono::duration<double, std::milli>;
  const Clock::time_point start = Clock::now();
  std::vector<int> bytes{0};
  for (int t = kHoldDelayMs; t <= kHoldLastMs; t += kHoldIntervalMs) bytes.push_back(t);
  auto send_at = [&](int t, std::string_view what) {
    const Clock::time_point due = start + std::chrono::milliseconds(t);
    while (Clock::now() < due) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
      s.pump(static_cast<int>(std::max<int64_t>(0, left.count())));
    }
    s.send(what);
    const Clock::time_point sent = Clock::now();
    played.latest_ms = std::max(played.latest_ms, Ms(sent - due).count());
    return Ms(sent - start).count();
  };
  for (int t : bytes) played.repeated_ms = send_at(t, " ");
  played.ended_ms = send_at(kHoldEndMs, "\x1C");
  const int status = s.wait_exit();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  played.recording = dir.read("hold.scn");
  std::istringstream lines(played.recording);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find(' ');
    if (line.size() > 4 && line.compare(line.size() - 4, 4, " end") == 0) {
      played.end_s = std::stod(line);
      continue;
    }
    const size_t at = line.find(" SPACE");
    if (at == std::string::npos) continue;
    played.space.emplace_back(std::stod(line), line.substr(space + 1, at - space - 1));
  }
  return played;
}

TEST(TerminalSession, AHeldKeyThroughTheRepeatDelayStaysHeldAndEndsWithItsRepeats) {
  // Within these the hold's margins are kept: a test that sent a byte
  // later than that, or a host whose machine time fell that far behind the
  // wall clock between the press and the switch-off, played a hold that
  // shows nothing, and it is played again.
  constexpr double kOnTimeMs = 100;
  std::string busy;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const PlayedHold played = play_hold();
    ASSERT_FALSE(played.space.empty()) << "SPACE was never pressed:\n" << played.recording;
    ASSERT_GE(played.end_s, played.space[0].first) << played.recording;
    const double machine_ms = (played.end_s - played.space[0].first) * 1000;
    const double behind_ms = played.ended_ms - machine_ms;
    if (played.latest_ms > kOnTimeMs || behind_ms > kOnTimeMs) {
      busy += "\n  sent up to " + std::to_string(played.latest_ms) + " ms late, machine " +
              std::to_string(behind_ms) + " ms behind";
      continue;
    }
    ASSERT_EQ(played.space.size(), 2u) << "SPACE went up in the middle of the hold:\n"
                                       << played.recording;
    EXPECT_EQ(played.space[0].second, "press");
    EXPECT_EQ(played.space[1].second, "release");
    const double held_ms = (played.space[1].first - played.space[0].first) * 1000;
    EXPECT_GT(held_ms, played.repeated_ms) << "let go before the repeats stopped";
    // About two repeats after the last: not the linger nor the repeat delay
    // learnt (660 ms and a little more).
    EXPECT_LT(held_ms, played.repeated_ms + 3 * kHoldIntervalMs)
        << "let go too long after the repeats stopped";
    return;
  }
  GTEST_SKIP() << "three times too busy to play the hold on time:" << busy;
}

TEST(TerminalSession, RecordWritesTheKeysAsAReplayableScenario) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string file = dir.path + "/keys.scn";
  // Every key as it came (the tap of SPACE just before the switch-off is
  // not held for a read that never comes).
  PtySession s("--terminal --taps poll --record " + file, true);
  ASSERT_TRUE(s.started());
  start_game(s, kitty_press(kKittyEnter), kitty_release(kKittyEnter));
  s.send(kitty_press(kKittySpace));
  s.send(kitty_release(kKittySpace));
  s.send(kKittyPowerOff);
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  const std::string text = dir.read("keys.scn");
  for (const char* line :
       {" press RETURN\n", " release RETURN\n", " press SPACE\n", " release SPACE\n", " end\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  auto parsed = load_scenario(file);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ((*parsed).commands.size(), 5u);
  // Replayed on the virtual clock, the recording plays the same game.
  ScenarioPlayer player(std::move(*parsed));
  HeadlessHost headless(player, kDefaultMaxTime);
  pc98::Computer computer(Options{}.settings);
  pc98::RunResult result = computer.run(headless, porutanga::program_entry, "");
  EXPECT_EQ(result.end, pc98::RunResult::End::PowerOff);
  EXPECT_NE(screen_rows_text(computer.panel().screen().chars).find("SCORE:"), std::string::npos);
}

// Where the terminal reports releases, two keys are held together as long
// as they are: → pressed and let go while SPACE is held leaves SPACE held.
TEST(TerminalSession, KittyHoldsTwoKeysTogether) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string file = dir.path + "/keys.scn";
  PtySession s("--terminal --record " + file, true);
  ASSERT_TRUE(s.started());
  start_game(s, kitty_press(kKittyEnter), kitty_release(kKittyEnter));
  s.send(kitty_press(kKittySpace));
  s.pump(100);
  s.send("\x1B[C");
  s.pump(100);
  s.send("\x1B[1;1:3C");
  s.pump(100);
  s.send(kitty_release(kKittySpace));
  s.pump(50);
  s.send(kKittyPowerOff);
  int status = s.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  const std::string text = dir.read("keys.scn");
  size_t at = 0;
  for (const char* line :
       {" press SPACE\n", " press RIGHT\n", " release RIGHT\n", " release SPACE\n"}) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in order in\n" << text;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace host::term::testing
