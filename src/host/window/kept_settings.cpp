#include "host/window/kept_settings.hpp"

#include <utility>

#include "host/common/say.hpp"

namespace host {

KeptSettings::KeptSettings(const Options& options, std::string path)
    : path_(std::move(path)),
      stored_(load_settings(path_)),
      run_(player_settings_for_run(options, stored_)) {}

void KeptSettings::set_fullscreen(bool on) {
  run_.fullscreen = on;
  changed_ = changed_ || stored_.fullscreen != on;
  stored_.fullscreen = on;
}

void KeptSettings::set_window_size(int width, int height) {
  if (width < kMinWindowSide || height < kMinWindowSide) return;
  run_.window_width = width;
  run_.window_height = height;
  changed_ = changed_ || stored_.window_width != width || stored_.window_height != height;
  stored_.window_width = width;
  stored_.window_height = height;
}

void KeptSettings::set_volume(int volume) {
  run_.volume = volume;
  changed_ = changed_ || stored_.volume != volume;
  stored_.volume = volume;
}

void KeptSettings::set_mute(bool mute) {
  run_.mute = mute;
  changed_ = changed_ || stored_.mute != mute;
  stored_.mute = mute;
}

bool KeptSettings::save() {
  if (!changed_ || path_.empty()) return true;
  changed_ = false;
  const std::string error = save_settings(path_, stored_);
  if (error.empty()) return true;
  say("settings not kept: " + error);
  return false;
}

}  // namespace host
