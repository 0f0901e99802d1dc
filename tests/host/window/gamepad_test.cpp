// Gamepads through SDL's virtual joystick: a pad plugged in, pressed and
// pulled out, the way a real one reaches the window through SDL's events.
#if defined(PORUTANGA_HAVE_SDL)

#include "host/window/gamepad.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/common/gamepad_keys.hpp"
#include "host/common/keys.hpp"

namespace host {
namespace {

using Changes = std::vector<std::pair<uint8_t, bool>>;

class VirtualPad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test runs without a window: a pad's events count all the same.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    pads_.open();
  }
  void TearDown() override {
    unplug();
    pads_.close();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  // Plugs a gamepad in: it arrives as SDL's event, as a real one would.
  void plug() {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index)) << "no game-controller mapping for the virtual pad";
    index_ = index;
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    pump();
  }
  void unplug() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(index_);
    pump();
  }

  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
    pump();
  }
  // `travel` of the axis's way in the game controller's terms: a stick
  // from the middle, a trigger from rest (which the pad's axis reports at
  // its low end, SDL halving its range).
  void axis(SDL_GameControllerAxis a, double travel) {
    const bool trigger =
        a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    const double raw = trigger ? travel * 65535 - 32768 : travel * 32767;
    SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(raw));
    pump();
  }

  // SDL's events as the window's event loop hands them over.
  void pump() {
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) pads_.handle(event);
  }

  Changes changes_;
  PadWatch watch_;
  Gamepads pads_{[this](uint8_t code, bool held) { changes_.emplace_back(code, held); }, &watch_};
  SDL_Joystick* joystick_ = nullptr;
  int index_ = -1;
};

TEST_F(VirtualPad, EachButtonHoldsItsKeyWhileItIsDown) {
  plug();
  ASSERT_EQ(pads_.connected(), 1);
  struct Case {
    SDL_GameControllerButton button;
    uint8_t key;
  };
  for (const Case& c :
       {Case{SDL_CONTROLLER_BUTTON_A, kKeySpace}, Case{SDL_CONTROLLER_BUTTON_DPAD_DOWN, kKeySpace},
        Case{SDL_CONTROLLER_BUTTON_B, kKeyRight}, Case{SDL_CONTROLLER_BUTTON_START, kKeyReturn},
        Case{SDL_CONTROLLER_BUTTON_BACK, kKeyEsc}, Case{SDL_CONTROLLER_BUTTON_Y, kKeyXfer}}) {
    changes_.clear();
    button(c.button, true);
    EXPECT_TRUE(pads_.held(c.key)) << key_name(c.key);
    button(c.button, false);
    EXPECT_EQ(changes_, (Changes{{c.key, true}, {c.key, false}})) << key_name(c.key);
  }
  // The buttons the game has no use for hold nothing.
  changes_.clear();
  for (auto b : {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_DPAD_UP,
                 SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_GUIDE}) {
    button(b, true);
    button(b, false);
  }
  EXPECT_TRUE(changes_.empty());
}

TEST_F(VirtualPad, SticksAndTriggersHoldPastHalfWayAndLetGoBelowIt) {
  plug();
  struct Case {
    SDL_GameControllerAxis axis;
    uint8_t key;
  };
  for (const Case& c : {Case{SDL_CONTROLLER_AXIS_LEFTY, kKeySpace},
                        Case{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kKeyRight}}) {
    changes_.clear();
    axis(c.axis, 0.3);
    EXPECT_FALSE(pads_.held(c.key)) << "a little travel holds nothing";
    axis(c.axis, 0.8);
    EXPECT_TRUE(pads_.held(c.key));
    axis(c.axis, 0.45);
    EXPECT_TRUE(pads_.held(c.key)) << "resting near the line does not flutter";
    axis(c.axis, 0.1);
    EXPECT_EQ(changes_, (Changes{{c.key, true}, {c.key, false}}));
  }
  // The stick pushed up, or the left trigger, hold nothing.
  changes_.clear();
  axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0);
  axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0);
  EXPECT_TRUE(changes_.empty());
}

TEST_F(VirtualPad, AKeyHeldTwiceIsLetGoWhenBothAreUp) {
  plug();
  button(SDL_CONTROLLER_BUTTON_A, true);
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_TRUE(pads_.held(kKeySpace));
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  EXPECT_EQ(changes_, (Changes{{kKeySpace, true}, {kKeySpace, false}}));
}

TEST_F(VirtualPad, APadPulledOutLetsGoAndOnePluggedInLaterCounts) {
  EXPECT_EQ(pads_.connected(), 0);
  plug();
  button(SDL_CONTROLLER_BUTTON_A, true);
  unplug();
  EXPECT_EQ(pads_.connected(), 0);
  EXPECT_EQ(changes_, (Changes{{kKeySpace, true}, {kKeySpace, false}}));
  changes_.clear();
  plug();
  EXPECT_EQ(pads_.connected(), 1);
  button(SDL_CONTROLLER_BUTTON_START, true);
  pads_.release_all();
  EXPECT_EQ(changes_, (Changes{{kKeyReturn, true}, {kKeyReturn, false}}));
}

TEST_F(VirtualPad, EachOpenPadIsWatchedUntilItIsPulledOut) {
  // SDL's virtual pad has no device node: the host cannot be woken by it,
  // and polls for it.
  EXPECT_TRUE(watch_.all_watched());
  plug();
  EXPECT_FALSE(watch_.all_watched());
  unplug();
  EXPECT_TRUE(watch_.all_watched());
  plug();
  pads_.close();
  EXPECT_TRUE(watch_.all_watched());
}

TEST(GamepadKeys, TheTableCoversEveryInputOnce) {
  std::vector<int> seen(kPadInputs, 0);
  for (const PadMapping& m : pad_mappings()) {
    ++seen[static_cast<size_t>(m.input)];
    EXPECT_EQ(pad_key(m.input), m.key);
    EXPECT_NE(std::string(gamepad_help()).find(m.name), std::string::npos) << m.name;
  }
  EXPECT_EQ(seen, std::vector<int>(kPadInputs, 1));
}

}  // namespace
}  // namespace host

#endif
