// Which PC-9801 keys are held, from what a terminal tells of its keys.
//
// A terminal that speaks the kitty keyboard protocol reports every press,
// repeat and release, and the matrix follows them exactly.
//
// Any other terminal (tmux, the Linux console, xterm, most others) sends a
// key's byte when it goes down and again at each autorepeat, and nothing
// when it comes up. There a key counts as held from its byte until no
// repeat of it came for the linger time (--key-linger, default 550 ms).
// What that means for play:
//   - The linger must outlast the keyboard's autorepeat delay (the pause
//     before the first repeat, usually 250..500 ms, 660 ms in plain X), or
//     a held key drops for a moment before its repeats begin.
//   - Every key stays held for the linger after it comes up: the ship goes
//     on sinking for about half a second after SPACE is let go (some six
//     play steps), and a short tap holds a key for the whole linger.
//   - A terminal repeats only the key pressed last. Pressing another key
//     (→ to fire) while holding SPACE ends SPACE's repeats, so SPACE counts
//     as released one linger later although it is still down.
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
  uint64_t next_expiry() const;
  // Lets everything go (focus lost, the game paused, suspended).
  void release_all();

  bool held(uint8_t code) const { return shown_[code]; }

 private:
  void update(uint8_t code);

  uint64_t linger_;
  Sink sink_;
  std::map<uint32_t, uint8_t> down_;                 // terminal key -> matrix key, reported keys
  std::array<uint8_t, kKeyCodeLimit> down_count_{};  // reported keys holding each matrix key
  std::array<uint64_t, kKeyCodeLimit> until_{};      // lingering: released at this time
  std::array<bool, kKeyCodeLimit> lingering_{};
  std::array<bool, kKeyCodeLimit> shown_{};  // what the matrix was told
};

}  // namespace host::term
