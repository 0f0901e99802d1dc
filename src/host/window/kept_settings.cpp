/*
 * A change by the player goes into both run_ and kept_, while the options reach run_ alone, so the
 * difference save() takes between stored_ and kept_ holds no option.
 */
#include "host/window/kept_settings.hpp"

#include <utility>

#include "host/common/say.hpp"

namespace host {

// Members are built in declaration order: stored_ loads from path_, because `path` has been moved
// from by then.
KeptSettings::KeptSettings(const Options& options, std::string path)
    : path_(std::move(path)),
      stored_(load_settings(path_)),
      kept_(stored_),
      run_(player_settings_for_run(options, stored_)) {}

void KeptSettings::set_fullscreen(bool on) { run_.fullscreen = kept_.fullscreen = on; }

void KeptSettings::set_window_size(int width, int height) {
  // One side too small drops both, so width and height stay a pair.
  if (width < kMinWindowSide || height < kMinWindowSide) return;
  run_.window_width = kept_.window_width = width;
  run_.window_height = kept_.window_height = height;
}

void KeptSettings::set_volume(int volume) { run_.volume = kept_.volume = volume; }

void KeptSettings::set_mute(bool mute) { run_.mute = kept_.mute = mute; }

bool KeptSettings::save() {
  if (path_.empty()) return true;
  auto saved = save_settings(path_, changed_settings(stored_, kept_));
  // Once: what is written now is where the next save starts from.
  stored_ = kept_;
  if (saved) return true;
  say("settings not kept: " + saved.error().message);
  return false;
}

}  // namespace host
