// The terminal host inside tmux, on a server of its own (tmux -L), in a
// session of 80 x 25: what a person sees there, read back with
// capture-pane, against the machine's own screen from a headless run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/host.hpp"
#include "terminal_session.hpp"
#include "terminal_vt.hpp"

namespace host::term::testing {
namespace {

constexpr int kTimeoutMs = 30000;  // only for a host that never gets there

std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

bool have_tmux() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

class Tmux {
 public:
  explicit Tmux(const std::string& command, int columns = 80, int rows = pc98::kTextRows) {
    static int serial = 0;
    socket_ = "porutanga-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " -s game " + quote(command));
  }
  ~Tmux() { tmux("kill-server"); }

  std::string tmux(const std::string& args) const {
    return run("tmux -L " + socket_ + " -f /dev/null " + args);
  }
  std::vector<std::string> capture() const {
    std::vector<std::string> lines;
    std::istringstream text(tmux("capture-pane -p -t game"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // The pane with its colours, cell by cell. capture-pane -e says a colour
  // only where it changes, also from one row to the next, so the rows are
  // played in order through a model terminal; -N keeps the spaces at the
  // rows' ends, which carry a background too.
  Vt coloured(int columns = 80, int rows = pc98::kTextRows) const {
    Vt vt(rows, columns);
    std::istringstream text(tmux("capture-pane -p -e -N -t game"));
    for (std::string line; std::getline(text, line);) vt.feed(line + "\r\n");
    return vt;
  }
  std::string format(const std::string& name) const {
    std::string out = tmux("display-message -p -t game " + quote("#{" + name + "}"));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  bool shows(const std::string& text) const {
    for (const std::string& line : capture()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool wait_for(const std::function<bool()>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  // The process the pane started first, and its first child.
  pid_t pane_pid() const { return static_cast<pid_t>(std::atoi(format("pane_pid").c_str())); }

 private:
  std::string socket_;
};

const char kPrompt[] = "リターンキー";

// The rows as capture-pane gives them: trailing spaces dropped, and no line
// at all for the empty rows at the bottom.
std::vector<std::string> as_captured(std::vector<std::string> rows) {
  for (std::string& row : rows) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
  }
  return rows;
}

void pad(std::vector<std::string>& rows) { rows.resize(pc98::kTextRows); }

TEST(TerminalTmux, TheTitleScreenShowsItsTextsAtTheirPlaces) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Reference ref = reference_run({}, 3000);
  std::vector<std::string> expected = as_captured(ref.rows);
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const std::string& r) {
    return r.find(kPrompt) != std::string::npos;
  }));
  Tmux t(driver_command("--terminal"));
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen";
  // The prompt can be there before the rest of the frame has reached tmux.
  std::vector<std::string> shown;
  t.wait_for([&] {
    shown = t.capture();
    pad(shown);
    return shown == expected;
  });
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(t.format("alternate_on"), "1");
}

int score_of(const Tmux& t) {
  for (const std::string& line : t.capture()) {
    size_t at = line.find("SCORE:");
    if (at != std::string::npos && (at == 0 || line[at - 1] != 'I')) {
      return std::atoi(line.c_str() + at + 6);
    }
  }
  return -1;
}

TEST(TerminalTmux, AGameInProgressShowsShipScoreAndCave) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  // Slowed down, so that the ship, left alone, takes its time to crash.
  Tmux t(driver_command("--terminal --speed 0.1"));
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen";
  t.tmux("send-keys -t game Enter");
  ASSERT_TRUE(t.wait_for([&] { return score_of(t) >= 0; })) << "no game";

  // The ship ※ in its column, padded to its two cells.
  EXPECT_TRUE(t.wait_for([&] {
    for (const std::string& line : t.capture()) {
      if (line.find("              \xE2\x80\xBB") == 0) return true;
    }
    return false;
  })) << "no ship in column 14";

  // The score runs.
  const int first = score_of(t);
  ASSERT_TRUE(t.wait_for([&] { return score_of(t) > first; })) << "the score stands still";

  // The cave's roof and floor: graphics rows all set, drawn as background.
  Reference ref = reference_run({{"RETURN", 1500, 1700}}, 2500);
  std::vector<std::string> cells;
  std::istringstream text(ref.cells);
  for (std::string line; std::getline(text, line);) cells.push_back(line);
  // A capture can fall between two frames of a slow (sanitized, loaded)
  // run; the bands must show in colour within a few captures. Every cell of
  // them has a background other than black (the machine's colour 0) and
  // the terminal's own.
  int bands = 0;
  std::string missing;
  EXPECT_TRUE(t.wait_for([&] {
    const Vt vt = t.coloured();
    bands = 0;
    missing.clear();
    for (size_t row = 0; row < cells.size(); ++row) {
      if (cells[row] != std::string(80, '#')) continue;
      ++bands;
      for (int column = 0; column < 80; ++column) {
        if (vt.at(static_cast<int>(row), column).bg <= 0) {
          missing.append(" ")
              .append(std::to_string(row))
              .append(":")
              .append(std::to_string(column));
          break;
        }
      }
    }
    return missing.empty();
  })) << "rows with a cell without colour (row:column):"
      << missing;
  EXPECT_GE(bands, 2) << "roof and floor";
}

TEST(TerminalTmux, SigtermLeavesTheTerminalAsItWas) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  char pattern[] = "/tmp/porutanga-tmux-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string d = dir.string();
  // "done" comes once "after" is complete: the shell makes a file before the
  // command that writes it starts.
  Tmux t("sh -c " +
         quote("stty -g > " + d + "/before; " + driver_command("--terminal") + "; echo $? > " + d +
               "/status; stty -g > " + d + "/after; : > " + d + "/done; sleep 600"));
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen";
  // The shell's child is the host.
  std::ifstream children("/proc/" + std::to_string(t.pane_pid()) + "/task/" +
                         std::to_string(t.pane_pid()) + "/children");
  pid_t host = 0;
  children >> host;
  ASSERT_GT(host, 0);
  ASSERT_EQ(::kill(host, SIGTERM), 0);
  ASSERT_TRUE(t.wait_for([&] { return std::filesystem::exists(dir / "done"); }));
  auto read = [&](const char* name) {
    std::ifstream in(dir / name);
    std::string s;
    std::getline(in, s);
    return s;
  };
  EXPECT_EQ(read("status"), std::to_string(128 + SIGTERM)) << "ended by the signal itself";
  EXPECT_EQ(read("after"), read("before")) << "terminal settings";
  // tmux may not have read the host's last bytes yet when the shell is done.
  t.wait_for([&] {
    return t.format("alternate_on") == "0" && t.format("cursor_flag") == "1" && !t.shows(kPrompt);
  });
  EXPECT_EQ(t.format("alternate_on"), "0");
  EXPECT_EQ(t.format("cursor_flag"), "1");
  EXPECT_FALSE(t.shows(kPrompt)) << "the game's picture stayed behind";
  std::filesystem::remove_all(dir);
}

TEST(TerminalTmux, ATooSmallTerminalIsToldSoAndPlayResumesWhenItGrows) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux t(driver_command("--terminal"), 60, 20);
  ASSERT_TRUE(t.wait_for([&] { return t.shows("needs 80 x 25"); })) << "no message";
  EXPECT_TRUE(t.wait_for([&] { return t.shows("This terminal is 60 x 20"); }));
  EXPECT_FALSE(t.shows(kPrompt));
  t.tmux("resize-window -t game -x 100 -y 30");
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen after growing";
  EXPECT_FALSE(t.shows("needs 80 x 25"));
  // Centred in the larger terminal: the title's first row two rows down,
  // ten columns in.
  Reference ref = reference_run({}, 3000);
  const std::string title = std::string(10, ' ') + ref.rows[0];
  std::string shown;
  t.wait_for([&] {
    const std::vector<std::string> rows = t.capture();
    shown = rows.size() > 2 ? rows[2] : "";
    return shown == title;
  });
  EXPECT_EQ(shown, title);
  t.tmux("resize-window -t game -x 79 -y 30");
  ASSERT_TRUE(t.wait_for([&] { return t.shows("This terminal is 79 x 30"); }));
}

}  // namespace
}  // namespace host::term::testing
