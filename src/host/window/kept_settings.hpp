// The settings file as the window keeps it: read at the start; the run
// goes by it and by the options given; what the player changes in the
// window (full screen, the window's size, the volume, mute) is written back at
// the end, over what the file said, and nothing else is: an option given
// for one run stays out of the file.
#pragma once

#include <string>

#include "host/cli/options.hpp"
#include "host/common/player_settings.hpp"

namespace host {

class KeptSettings {
 public:
  // Reads the file (`path`, empty for none), saying its problems once.
  KeptSettings(const Options& options, std::string path);

  // What this run goes by.
  const PlayerSettings& run() const { return run_; }

  void set_fullscreen(bool on);
  void set_window_size(int width, int height);
  void set_volume(int volume);
  void set_mute(bool mute);

  // Writes the file when something changed; false (said on standard
  // error) when it could not be written.
  bool save();

 private:
  std::string path_;
  PlayerSettings stored_;
  PlayerSettings run_;
  bool changed_ = false;
};

}  // namespace host
