// The beeper through the computer's sound device (SDL audio), for the hosts
// that play in real time: the window and the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/beeper_stream.hpp"
#include "host/common/player_settings.hpp"

namespace host {

class SdlBeeper {
 public:
  // SDL's own buffer: the device's thread wakes to render one every
  // 21.3 ms, and the latency is this and BeeperStream::kDelay, 43.3 ms.
  static constexpr uint16_t kBufferSamples = 1024;

  SdlBeeper();
  ~SdlBeeper();
  SdlBeeper(const SdlBeeper&) = delete;
  SdlBeeper& operator=(const SdlBeeper&) = delete;

  // Opens the default sound device. Without one it says so in one line on
  // standard error and the game plays on in silence.
  void open();
  // There is a device: open, or resting in a silence.
  bool playing() const { return device_ != 0 || resting_; }
  // Whether the beeper is to be heard: it sounds, or what it played has
  // not all gone to the device yet.
  bool sounding() const;
  // Closes the device (before SDL itself is shut down).
  void close();

  // The level heard, 0 (silent) to kMaxVolume (the synthesizer's full
  // level), in steps that sound even: the amplitude goes with its square.
  void set_volume(int volume);
  int volume() const { return volume_; }

  // A beeper change at machine time `time`, on a timer clock of clock_hz.
  void change(uint64_t time, bool on, uint16_t count, double clock_hz);
  // No beeper change will come before machine time `horizon`; machine time
  // `machine` stands for wall time `wall` (the pacer's clock). The device's
  // thread renders the sound from these (host/audio/beeper_stream.hpp).
  void feed(uint64_t horizon, uint64_t machine, uint64_t wall);
  // While sounding: the wall time by which the device needs the machine's
  // changes up to past machine time `horizon`, as it has asked so far
  // (BeeperStream::needed_by); pc98::kNever when it cannot tell.
  uint64_t needed_by(uint64_t horizon) const;
  // Lets what is due up to machine time `time` play out (a few tens of
  // milliseconds) unless `cut`.
  void finish(uint64_t time, bool cut);

 private:
  // Closes the device for a silence: its thread woke at every buffer even
  // with nothing to play. The next sound opens it again.
  void rest();

  uint32_t device_ = 0;
  bool on_ = false;  // the beeper, as last changed
  // (A build without SDL has no device to rest or to play out.)
  [[maybe_unused]] bool resting_ = false;  // closed in a long silence, to open at the next sound
  [[maybe_unused]] uint64_t quiet_since_ = 0;  // machine time
  [[maybe_unused]] uint64_t last_off_ = 0;     // machine time
  std::unique_ptr<BeeperStream> stream_;
  int volume_ = kMaxVolume;
};

}  // namespace host
