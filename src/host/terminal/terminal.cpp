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
#include "host/common/trace_file.hpp"
#include "host/run/blink_flip.hpp"
#include "host/run/outcome.hpp"
#include "host/run/pacer.hpp"
#include "host/run/player.hpp"
#include "host/run/recording.hpp"
#include "host/run/run_files.hpp"
#include "host/run/status.hpp"
#include "host/run/wake_plan.hpp"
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

// The device renders far enough behind the clock for the events this host
// runs late while the beeper sounds, with a margin for the wake itself.
static_assert(BeeperStream::kDelay >= WakePlan::kSoundingLate + BeeperStream::kWakeMargin);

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

class TerminalHost final : public pc98::Host {
 public:
  TerminalHost(term::Tty& tty, const Probe& probe, const Options& options, ScenarioPlayer* player,
               Recorder& recorder, const BeeperSink& beeper)
      : tty_(tty),
        kitty_(probe.kitty),
        pacer_(options.player.speed, wall_now),
        player_(player),
        recorder_(recorder),
        beeper_(beeper),
        keys_(options.player.key_linger, [this](uint8_t code, bool held) { set_key(code, held); }),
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

  uint64_t next_event() override {
    return player_ != nullptr ? player_->next_time() : pc98::kNever;
  }

  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    panel_ = &panel;
    const uint64_t now = panel.now();
    reached_ = now;
    pacer_.start(now);
    if (!run_script(panel, now)) return target;
    for (;;) {
      service_signals(panel);
      if (power_off_) {
        panel.power_off();
        return target;
      }
      if (paused_) {
        wait_paused();
        if (!paused_) pacer_.anchor(panel.now(), wall_now());
        continue;
      }
      uint64_t wall = wall_now();
      pacer_.catch_up(target, wall);
      const uint64_t deadline = pacer_.deadline_for(target);
      // What fell due runs first, in one go; input that woke the host is
      // taken after it, at the time it came.
      if (wall >= deadline) return finish(panel, target);
      if (queue_.empty()) {
        // Asleep until the next thing to see or hear (host/run/wake_plan.hpp),
        // a key, or a held key's end; what falls due meanwhile then runs in
        // one go.
        const uint64_t clock = std::clamp(pacer_.machine_at(wall), now, target);
        const uint64_t until =
            wakes_.until(now, clock, target, sound_ != nullptr && sound_->sounding(),
                         player_ != nullptr ? player_->next_time() : pc98::kNever);
        pacer_.plan(until);
        // The sound goes on meanwhile up to `target`: a key read later acts
        // later than what the device renders before then.
        if (sound_ != nullptr) sound_->feed(target, pacer_.machine_at(wall), wall);
        uint64_t wake = std::min(pacer_.deadline_for(until), keys_.next_expiry());
        if (parser_.pending()) wake = std::min(wake, escape_deadline_);
        if (wake > wall && wait_readable(tty_.in(), tty_.wake_fd(), wake - wall)) {
          read_input(wall_now());
        }
        wall = wall_now();
        if (parser_.pending() && wall >= escape_deadline_) {
          std::vector<InputEvent> events;
          parser_.flush(events);
          queue_.insert(queue_.end(), events.begin(), events.end());
        }
        // Woken by a key in a sleep past the events: they run first.
        if (wall >= deadline) return finish(panel, target);
      }
      acted_ = false;
      pressed_.fill(false);
      reached_ = pacer_.input_time(now, target, wall);
      drain(wall);
      // A key pressed just now is seen by the program before it lingers out.
      if (!acted_) keys_.expire(wall);
      if (power_off_) continue;
      if (acted_) {
        wakes_.input(reached_);
        return finish(panel, reached_);
      }
      if (wall >= deadline) return finish(panel, target);
    }
  }

  void frame(pc98::Panel& panel) override {
    const uint64_t time = panel.now();
    // A picture replaced before it could be seen is not sent, unless the
    // graphics scrolled in it: the terminal's rows move with every scroll.
    if (panel.frame_scrolls().count == 0 &&
        wakes_.superseded(time, pacer_.machine_at(wall_now()))) {
      wakes_.unseen_frame(time, panel.frames());
      renderer_.pass(term::screen_of(panel));
      return;
    }
    bool changed = false;
    if (!paused_ && tty_.entered()) {
      out_.clear();
      changed = renderer_.render(term::screen_of(panel), out_);
      // Cut short by a stop: the next frame starts from a clean screen.
      if (changed && !tty_.write_all(out_)) renderer_.invalidate();
    } else {
      renderer_.pass(term::screen_of(panel));
    }
    wakes_.frame(time, panel.frames(), changed, next_blink_flip(panel));
  }

  void beeper(uint64_t time, bool on, uint16_t count) override {
    if (beeper_) beeper_(time, on, count);
    if (sound_ != nullptr) sound_->change(time, on, count, clock_hz_);
  }

 private:
  void set_key(uint8_t code, bool held) {
    if (panel_ == nullptr) return;
    recorder_.set_key(*panel_, code, held, reached_);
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
    if (!started_ && player_ == nullptr) {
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

  bool run_script(pc98::Panel& panel, uint64_t time) {
    return player_ == nullptr || player_->run_due(panel, time);
  }

  uint64_t finish(pc98::Panel& panel, uint64_t reached) {
    run_script(panel, reached);
    if (sound_ != nullptr) {
      const uint64_t wall = wall_now();
      sound_->feed(reached, pacer_.machine_at(wall), wall);
    }
    return reached;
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
    if (panel_ != nullptr) recorder_.release_all_keys(*panel_, reached_);
  }

  void service_signals(pc98::Panel& panel) {
    term::Tty::Signals signals = tty_.take_signals();
    if (signals.continued) {
      if (!tty_.entered()) {
        if (auto entered = tty_.enter(); !entered) {
          say(entered.error().message);
          power_off_ = true;
          return;
        }
      }
      // Keys went up while we were stopped, and the clock ran on.
      release_all();
      pacer_.anchor(panel.now(), wall_now());
      renderer_.invalidate();
    }
    if (signals.resized || signals.continued) check_size();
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
      if (!paused_) release_all();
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

  // While the terminal is too small the machine stands still; only the
  // power-off key and resizes count.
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
  Pacer pacer_;
  ScenarioPlayer* player_;
  Recorder& recorder_;
  const BeeperSink& beeper_;
  SdlBeeper* sound_ = nullptr;
  WakePlan wakes_;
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
  Options options = given;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    say("--terminal: standard input and output must be a terminal");
    return kStatusUsage;
  }
  if (!options.wav_file.empty()) {
    say("--wav: the terminal host writes no sound files; use it with --headless");
    return kStatusUsage;
  }
  // The picture is drawn in UTF-8 whatever the locale says; many a login
  // over SSH has no locale at all and a UTF-8 terminal all the same, so
  // this is a warning, not a refusal.
  if (!locale_is_utf8()) {
    say("--terminal: the locale is not UTF-8; drawing in UTF-8 all the same");
  }
  options.player = player_settings_for_run(given, load_settings(settings_path()));
  RunFiles files;
  if (!open_run_files(options, options.script, files)) return kStatusUsage;
  std::optional<ScenarioPlayer>& player = files.player;
  TraceFile& trace = files.trace;
  Recorder& recorder = files.recorder;

  if (!start_run_files(options, files)) return kStatusUsage;

  Outcome outcome;
  // Audio needs no display: the beeper is heard through the sound device
  // when there is one (a missing one is said before the screen is taken).
  SdlBeeper device;
  if (sound && !options.player.mute && options.player.speed == Pacer::kRealSpeed) device.open();
  device.set_volume(options.player.volume);
  {
    term::Tty tty(STDIN_FILENO, STDOUT_FILENO);
    const size_t said_before = files.write_errors.size();
    if (auto entered = tty.enter(); !entered) {
      say("--terminal: " + entered.error().message);
      return kStatusUsage;
    }
    Probe found = probe(tty);
    if (found.kitty) tty.push_kitty_flags();
    TerminalHost terminal(tty, found, options, player ? &*player : nullptr, recorder, beeper);
    terminal.start();

    pc98::Computer computer(options.settings);
    if (device.playing()) terminal.set_sound(&device, computer.panel().timer_clock_hz());
    if (!options.trace_file.empty()) computer.set_trace(&trace);
    const pc98::RunResult result = computer.run(terminal, entry, options.command_line());
    device.finish(computer.panel().now(), result.end != pc98::RunResult::End::Exit);
    tty.leave();
    // A failed write said during play went to the alternate screen, gone
    // now: said once more where it stays.
    if (::isatty(STDERR_FILENO)) {
      for (size_t i = said_before; i < files.write_errors.size(); ++i) say(files.write_errors[i]);
    }
    pc98::Panel& panel = computer.panel();
    recorder.finish(result, panel.now());
    outcome = end_of_run(result, panel,
                         RunEnd{player ? &*player : nullptr, terminal.switched_off(), false, 0});
  }
  for (const std::string& message : outcome.messages) say(message);
  return close_run_files(options, files, outcome.status, outcome.screen);
}

}  // namespace host
