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

#include "fixtures/terminal_session.hpp"
#include "fixtures/terminal_vt.hpp"
#include "host/terminal/notes.hpp"
#include "machine/host.hpp"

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

void pad(std::vector<std::string>& rows, int count = pc98::kTextRows) {
  rows.resize(static_cast<size_t>(count));
}

// The pane's rows (padded to `count`) once they are `expected`, or as they
// last were when the wait ran out: a frame reaches tmux in pieces.
std::vector<std::string> shown_once(Tmux& t, const std::vector<std::string>& expected,
                                    int count = pc98::kTextRows) {
  std::vector<std::string> shown;
  t.wait_for([&] {
    shown = t.capture();
    pad(shown, count);
    return shown == expected;
  });
  return shown;
}

// The host's start notes inside tmux (which reports no key releases), as
// many rows of 76 columns as they take.
std::vector<std::string> tmux_notes() {
  Surroundings around;
  around.tmux = true;
  return start_notes(around, 76);
}

// `rows` with `notes` laid over the lowest run of empty rows that holds
// them all, as the host shows them over the title screen.
std::vector<std::string> with_notes(std::vector<std::string> rows,
                                    const std::vector<std::string>& notes) {
  const size_t n = notes.size();
  for (size_t end = rows.size(); end >= n && end > 0; --end) {
    bool empty = true;
    for (size_t r = end - n; r < end; ++r) empty = empty && rows[r].empty();
    if (!empty) continue;
    for (size_t i = 0; i < n; ++i) rows[end - n + i] = notes[i];
    break;
  }
  return rows;
}

TEST(TerminalTmux, TheTitleScreenShowsItsTextsAtTheirPlaces) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Reference ref = reference_run({}, 3000);
  std::vector<std::string> expected = as_captured(ref.rows);
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const std::string& r) {
    return r.find(kPrompt) != std::string::npos;
  }));
  // Over its blank rows, the host's notes until the first game.
  expected = with_notes(expected, tmux_notes());
  Tmux t(driver_command("--terminal"));
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen";
  // The prompt can be there before the rest of the frame has reached tmux.
  std::vector<std::string> shown = shown_once(t, expected);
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
  // Across the terminal's width, not in a narrow column.
  ASSERT_TRUE(t.wait_for([&] {
    return t.shows("The game needs 80 x 24. This terminal is 60 x 20:");
  })) << "no message";
  EXPECT_TRUE(t.shows("Ctrl-C quits."));
  EXPECT_FALSE(t.shows(kPrompt));
  // Grown to just the rows the notes need below the picture.
  const std::vector<std::string> notes = tmux_notes();
  const int rows = pc98::kTextRows + static_cast<int>(notes.size());
  t.tmux("resize-window -t game -x 100 -y " + std::to_string(rows));
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen after growing";
  EXPECT_FALSE(t.shows("needs 80 x 24"));
  // Centred across, ten columns in; with the notes' rows below it, it
  // stands at the top.
  Reference ref = reference_run({}, 3000);
  std::vector<std::string> expected = as_captured(ref.rows);
  for (std::string& row : expected) {
    if (!row.empty()) row.insert(0, 10, ' ');
  }
  for (const std::string& note : notes) expected.push_back(std::string(10, ' ') + note);
  std::vector<std::string> shown = shown_once(t, expected, rows);
  EXPECT_EQ(shown, expected);
  t.tmux("resize-window -t game -x 79 -y 30");
  ASSERT_TRUE(t.wait_for([&] { return t.shows("This terminal is 79 x 30"); }));
  t.tmux("resize-window -t game -x 80 -y 23");
  ASSERT_TRUE(t.wait_for([&] { return t.shows("This terminal is 80 x 23"); }));
}

// The columns a row of the title takes: its kana and kanji (U+3000 and
// up, three bytes in UTF-8 from E3) two each.
size_t columns_of(const std::string& row) {
  size_t width = 0;
  for (char c : row) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) width += b >= 0xE3 ? 2 : 1;
  }
  return width;
}

// Wide but with too few rows below for them: the notes beside the picture,
// which stands at the left until the first game, then in the middle.
TEST(TerminalTmux, TheNotesGoBesideThePictureWhereTheColumnsAllow) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Surroundings around;
  around.tmux = true;
  const std::vector<std::string> notes = start_notes(around, 38);
  ASSERT_LE(notes.size(), 25u);
  Reference ref = reference_run({}, 3000);
  std::vector<std::string> expected = ref.rows;
  for (size_t i = 0; i < notes.size(); ++i) {
    std::string& row = expected[25 - notes.size() + i];
    row = as_captured({row})[0];
    const size_t width = columns_of(row);
    row += std::string(82 - width, ' ') + notes[i];
  }
  expected = as_captured(expected);
  Tmux t(driver_command("--terminal"), 120, 25);
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen";
  std::vector<std::string> shown = shown_once(t, expected);
  EXPECT_EQ(shown, expected);
  t.tmux("send-keys -t game Enter");
  const std::string title = std::string(20, ' ') + ref.rows[0];
  EXPECT_TRUE(t.wait_for([&] {
    shown = t.capture();
    return !shown.empty() && shown[0] == title && !t.shows("Ctrl-C quits");
  })) << "not centred, or the notes stayed";
}

// 80 x 24, the common size: the picture without one row that is blank at
// the time, the title's bottom row, then in play a row below the cave.
TEST(TerminalTmux, On80x24ABlankRowIsLeftOut) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Reference ref = reference_run({}, 3000);
  std::vector<std::string> title = as_captured(ref.rows);
  ASSERT_TRUE(title.back().empty()) << "the title's last row is blank";
  title.pop_back();
  title = with_notes(title, tmux_notes());
  Tmux t(driver_command("--terminal --speed 0.1"), 80, 24);
  ASSERT_TRUE(t.wait_for([&] { return t.shows(kPrompt); })) << "no title screen";
  std::vector<std::string> shown = shown_once(t, title, 24);
  EXPECT_EQ(shown, title);

  t.tmux("send-keys -t game Enter");
  ASSERT_TRUE(t.wait_for([&] { return score_of(t) >= 0; })) << "no game";
  // Every row of the game's picture but one blank one, in its place.
  Reference game = reference_run({{"RETURN", 1500, 1700}}, 1800);
  std::vector<std::string> rows = as_captured(game.rows);
  std::vector<std::string> cells;
  std::istringstream text(game.cells);
  for (std::string line; std::getline(text, line);) cells.push_back(line);
  ASSERT_EQ(rows.size(), 25u);
  ASSERT_EQ(cells.size(), 25u);
  // The ship, the score and the cave's upper rows stand above the rows
  // left out, which are blank below the cave.
  EXPECT_TRUE(rows[24].empty() && cells[24] == std::string(80, '.')) << cells[24];
  EXPECT_TRUE(t.wait_for([&] {
    shown = t.capture();
    pad(shown, 24);
    bool ship = false;
    for (size_t row = 6; row <= 18; ++row) ship = ship || shown[row].find("\xE2\x80\xBB") == 14;
    return shown[4].find("SCORE:") == 10 && ship;
  })) << "no score or no ship in its place";
}

}  // namespace
}  // namespace host::term::testing
