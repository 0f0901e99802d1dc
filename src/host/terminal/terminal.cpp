#include "host/terminal/terminal.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/audio/sdl_beeper.hpp"
#include "host/common/keys.hpp"
#include "host/common/say.hpp"
#include "host/common/text_decode.hpp"
#include "host/run/live_host.hpp"
#include "host/run/session.hpp"
#include "host/run/status.hpp"
#include "host/terminal/held_keys.hpp"
#include "host/terminal/input.hpp"
#include "host/terminal/notes.hpp"
#include "host/terminal/render.hpp"
#include "host/terminal/tty.hpp"

namespace host {

namespace {

using term::InputEvent;

// How long the terminal may take to answer the start-up questions; a
// terminal that has not answered by then answers nothing.
constexpr uint64_t kProbeTimeout = 1000 * pc98::kNanosPerMilli;
// A character whose width terminals disagree on: ※ (U+203B), the ship.
constexpr char kAmbiguousSample[] = "\xE2\x80\xBB";
// The rest of an escape sequence comes at once; an ESC alone for this long
// was the ESC key.
constexpr uint64_t kEscapeWait = 50 * pc98::kNanosPerMilli;
constexpr size_t kReadChunk = 4096;
// The notes are as wide as the picture, less a margin for characters a
// terminal may draw wider.
constexpr int kNoteWidth = term::kColumns - 4;
// Beside the picture: a column between, and no narrower than this.
constexpr int kNoteGap = 2;
constexpr int kNarrowestBeside = 24;

uint64_t wall_now() { return Pacer::monotonic_ns(); }

// Waits until `in` or `wake` is readable or `timeout` ns have passed
// (pc98::kNever: no limit). Returns whether `in` is readable.
bool wait_readable(int in, int wake, uint64_t timeout) {
  struct pollfd fds[2] = {{in, POLLIN, 0}, {wake, POLLIN, 0}};
  struct timespec ts;
  struct timespec* limit = nullptr;
  if (timeout != pc98::kNever) {
    ts.tv_sec = static_cast<time_t>(timeout / pc98::kNanosPerSecond);
    ts.tv_nsec = static_cast<long>(timeout % pc98::kNanosPerSecond);
    limit = &ts;
  }
  int n = ::ppoll(fds, wake >= 0 ? 2 : 1, limit, nullptr);
  return n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

struct Probe {
  bool kitty = false;
  bool ambiguous_wide = false;
};

// Asks the terminal how wide it draws ※ and whether it speaks the kitty
// keyboard protocol. Its answer to the device attributes query comes after
// the others, so once it is in, nothing else will come.
Probe probe(term::Tty& tty) {
  std::string ask = term::seq::kHome;
  ask += kAmbiguousSample;
  ask += term::seq::kQueryCursorPosition;
  ask += term::seq::kQueryKittyFlags;
  ask += term::seq::kQueryDeviceAttributes;
  Probe probe;
  if (!tty.write_all(ask)) return probe;
  term::InputParser parser;
  std::vector<InputEvent> events;
  const uint64_t deadline = wall_now() + kProbeTimeout;
  bool done = false;
  while (!done) {
    const uint64_t now = wall_now();
    if (now >= deadline) break;
    if (!wait_readable(tty.in(), -1, deadline - now)) continue;
    char buffer[kReadChunk];
    ssize_t n = ::read(tty.in(), buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    events.clear();
    parser.feed(std::string_view(buffer, static_cast<size_t>(n)), events);
    for (const InputEvent& e : events) {
      if (e.type == InputEvent::Type::CursorReport) {
        // ※ was printed in column 1: the cursor stands after it.
        probe.ambiguous_wide = e.column - 1 >= 2;
      } else if (e.type == InputEvent::Type::KittyFlags) {
        probe.kitty = true;
      } else if (e.type == InputEvent::Type::DeviceAttributes) {
        done = true;
      }
    }
  }
  tty.write_all(term::seq::kClearScreen);
  return probe;
}

class TerminalHost final : public LiveHost {
 public:
  TerminalHost(term::Tty& tty, const Probe& probe, const Options& options, ScenarioPlayer* player,
               Recorder& recorder, const BeeperSink& beeper)
      : LiveHost(Pace{options.player.speed, pc98::kNever, options.player.taps}, wall_now, player,
                 &recorder),
        tty_(tty),
        kitty_(probe.kitty),
        beeper_(beeper),
        keys_(options.player.key_linger, [this](uint8_t code, bool held) { held_key(code, held); }),
        renderer_(probe.ambiguous_wide) {
    around_.key_releases = probe.kitty;
    around_.tmux = inside_tmux();
  }

  // Before the machine starts: a terminal too small shows its message.
  void start() { check_size(); }

  // The sound device, when the beeper is to be heard.
  void set_sound(SdlBeeper* sound, double clock_hz) {
    sound_ = sound;
    volume_ = sound->volume();
    clock_hz_ = clock_hz;
  }

  // Switched off by the person (the power-off key) or by the terminal's
  // going away, not by the program or the script.
  bool switched_off() const { return power_off_; }

  void beeper(uint64_t time, bool on, uint16_t count) override {
    if (beeper_) beeper_(time, on, count);
    if (sound_ != nullptr) sound_->change(time, on, count, clock_hz_);
  }

 private:
  Turn attend(pc98::Panel& panel) override {
    panel_ = &panel;
    bool resumed = service_signals();
    // While the terminal is too small the machine stands still.
    while (paused_ && !power_off_) {
      wait_paused();
      service_signals();
      resumed = true;
    }
    if (power_off_) return Turn::Off;
    return resumed ? Turn::Resumed : Turn::Go;
  }

  // Asleep until `until`, a key, or a held key's end.
  void wait(uint64_t until, uint64_t wall) override {
    uint64_t wake = std::min(until, keys_.next_expiry());
    if (parser_.pending()) wake = std::min(wake, escape_deadline_);
    if (wake > wall && wait_readable(tty_.in(), tty_.wake_fd(), wake - wall)) {
      read_input(wall_now());
    }
  }

  bool take_input(pc98::Panel& panel, uint64_t at, uint64_t wall) override {
    if (parser_.pending() && wall >= escape_deadline_) {
      std::vector<InputEvent> events;
      parser_.flush(events);
      queue_.insert(queue_.end(), events.begin(), events.end());
    }
    acted_ = false;
    pressed_.fill(false);
    reached_ = at;
    // Keys went up while the machine stood still; they go up for it now,
    // at the time it sees them.
    if (release_pending_) {
      release_pending_ = false;
      release_all();
    }
    drain(wall);
    // A key pressed just now is seen by the program before it lingers out.
    if (!acted_) keys_.expire(wall);
    if (power_off_) {
      panel.controls().power_off();
      return true;
    }
    return acted_;
  }

  bool show(pc98::Panel& panel) override {
    if (paused_ || !tty_.entered()) {
      renderer_.pass(panel.screen());
      return false;
    }
    out_.clear();
    const bool changed = renderer_.render(panel.screen(), out_);
    // Cut short by a stop: the next frame starts from a clean screen.
    if (changed && !tty_.write_all(out_)) renderer_.invalidate();
    return changed;
  }

  void unseen(pc98::Panel& panel) override { renderer_.pass(panel.screen()); }

  void hand_sound(uint64_t horizon, uint64_t clock, uint64_t wall) override {
    if (sound_ != nullptr) sound_->feed(horizon, clock, wall);
  }
  bool sounding() const override { return sound_ != nullptr && sound_->sounding(); }
  uint64_t sound_needed_by(uint64_t horizon) const override {
    return sound_ != nullptr ? sound_->needed_by(horizon) : pc98::kNever;
  }

  void held_key(uint8_t code, bool held) {
    if (panel_ == nullptr) return;
    set_key(*panel_, code, held, reached_);
    acted_ = true;
    if (held) pressed_[code] = true;
    // RETURN starts the first game: the notes have been read by then.
    if (held && code == kKeyReturn && !started_) {
      started_ = true;
      place_notes();
    }
  }

  // The sound off, or back at its volume; nothing to do without sound.
  void toggle_mute() {
    if (sound_ == nullptr) return;
    muted_ = !muted_;
    sound_->set_volume(muted_ ? 0 : volume_);
  }

  static bool inside_tmux() {
    const char* tmux = std::getenv("TMUX");
    return tmux != nullptr && *tmux != '\0';
  }

  // Where the picture goes, and the start notes until the first game has
  // started: all of them in the rows below the picture where there are
  // enough, else beside it where the columns are wide enough (the picture
  // at the left), else over its blank rows; the picture centred otherwise.
  void place_notes() {
    const int spare_rows = rows_ - picture_rows_;
    const int spare_columns = columns_ - term::kColumns;
    int origin_row = spare_rows / 2;
    int origin_column = spare_columns / 2;
    std::vector<std::string> notes;
    term::NoteArea area;
    // A script plays for nobody reading them.
    if (!started_ && player() == nullptr) {
      notes = start_notes(around_, kNoteWidth);
      const auto lines = static_cast<int>(notes.size());
      const int beside_width = std::min(kNoteWidth, spare_columns - kNoteGap);
      if (spare_rows >= lines) {
        origin_row = (spare_rows - lines) / 2;
        area = {origin_row + picture_rows_, origin_column, lines};
      } else if (beside_width >= kNarrowestBeside) {
        std::vector<std::string> narrow = start_notes(around_, beside_width);
        const auto narrow_lines = static_cast<int>(narrow.size());
        if (narrow_lines <= picture_rows_) {
          notes = std::move(narrow);
          origin_column = 0;
          // Level with the picture's bottom rows, where the eye is.
          area = {origin_row + picture_rows_ - narrow_lines, term::kColumns + kNoteGap,
                  narrow_lines};
        }
      }
    }
    renderer_.set_origin(origin_row, origin_column);
    renderer_.set_notes(std::move(notes), area);
  }

  void read_input(uint64_t wall) {
    char buffer[kReadChunk];
    ssize_t n = ::read(tty_.in(), buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: nobody is left to play.
      power_off_ = true;
      return;
    }
    if (n < 0) return;
    std::vector<InputEvent> events;
    parser_.feed(std::string_view(buffer, static_cast<size_t>(n)), events);
    if (parser_.pending()) escape_deadline_ = wall + kEscapeWait;
    queue_.insert(queue_.end(), events.begin(), events.end());
  }

  // Handles the input that has come, up to the first that would take back a
  // key pressed in this same go: a press and its release read together
  // (a quick tap, a slow terminal) must reach the program as a press first,
  // so the release waits for the next call, at a later machine time.
  void drain(uint64_t wall) {
    while (!queue_.empty()) {
      const InputEvent& e = queue_.front();
      if (takes_back(e)) return;
      handle(e, wall);
      queue_.pop_front();
    }
  }

  bool takes_back(const InputEvent& e) const {
    if (!acted_) return false;
    if (e.type == InputEvent::Type::FocusOut) return true;
    uint8_t code = 0;
    return e.type == InputEvent::Type::Key && e.action == term::KeyAction::Release &&
           term::key_code(e.key, code) && pressed_[code];
  }

  void handle(const InputEvent& e, uint64_t wall) {
    switch (e.type) {
      case InputEvent::Type::Key:
        if (term::is_power_off(e)) {
          if (e.action != term::KeyAction::Release) power_off_ = true;
          return;
        }
        if (term::is_mute(e)) {
          if (e.action == term::KeyAction::Press) toggle_mute();
          return;
        }
        if (!paused_) keys_.key(e, kitty_ && !e.character, wall);
        return;
      case InputEvent::Type::FocusOut:
        release_all();
        return;
      default:
        return;  // focus in, late answers to the start-up questions
    }
  }

  void release_all() {
    keys_.release_all();
    if (panel_ != nullptr) release_all_keys(*panel_, reached_);
  }

  // True when the process was stopped and continued: the clock ran on.
  bool service_signals() {
    term::Tty::Signals signals = tty_.take_signals();
    if (signals.continued) {
      if (!tty_.entered()) {
        if (auto entered = tty_.enter(); !entered) {
          say(entered.error().message);
          power_off_ = true;
          return false;
        }
      }
      // Keys went up while we were stopped.
      release_pending_ = true;
      renderer_.invalidate();
    }
    if (signals.resized || signals.continued) check_size();
    return signals.continued;
  }

  void check_size() {
    int rows = 0;
    int columns = 0;
    if (!tty_.size(rows, columns)) {
      rows = term::kRows;
      columns = term::kColumns;
    }
    // One row short, a blank row of the picture is left out.
    const bool small = rows < term::kRows - 1 || columns < term::kColumns;
    if (small) {
      if (!paused_) release_pending_ = true;
      paused_ = true;
      std::string text = term::seq::kClearScreen;
      text += term::seq::kHome;
      const std::vector<std::string> lines = term::too_small_notes(rows, columns);
      for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(std::max(rows, 1)); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
      }
      tty_.write_all(text);
      return;
    }
    paused_ = false;
    rows_ = rows;
    columns_ = columns;
    picture_rows_ = std::min(rows, term::kRows);
    renderer_.set_one_row_short(rows < term::kRows);
    place_notes();
    renderer_.invalidate();
  }

  // While the terminal is too small only the power-off key and resizes
  // count.
  void wait_paused() {
    if (!wait_readable(tty_.in(), tty_.wake_fd(), pc98::kNever)) return;
    read_input(wall_now());
    for (const InputEvent& e : queue_) {
      if (term::is_power_off(e) && e.action != term::KeyAction::Release) power_off_ = true;
    }
    queue_.clear();
  }

  term::Tty& tty_;
  bool kitty_;
  const BeeperSink& beeper_;
  SdlBeeper* sound_ = nullptr;
  double clock_hz_ = 0;
  term::InputParser parser_;
  std::deque<InputEvent> queue_;  // read, not handled yet
  term::HeldKeys keys_;
  term::Renderer renderer_;
  pc98::Panel* panel_ = nullptr;
  std::string out_;

  uint64_t escape_deadline_ = 0;
  uint64_t reached_ = 0;                       // machine time of the input being handled
  bool acted_ = false;                         // the matrix changed in this go
  std::array<bool, kKeyCodeLimit> pressed_{};  // keys pressed in this go
  bool release_pending_ = false;               // every key goes up at the next input
  bool paused_ = false;
  bool power_off_ = false;
  term::Surroundings around_;
  bool started_ = false;    // RETURN has reached the machine
  bool muted_ = false;      // by the mute key
  int volume_ = 0;          // the sound's, to come back to
  int rows_ = term::kRows;  // the terminal's size, as last seen
  int columns_ = term::kColumns;
  int picture_rows_ = term::kRows;
};

// The terminal as a run's host: the screen taken for the run, the sound
// device beside it.
class TerminalRun final : public RunHost {
 public:
  TerminalRun(const BeeperSink& beeper, bool sound) : beeper_(beeper), sound_(sound) {}

  bool open(const Options& options, RunFiles& files, double timer_clock_hz) override {
    files_ = &files;
    // Audio needs no display: the beeper is heard through the sound device
    // when there is one (a missing one is said before the screen is taken).
    if (sound_ && !options.player.mute && options.player.speed == Pacer::kRealSpeed) device_.open();
    device_.set_volume(options.player.volume);
    tty_.emplace(STDIN_FILENO, STDOUT_FILENO);
    said_before_ = files.write_errors.size();
    if (auto entered = tty_->enter(); !entered) {
      tty_.reset();
      say("--terminal: " + entered.error().message);
      return false;
    }
    Probe found = probe(*tty_);
    if (found.kitty) tty_->push_kitty_flags();
    host_.emplace(*tty_, found, options, files.player ? &*files.player : nullptr, files.recorder,
                  beeper_);
    host_->start();
    if (device_.playing()) host_->set_sound(&device_, timer_clock_hz);
    return true;
  }
  pc98::Host& machine_host() override { return *host_; }

  void close(const pc98::RunResult& result, pc98::Panel& panel) override {
    device_.finish(panel.now(), result.end != pc98::RunResult::End::Exit);
    switched_off_ = host_->switched_off();
    host_.reset();
    tty_.reset();
    // A failed write said during play went to the alternate screen, gone
    // now: said once more where it stays.
    if (::isatty(STDERR_FILENO)) {
      for (size_t i = said_before_; i < files_->write_errors.size(); ++i) {
        say(files_->write_errors[i]);
      }
    }
  }
  bool switched_off() const override { return switched_off_; }

 private:
  const BeeperSink& beeper_;
  bool sound_;
  SdlBeeper device_;
  std::optional<term::Tty> tty_;
  std::optional<TerminalHost> host_;
  RunFiles* files_ = nullptr;
  size_t said_before_ = 0;
  bool switched_off_ = false;
};

}  // namespace

// The character set of the locale, as LC_ALL, LC_CTYPE and LANG choose it.
static bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string v(value);
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  }
  return false;
}

int run_terminal(const Options& given, pc98::ProgramEntry entry, const BeeperSink& beeper,
                 bool sound) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    say("--terminal: standard input and output must be a terminal");
    return kStatusUsage;
  }
  // The picture is drawn in UTF-8 whatever the locale says; many a login
  // over SSH has no locale at all and a UTF-8 terminal all the same, so
  // this is a warning, not a refusal.
  if (!locale_is_utf8()) {
    say("--terminal: the locale is not UTF-8; drawing in UTF-8 all the same");
  }
  Options options = given;
  options.player = player_settings_for_run(given, load_settings(settings_path()));
  TerminalRun run(beeper, sound);
  return run_session(options, options.script, run, entry);
}

}  // namespace host
