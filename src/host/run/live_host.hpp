// The paced loop every real-time host runs: the window, the terminal, the
// browser page and any later one.
//
// Machine time follows the host's clock through one Pacer (pacer.hpp).
// Whenever the machine is about to reach its next event the loop runs what
// fell due in one go; input that came meanwhile is taken after it, at the
// machine time the clock had reached; the beeper's changes go to the sound;
// and in between the host sleeps until the wake plan's next time
// (wake_plan.hpp), woken early by input. A script (--script, a replay)
// has its commands act at their own machine time, stops the machine where
// the headless runner stops it (ScenarioPlayer::stop_for) and, with a
// limit, switches it off there as --max-time does.
//
// A host plugs in by deriving from LiveHost and supplying what only it can
// do, the platform's side of the loop:
//   wait(until, wall)     sleep until its clock reads `until`, or input comes
//   take_input(...)       apply the input that came, as at machine time `at`
//   show(panel)           a retrace's picture; unseen(panel) one replaced
//                         before it could be seen
//   hand_sound(...)       the beeper's changes so far go to the sound
//   sounding(), sound_needed_by(horizon)
//                         whether the beeper is to be heard, and by when its
//                         device needs the machine further on
//   beeper(...)           (pc98::Host's) the changes as the machine makes them
//   attend(panel)         its own business between goes (signals, a stop)
// and the clock itself (Pacer::Clock). Sleeping is the host's choice: one
// that never sleeps (a core whose frontend calls it once a frame) keeps a
// clock of its own and moves it to `until` in wait(), or returns to its
// frontend there; the loop only asks that after wait() it may read the
// clock again. Every key a host applies goes through set_key(), and so into
// the recording.
#pragma once

#include <array>
#include <cstdint>

#include "host/common/keys.hpp"
#include "host/common/player_settings.hpp"
#include "host/run/pacer.hpp"
#include "host/run/player.hpp"
#include "host/run/recording.hpp"
#include "host/run/wake_plan.hpp"
#include "machine/host.hpp"

namespace host {

class LiveHost : public pc98::Host {
 public:
  // How a run follows the host's clock, and takes the person's taps.
  struct Pace {
    // Machine seconds a second of the host's clock; 0 runs flat out, as
    // fast as the host goes (a replay: a person at the keys needs a pace).
    double speed = Pacer::kRealSpeed;
    // With a script, the machine is switched off when machine time reaches
    // this, as the headless runner's --max-time does (pc98::kNever: never).
    uint64_t limit = pc98::kNever;
    // A tap released before the program read its key's group: held until
    // just after its next read, or let go at once as the machine itself
    // would (the player's setting decides; this default is the machine's).
    Taps taps = Taps::kPoll;
  };

  // A held tap goes up after this much machine time all the same: the
  // program reads no key of that group now (the game reads its slowest,
  // SPACE and →, once a play step, 80 ms), and a key it reads only later
  // must not seem pressed then.
  static constexpr uint64_t kLongestTapHold = 250 * pc98::kNanosPerMilli;

  uint64_t next_event() final;
  uint64_t advance(pc98::Panel& panel, uint64_t target) final;
  void frame(pc98::Panel& panel) final;

  // The script reached the pace's limit before it ended the run.
  bool timed_out() const { return timed_out_; }

 protected:
  // `player`: the run's script, or null; `recorder`: where the keys go, or
  // null to set them on the panel alone.
  LiveHost(Pace pace, Pacer::Clock clock, ScenarioPlayer* player, Recorder* recorder);

  // What the host's own business before each go round the loop came to.
  enum class Turn {
    Go,       // nothing for the loop
    Resumed,  // the machine stood still meanwhile: its clock starts afresh
    Off,      // switched off by the person or the host's going away
  };
  virtual Turn attend(pc98::Panel& /*panel*/) { return Turn::Go; }
  // Sleeps until the host's clock reads `until` (it reads `wall` now), or
  // less when input comes.
  virtual void wait(uint64_t until, uint64_t wall) = 0;
  // Applies the input that came since, as at machine time `at` (the clock
  // read `wall`); true when the machine saw a change or was switched off.
  virtual bool take_input(pc98::Panel& panel, uint64_t at, uint64_t wall) = 0;
  // A retrace to show; true when the picture changed.
  virtual bool show(pc98::Panel& panel) = 0;
  // A retrace replaced by the next before it could be seen.
  virtual void unseen(pc98::Panel& panel) = 0;
  // No beeper change comes before machine time `horizon`; machine time
  // `clock` stands for the host's clock at `wall` (pc98::kNever flat out:
  // every time has come).
  virtual void hand_sound(uint64_t horizon, uint64_t clock, uint64_t wall) = 0;
  // The beeper is to be heard: the wake plan hands its changes over on
  // time.
  virtual bool sounding() const { return false; }
  // While sounding: the wall time by which the host's sound device needs
  // the machine to have gone past `horizon`, its next event, as the device
  // tells it (host/audio/beeper_stream.hpp); pc98::kNever when it cannot
  // tell, and the changes are then handed over WakePlan::kSoundingLate
  // after each event, which is on time however a device asks.
  virtual uint64_t sound_needed_by(uint64_t /*horizon*/) const { return pc98::kNever; }

  // Sets a key as the person pressed or released it, at machine time `at`;
  // a tap the program has not read yet stays held (Pace::taps).
  void set_key(pc98::Panel& panel, uint8_t code, bool held, uint64_t at);
  void release_all_keys(pc98::Panel& panel, uint64_t at);

  Pacer& pacer() { return pacer_; }
  const Pacer& pacer() const { return pacer_; }
  ScenarioPlayer* player() const { return player_; }
  bool flat_out() const { return pace_.speed <= 0.0; }

 private:
  bool run_script(pc98::Panel& panel, uint64_t time);
  // The machine time by which the beeper's changes after `horizon` have to
  // reach the sound (pc98::kNever: nothing is to be heard).
  uint64_t sound_by(uint64_t horizon) const;
  // What fell due by `reached` is done: the sound and the script follow.
  uint64_t finish(pc98::Panel& panel, uint64_t reached, uint64_t wall);
  // The held taps whose group the program has read since, let go at `at`.
  void release_read_taps(pc98::Panel& panel, uint64_t at);
  void apply_key(pc98::Panel& panel, uint8_t code, bool held, uint64_t at);

  Pace pace_;
  Pacer pacer_;
  WakePlan wakes_;
  ScenarioPlayer* player_;
  Recorder* recorder_;
  bool timed_out_ = false;
  // The taps held for the program: their group's reads when pressed, and
  // when their release came (pc98::kNever: none held).
  std::array<uint64_t, kKeyCodeLimit> reads_at_press_{};
  std::array<uint64_t, kKeyCodeLimit> released_at_{};
  bool holding_ = false;  // some release is held
};

}  // namespace host
