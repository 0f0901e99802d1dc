// Gamepads through SDL's game-controller API, as the game's keys (the
// table in host/common/gamepad_keys.hpp). A gamepad plugged in while the
// game runs is taken at once; one pulled out lets go of what it held. The
// open pads' device nodes are kept in a PadWatch, for the host to sleep on.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/common/gamepad_keys.hpp"
#include "host/common/keys.hpp"
#include "host/window/pad_watch.hpp"

namespace host {

class Gamepads {
 public:
  // Called for each change of a PC-9801 key the gamepads hold.
  using Sink = std::function<void(uint8_t code, bool held)>;

  // `watch`: where the open pads' nodes go (nullptr: nowhere).
  explicit Gamepads(Sink sink, PadWatch* watch = nullptr);
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts SDL's game-controller part; without it there are no gamepads
  // and the game plays on from the keyboard. The gamepads already there
  // arrive as events.
  void open();
  void close();

  // An SDL event; true when it changed a key.
  bool handle(const SDL_Event& event);
  // Lets go of every key (the window lost the focus).
  void release_all();

  int connected() const { return static_cast<int>(pads_.size()); }
  bool held(uint8_t code) const { return count_[code] > 0; }

 private:
  struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    std::array<bool, kPadInputs> on{};
  };

  Pad* find(SDL_JoystickID id);
  bool add(int device_index);
  bool remove(SDL_JoystickID id);
  bool set(Pad& pad, PadInput input, bool on);

  Sink sink_;
  PadWatch* watch_;
  bool opened_ = false;
  std::vector<Pad> pads_;
  std::array<uint8_t, kKeyCodeLimit> count_{};  // inputs holding each key
};

}  // namespace host
