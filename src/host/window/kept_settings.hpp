// The settings file as the window keeps it: read at the start; the run
// goes by it and by the options given; what the player changes in the
// window (full screen, the window's size, the volume, mute) is written back at
// the end, and only that: each key changed, into the file as it is then,
// so that another window's changes and a line added by hand meanwhile
// stay. An option given for one run stays out of the file.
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

  // Writes what changed, when something did; false (said on standard
  // error) when it could not be written.
  bool save();

 private:
  std::string path_;
  PlayerSettings stored_;  // as the file said at the start
  PlayerSettings kept_;    // the file's, with the player's changes
  PlayerSettings run_;
};

}  // namespace host
