/*
 * Turns SDL's controller events into presses and releases of PC-9801 keys. handle() finds the pad
 * and the input an event names, and set() records the input's new state. Several inputs may hold
 * one key, so a count for each key decides what the sink hears: the first press and the last
 * release, nothing between. Pads opened and closed here are also entered in and taken out of the
 * watch, when there is one.
 */
#include "host/window/gamepad.hpp"

#include <algorithm>
#include <optional>

namespace host {

namespace {

std::optional<PadInput> button_input(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadInput::kA;
    case SDL_CONTROLLER_BUTTON_B:
      return PadInput::kB;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadInput::kY;
    case SDL_CONTROLLER_BUTTON_START:
      return PadInput::kStart;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadInput::kBack;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadInput::kDpadDown;
    default:
      return std::nullopt;
  }
}

// An axis's travel towards the input it holds: down for the stick (its
// positive half), in for the trigger (which SDL gives as 0..32767).
std::optional<PadInput> axis_input(Uint8 axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTY:
      return PadInput::kLeftStickDown;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return PadInput::kRightTrigger;
    default:
      return std::nullopt;
  }
}

constexpr double kAxisFull = 32767.0;

// The device node SDL reads the pad from; nullptr where it names none (a
// virtual pad, an SDL before 2.24).
const char* node_path(SDL_GameController* controller) {
#if SDL_VERSION_ATLEAST(2, 24, 0)
  return SDL_GameControllerPath(controller);
#else
  (void)controller;
  return nullptr;
#endif
}

}  // namespace

Gamepads::Gamepads(Sink sink, PadWatch* watch) : sink_(std::move(sink)), watch_(watch) {}

// close() calls the sink for keys still held, so the sink's target and the watch must outlive this
// object.
Gamepads::~Gamepads() { close(); }

void Gamepads::open() {
  if (opened_) return;
  // A failed start leaves opened_ false: close() then gives back no subsystem it did not get, and
  // a later open() tries again.
  opened_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// Keys are let go while pads_ still lists who holds them, and the subsystem is quit only after its
// controllers are closed. A second call finds nothing to do.
void Gamepads::close() {
  release_all();
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  if (watch_ != nullptr) watch_->clear();
  if (opened_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  opened_ = false;
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

// Takes a device index, which is what SDL's "added" event carries; the other events carry the
// instance id, so that is what the pad is kept under. The result is false even on success, as a
// new pad holds no key yet.
bool Gamepads::add(int device_index) {
  if (!SDL_IsGameController(device_index)) return false;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return false;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (find(id) != nullptr) {
    // Already open (SDL reports a pad found at start-up more than once):
    // the second open only counted a reference.
    SDL_GameControllerClose(controller);
    return false;
  }
  pads_.push_back(Pad{controller, id, {}});
  if (watch_ != nullptr) watch_->add(id, node_path(controller));
  return false;
}

bool Gamepads::remove(SDL_JoystickID id) {
  Pad* pad = find(id);
  if (pad == nullptr) return false;
  bool changed = false;
  // set() stands before the ||, so that it runs for every input even after one has changed a key.
  for (int i = 0; i < kPadInputs; ++i)
    changed = set(*pad, static_cast<PadInput>(i), false) || changed;
  SDL_GameControllerClose(pad->controller);
  if (watch_ != nullptr) watch_->remove(id);
  pads_.erase(pads_.begin() + (pad - pads_.data()));
  return changed;
}

// With the same button held on two pads the key's count goes 0, 1, 2 and the sink is called once,
// at 1; letting go of one pad leaves 1 and is silent, and the other brings 0 and the release.
bool Gamepads::set(Pad& pad, PadInput input, bool on) {
  bool& was = pad.on[static_cast<size_t>(input)];
  if (was == on) return false;
  was = on;
  const uint8_t key = pad_key(input);
  uint8_t& count = count_[key];
  const bool before = count > 0;
  count = on ? static_cast<uint8_t>(count + 1) : static_cast<uint8_t>(std::max(0, count - 1));
  if ((count > 0) == before) return false;
  sink_(key, count > 0);
  return true;
}

bool Gamepads::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      return add(event.cdevice.which);
    case SDL_CONTROLLERDEVICEREMOVED:
      return remove(event.cdevice.which);
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = find(event.cbutton.which);
      const std::optional<PadInput> input = button_input(event.cbutton.button);
      if (pad == nullptr || !input) return false;
      return set(*pad, *input, event.type == SDL_CONTROLLERBUTTONDOWN);
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = find(event.caxis.which);
      const std::optional<PadInput> input = axis_input(event.caxis.axis);
      if (pad == nullptr || !input) return false;
      // Travel the other way is negative and counts as none: -20000 gives 0.0, 32767 gives 1.0.
      const double travel = std::max(0.0, event.caxis.value / kAxisFull);
      const bool was = pad->on[static_cast<size_t>(*input)];
      return set(*pad, *input, pad_axis_held(travel, was));
    }
    default:
      return false;
  }
}

// The pads stay open. A button still down counts again only at its next press, an axis at its next
// motion.
void Gamepads::release_all() {
  for (Pad& pad : pads_) {
    for (int i = 0; i < kPadInputs; ++i) set(pad, static_cast<PadInput>(i), false);
  }
}

}  // namespace host
