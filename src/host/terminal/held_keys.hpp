// Which PC-9801 keys are held, from what a terminal tells of its keys.
//
// A terminal that speaks the kitty keyboard protocol reports every press,
// repeat and release, and the matrix follows them exactly.
//
// Any other terminal (tmux, the Linux console, xterm, most others) sends a
// key's byte when it goes down and again at each autorepeat, and nothing
// when it comes up. There a key counts as held from its byte until a repeat
// of it is overdue:
//   - The first repeat comes after the keyboard's autorepeat delay (usually
//     250..500 ms, 660 ms in plain X, up to 2 s on a Mac). Until a hold has
//     shown it, a key waits the linger (--key-linger, default 750 ms) for it;
//     afterwards the delay learnt, and a little more: twice the jitter seen
//     in the repeats' coming and 20 ms, an eighth of the delay or 60 ms at
//     most, so that a tap is as short as the terminal allows.
//   - Later repeats come at the repeat rate (25 a second in plain X): once
//     three of them have shown it (the mean of their gaps, so that one
//     repeat passed on late does not make the rate look faster), a key
//     repeating is held until about two repeats are missing, so it is let
//     go soon after the repeats stop.
//   - Every key still stays held for a while after it comes up: the first
//     wait after a tap, a tenth of a second or so after a long hold.
//   - A terminal repeats only the key pressed last. Pressing another key
//     (→ to fire) while holding SPACE ends SPACE's repeats, so SPACE counts
//     as released from then on although it is still down; so does a tapped
//     key still in its first wait.
// A focus-out report (the terminal lost the keyboard) releases every key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "host/common/keys.hpp"
#include "host/terminal/keymap.hpp"
#include "machine/host.hpp"

namespace host::term {

class HeldKeys {
 public:
  // Called for each change of a matrix key.
  using Sink = std::function<void(uint8_t code, bool held)>;

  HeldKeys(uint64_t linger_ns, Sink sink);

  // A key event at host time `now` (ns, any monotonic clock). `reported`:
  // the terminal will report this key's release (the kitty protocol, and
  // the event came as a key, not as a character).
  void key(const InputEvent& event, bool reported, uint64_t now);
  // Releases the lingering keys whose time is up by `now`.
  void expire(uint64_t now);
  // When the next lingering key is released, pc98::kNever when none lingers.
  uint64_t next_expiry() const { return next_expiry_; }
  // Lets everything go (focus lost, the game paused, suspended).
  void release_all();

  bool held(uint8_t code) const { return shown_[code]; }

  // What has been learnt of the terminal's autorepeat, 0 while unknown.
  uint64_t repeat_delay() const { return delay_; }
  uint64_t repeat_interval() const { return interval_; }
  uint64_t repeat_jitter() const { return jitter_; }
  // How long a key just pressed is held waiting for its first repeat: the
  // linger until the delay is learnt, then the delay and a little more (a
  // delay learnt near the linger may take a key past the linger: a repeat
  // that comes a hair late must not let a hold go). No key waits longer.
  uint64_t first_wait() const;
  // The longest wait any key has been given: none lingers longer than that
  // after its last byte. A key waits the first wait in force when its byte
  // came, and a learnt delay may change after.
  uint64_t longest_wait() const { return longest_wait_; }

 private:
  void key_event(const InputEvent& event, bool reported, uint64_t now);
  void find_next_expiry();
  void update(uint8_t code);
  // A key's byte without a release to follow: its press, or a repeat.
  void repeatable(uint8_t code, uint64_t now);
  // Another key's byte came: the lingering keys not in `chord` go.
  void let_go_of_others(const KeyChord& chord);
  uint64_t next_wait() const;
  // The key lingers `wait` ns from `now`.
  void wait_for(uint8_t code, uint64_t now, uint64_t wait);
  // A repeat came `late` ns after (or before) it was due.
  void saw_jitter(uint64_t late);

  uint64_t linger_;
  uint64_t delay_ = 0;     // press to first repeat, as last seen confirmed
  uint64_t interval_ = 0;  // between repeats, the mean of the last hold's
  uint64_t jitter_ = 0;    // the most a repeat has strayed from its time
  uint64_t longest_wait_ = 0;
  Sink sink_;
  std::map<uint32_t, uint8_t> down_;                 // terminal key -> matrix key, reported keys
  std::array<uint8_t, kKeyCodeLimit> down_count_{};  // reported keys holding each matrix key
  std::array<uint64_t, kKeyCodeLimit> until_{};      // lingering: released at this time
  std::array<bool, kKeyCodeLimit> lingering_{};
  std::array<uint64_t, kKeyCodeLimit> last_byte_{};    // when its byte last came
  std::array<uint64_t, kKeyCodeLimit> first_gap_{};    // press to its first repeat
  std::array<uint32_t, kKeyCodeLimit> repeats_{};      // repeats in this hold
  std::array<uint64_t, kKeyCodeLimit> run_start_{};    // the repeat the gaps are counted from
  std::array<uint32_t, kKeyCodeLimit> run_gaps_{};     // regular gaps since then
  std::array<bool, kKeyCodeLimit> shown_{};            // what the matrix was told
  std::array<bool, kKeyCodeLimit> expired_waiting_{};  // let go waiting for its first repeat
  uint64_t next_expiry_ = pc98::kNever;
};

}  // namespace host::term
