// The beeper through the computer's sound device (SDL audio), for the hosts
// that play in real time: the window and the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/common/player_settings.hpp"

namespace host {

class SdlBeeper {
 public:
  SdlBeeper();
  ~SdlBeeper();
  SdlBeeper(const SdlBeeper&) = delete;
  SdlBeeper& operator=(const SdlBeeper&) = delete;

  // Opens the default sound device. Without one it says so in one line on
  // standard error and the game plays on in silence.
  void open();
  bool playing() const { return device_ != 0; }
  // Whether samples are still to be fed: the beeper sounds, or what it
  // played is still queued.
  bool sounding() const;
  // Closes the device (before SDL itself is shut down).
  void close();

  // The level heard, 0 (silent) to kMaxVolume (the synthesizer's full
  // level), in steps that sound even: the amplitude goes with its square.
  void set_volume(int volume);
  int volume() const { return volume_; }

  // A beeper change at machine time `time`, on a timer clock of clock_hz.
  void change(uint64_t time, bool on, uint16_t count, double clock_hz);
  // Renders the sound up to machine time `time` and queues it: called as
  // machine time follows the real clock.
  void feed(uint64_t time);
  // Lets what is queued play out (a few milliseconds) unless `cut`.
  void finish(uint64_t time, bool cut);

 private:
  // Renders up to `time` and queues what is to be heard.
  void queue(uint64_t time);

  uint32_t device_ = 0;
  bool on_ = false;           // the beeper, as last changed
  bool resting_ = false;      // closed in a long silence, to open at the next sound
  uint64_t quiet_since_ = 0;  // machine time
  std::unique_ptr<BeeperSynth> synth_;
  std::vector<int16_t> samples_;
  int volume_ = kMaxVolume;
};

}  // namespace host
