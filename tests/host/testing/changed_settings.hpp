// Player settings with every kept one away from its default, for tests that
// must see each key written, read or given.
#pragma once

#include "host/common/player_settings.hpp"

namespace host::testing {

inline PlayerSettings changed_everywhere() {
  PlayerSettings s;
  s.scale = 3;
  s.aspect = Aspect::k1to1;
  s.fit = Fit::kInteger;
  s.fullscreen = true;
  s.window_width = 1000;
  s.window_height = 700;
  s.volume = 35;
  s.mute = true;
  s.key_linger = 900 * pc98::kNanosPerMilli;
  return s;
}

}  // namespace host::testing
