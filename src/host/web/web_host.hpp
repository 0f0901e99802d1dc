// The browser host: one machine in a web page, against the page's clock.
//
// The program busy-loops as it did on DOS; the machine's idle waits are
// where the page gives the browser its thread back. The page runs the loop
// every real-time host runs (host/run/live_host.hpp): its waits are the
// page's, so that the tab stays responsive and idle between the machine's
// events, and a machine that cannot keep up still gives the browser a turn
// every kLongestBusyMs.
//
// Everything the browser does is behind Page, so that the timing and the
// replay rules can run (and be tested) anywhere; web/ and main.cpp carry
// them into the browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/render/picture.hpp"
#include "host/render/render.hpp"
#include "host/render/scale.hpp"
#include "host/run/live_host.hpp"
#include "host/run/player.hpp"
#include "host/run/recording.hpp"
#include "machine/host.hpp"

namespace host::web {

// Something the person did on the page, in the order it happened.
struct Input {
  enum class Kind : uint8_t {
    Key,         // a PC-9801 key went down or up
    ReleaseAll,  // the page lost the keyboard (blur): nothing is held any more
    Stop,        // switch the machine off
  };
  Kind kind = Kind::Key;
  uint8_t code = 0;  // Key: the key code, 8 x group + bit
  bool held = false;
};

// The page, as the host uses it.
class Page {
 public:
  virtual ~Page() = default;
  // The page's monotonic clock, in milliseconds.
  virtual double now_ms() = 0;
  // Gives the browser the thread for up to `ms` (0: just a turn of its
  // event loop); comes back earlier when input arrives.
  virtual void wait(double ms) = 0;
  // Appends the input that arrived since the last call.
  virtual void take_input(std::vector<Input>& out) = 0;
  // Whether the picture is wanted at the 4:3 shape of the monitor.
  virtual bool four_by_three() = 0;
  // Shows a picture: `width` x `height` RGBA pixels, of which only
  // `changed` differs from the picture shown before (the whole of it the
  // first time and after a change of size).
  virtual void present(const uint8_t* rgba, int width, int height,
                       const std::vector<Area>& changed) = 0;
  // Whether the page follows the text screen (scripts that drive it, such
  // as its tests, ask for it); then each picture comes with its text.
  virtual bool text_wanted() { return false; }
  // The text screen as UTF-8, every row with a line break (trailing spaces
  // removed), with the picture shown last.
  virtual void show_text(const std::string& rows) { (void)rows; }
  // The screen has become, or stopped being, an idle DOS prompt alone
  // (host/render/screen_looks.hpp): the page then shows nothing but the
  // picture, under `title` and a plain icon, and its own face again after.
  virtual void disguise(bool on, const char* title) {
    (void)on;
    (void)title;
  }
  // Whether sound can be heard now (started by a gesture, not muted).
  virtual bool sound_wanted() = 0;
  // Plays mono samples at kAudioRate, right after the ones before.
  virtual void play(const int16_t* samples, size_t count) = 0;
};

// How a run follows the page's clock: a replay flat out (speed 0) or at
// a pace, switched off at its limit as by --max-time.
using Pace = LiveHost::Pace;

class WebHost final : public LiveHost {
 public:
  // `player` replays a scenario (the person's keys are then ignored: they
  // would make the run differ from the scenario's); null for live play.
  // `recorder`: where the person's keys go, as well as to the machine.
  WebHost(Page& page, ScenarioPlayer* player, Pace pace = {}, Recorder* recorder = nullptr);

  // The timer clock that divides the beeper's count.
  void set_timer_clock(double hz) { clock_hz_ = hz; }

  void beeper(uint64_t time, bool on, uint16_t count) override;

  // After the run: the final picture (the program may have written its
  // last words after the last retrace), with blinking text shown and the
  // cursor lit since it stays so, and the rest of the sound.
  void finish(pc98::Panel& panel);

  bool stopped() const { return stopped_; }  // by the person
  // A dump could not be written.
  bool script_failed() const { return player() != nullptr && player()->failed(); }

  // Longest stretch without giving the browser its thread, in wall-clock
  // ms: a machine that cannot keep up (a slow device, a fast replay) still
  // lets the page paint and take input this often.
  static constexpr double kLongestBusyMs = 25.0;

 private:
  Turn attend(pc98::Panel& panel) override;
  void wait(uint64_t until, uint64_t wall) override;
  bool take_input(pc98::Panel& panel, uint64_t at, uint64_t wall) override;
  bool show(pc98::Panel& panel) override;
  void unseen(pc98::Panel& panel) override;
  void hand_sound(uint64_t horizon, uint64_t clock, uint64_t wall) override;
  bool sounding() const override;

  void give_turn(double ms);
  bool follow(const pc98::Screen& screen);
  void draw(const pc98::Screen& screen);
  void feed_sound(uint64_t machine_time);

  Page& page_;
  double last_turn_ = 0.0;  // the page's clock at its last turn

  std::vector<Input> input_;  // taken from the page, not applied yet
  bool stopped_ = false;

  // The picture kept from one retrace to the next, so that only what
  // changed is drawn and handed to the page.
  LivePicture live_;
  PictureKey key_;
  bool disguised_ = false;  // the page told the prompt stands alone
  bool drawn_ = false;
  bool drawn_four_by_three_ = false;
  bool picture_pending_ = false;  // a change not shown yet (fast replays)
  bool shaped_current_ = false;   // shaped_ follows live_ (it is shown at 4:3)
  double last_present_ = 0.0;
  std::vector<uint8_t> shaped_;  // the frame at 4:3
  Scaler four_by_three_;
  Scaler unscaled_;
  // What changed since the last draw, in the frame and in shaped_.
  std::vector<Area> changed_;
  std::vector<Area> shaped_changed_;

  double clock_hz_ = 0.0;
  BeeperSynth synth_;
  std::vector<int16_t> samples_;
};

}  // namespace host::web
