#include "host/window/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/sdl_beeper.hpp"
#include "host/common/keys.hpp"
#include "host/common/play_hint.hpp"
#include "host/common/say.hpp"
#include "host/render/screen_looks.hpp"
#include "host/run/live_host.hpp"
#include "host/run/session.hpp"
#include "host/window/close_signals.hpp"
#include "host/window/desktop.hpp"
#include "host/window/event_wait.hpp"
#include "host/window/gamepad.hpp"
#include "host/window/kept_settings.hpp"
#include "host/window/keymap.hpp"
#include "host/window/last_screen.hpp"
#include "host/window/overlay.hpp"
#include "host/window/picture.hpp"
#include "host/window/screenshot.hpp"
#include "host/window/title.hpp"

namespace host {

namespace {

constexpr char kTitle[] = "ポルタンガ！";
// How long a change of the volume shows on the picture, on the wall clock.
constexpr uint64_t kVolumeShownNs = 1500 * pc98::kNanosPerMilli;

// Without a display SDL falls back to drivers that draw into memory only;
// those are for tests and benchmarks, which ask for them by name.
bool shows_a_window() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (wanted != nullptr && *wanted != '\0') return true;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

std::string sdl_error() { return SDL_GetError(); }

// With no Wayland display named, SDL still tries Wayland once X has failed,
// and libwayland then prints its own "error: XDG_RUNTIME_DIR is invalid"
// above our one line; so the drivers that can work are named instead.
void init_video() {
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr &&
      SDL_getenv("WAYLAND_SOCKET") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
  }
}

// Ours in place of SDL's (close_signals.hpp), before SDL starts.
void take_signals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  take_window_signals();
}

class WindowHost final : public LiveHost {
 public:
  WindowHost(const Options& options, KeptSettings& kept, ScenarioPlayer* player, Recorder& recorder)
      : LiveHost(Pace{options.player.speed, pc98::kNever, options.player.taps}, Pacer::monotonic_ns,
                 player, &recorder),
        kept_(kept),
        picture_(kept.run().aspect == Aspect::k4to3, kept.run().fit),
        pads_([this](uint8_t code, bool held) { gamepad_key(code, held); }, &pad_watch_) {}
  ~WindowHost() override { close(); }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool open();
  void close();

  void beeper(uint64_t time, bool on, uint16_t count) override;

  // The timer clock that divides the beeper's count.
  void set_timer_clock(double hz) { clock_hz_ = hz; }
  // The run's end: the rest of the sound.
  void finish(const pc98::Panel& panel);
  // The program's last screen, a while (last_screen.hpp).
  void show_last_screen(const pc98::Panel& panel);

  bool closed_by_user() const { return closed_by_user_; }

 private:
  // Woken by a key or a pad where the driver can.
  void wait(uint64_t until, uint64_t wall) override {
    event_wait_.wait(until > wall ? until - wall : 0);
  }
  bool take_input(pc98::Panel& panel, uint64_t at, uint64_t /*wall*/) override {
    return pump_events(panel, at) || closed_by_user_;
  }
  bool show(pc98::Panel& panel) override;
  void unseen(pc98::Panel& panel) override { picture_.unseen(overlay_.over(panel.screen())); }
  void hand_sound(uint64_t horizon, uint64_t clock, uint64_t wall) override {
    sound_.feed(horizon, clock, wall);
  }
  bool sounding() const override { return sound_.sounding(); }
  uint64_t sound_needed_by(uint64_t horizon) const override { return sound_.needed_by(horizon); }

  // Handles the host's events as at machine time `at`; true when something
  // the machine sees changed.
  bool pump_events(pc98::Panel& panel, uint64_t at);
  bool handle(const SDL_Event& event, pc98::Panel& panel, uint64_t at);
  bool host_key(HostAction action, pc98::Panel& panel);
  // What the window itself does: resized, uncovered, full screen.
  void window_event(const SDL_WindowEvent& event);
  // Once the window manager's frame is known: the window whole on the
  // desktop with it (desktop.hpp).
  void frame_on_desktop();
  void set_host_key(pc98::Panel& panel, uint8_t code, bool down, uint64_t at);
  void gamepad_key(uint8_t code, bool held);

  void toggle_fullscreen();
  void change_volume(int step);
  void toggle_mute();
  // The volume on the picture for a moment, and in the title.
  void show_volume();
  void show_title();
  // What lies over the picture's bottom row (overlay.hpp) as of the wall
  // clock `wall`, with the screen as it stands.
  void update_overlay(const pc98::Screen& screen, uint64_t wall);

  KeptSettings& kept_;

  SDL_Window* window_ = nullptr;
  WindowPicture picture_;
  Overlay overlay_;
  // The keys a new player needs (play_hint.hpp), under the title screen until the first
  // game's cave is in sight; in live play only (a script's run shows the
  // picture as the machine has it).
  bool hint_ = false;
  uint64_t volume_until_ = 0;  // the wall clock at which the volume's note goes
  bool disguised_ = false;     // the screen is an idle DOS prompt: a neutral title
  bool fullscreen_ = false;
  bool framed_ = false;  // the window manager's frame was looked at
  int unframed_events_ = 0;
  // The size last asked for: a resize to anything else is the player's.
  int asked_width_ = 0, asked_height_ = 0;
  int windowed_width_ = 0, windowed_height_ = 0;  // to go back to from full screen

  PadWatch pad_watch_;  // the open pads' nodes, which wake the host
  Gamepads pads_;
  // Where the keys of the events being handled go, for the gamepads.
  pc98::Panel* event_panel_ = nullptr;
  uint64_t event_at_ = 0;

  EventWait event_wait_;
  std::array<int, kKeyCodeLimit> held_{};  // host keys down for each PC-9801 key
  bool closed_by_user_ = false;

  double clock_hz_ = 0.0;
  SdlBeeper sound_;
};

bool WindowHost::open() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  init_video();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    say("cannot open a window: " + sdl_error());
    return false;
  }
  if (!shows_a_window()) {
    say("cannot open a window: no display (set DISPLAY, or SDL_VIDEODRIVER=offscreen to run "
        "without one)");
    return false;
  }
  const PlayerSettings& run = kept_.run();
  fullscreen_ = run.fullscreen;
  window_ = make_window(kTitle, run);
  if (window_ == nullptr) {
    say("cannot open a window: " + sdl_error());
    return false;
  }
  SDL_GetWindowSize(window_, &asked_width_, &asked_height_);
  windowed_width_ = asked_width_;
  windowed_height_ = asked_height_;
  event_wait_.open(window_, &pad_watch_);
  if (!picture_.open(window_)) return false;
  pads_.open();

  sound_.set_volume(run.mute ? 0 : run.volume);
  if (!run.mute && pacer().real_pace()) sound_.open();
  show_title();
  hint_ = player() == nullptr;
  overlay_.set(hint_ ? kPlayHint : "", "");
  return true;
}

void WindowHost::close() {
  sound_.close();
  pads_.close();
  picture_.close();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

// ------------------------------------------------------------------ time

bool WindowHost::show(pc98::Panel& panel) {
  const pc98::Screen screen = panel.screen();
  update_overlay(screen, pacer().now());
  const bool changed = picture_.frame(overlay_.over(screen));
  if (changed && shows_idle_prompt(screen) != disguised_) {
    disguised_ = !disguised_;
    show_title();
  }
  return changed;
}

void WindowHost::update_overlay(const pc98::Screen& screen, uint64_t wall) {
  if (hint_ && graphics_in_sight(screen)) hint_ = false;
  if (volume_until_ != 0 && wall >= volume_until_) volume_until_ = 0;
  std::string volume;
  if (volume_until_ != 0) {
    const PlayerSettings& run = kept_.run();
    volume = run.mute ? std::string("sound off") : "volume " + std::to_string(run.volume);
  }
  overlay_.set(hint_ ? kPlayHint : "", volume);
}

// ----------------------------------------------------------------- input

bool WindowHost::pump_events(pc98::Panel& panel, uint64_t at) {
  bool changed = false;
  if (close_asked() && !closed_by_user_) {
    // SIGINT or SIGTERM: as the close button.
    closed_by_user_ = true;
    panel.controls().power_off();
    changed = true;
  }
  event_panel_ = &panel;
  event_at_ = at;
  event_wait_.take_in();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    changed = handle(event, panel, at) || changed;
  event_panel_ = nullptr;
  return changed;
}

bool WindowHost::handle(const SDL_Event& event, pc98::Panel& panel, uint64_t at) {
  switch (event.type) {
    case SDL_QUIT:
      closed_by_user_ = true;
      panel.controls().power_off();
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      if (event.key.repeat != 0) return false;
      const SDL_Scancode scancode = event.key.keysym.scancode;
      if (std::optional<uint8_t> code = pc98_key(scancode)) {
        set_host_key(panel, *code, down, at);
        return true;
      }
      return down && host_key(host_action(scancode), panel);
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Key-up events of a window without focus go elsewhere; a key
        // left held would stay held for the game.
        pads_.release_all();
        held_.fill(0);
        release_all_keys(panel, at);
        return true;
      }
      window_event(event.window);
      return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      picture_.lost();
      return false;
    default:
      return pads_.handle(event);
  }
}

bool WindowHost::host_key(HostAction action, pc98::Panel& panel) {
  switch (action) {
    case HostAction::ToggleFullscreen:
      toggle_fullscreen();
      return false;
    case HostAction::Screenshot:
      take_screenshot(panel.screen());
      return false;
    case HostAction::PowerOff:
      closed_by_user_ = true;
      panel.controls().power_off();
      return true;
    case HostAction::VolumeDown:
      change_volume(-kVolumeStep);
      return true;
    case HostAction::VolumeUp:
      change_volume(kVolumeStep);
      return true;
    case HostAction::ToggleMute:
      toggle_mute();
      return true;
    case HostAction::None:
      return false;
  }
  return false;
}

void WindowHost::window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      picture_.resized();
      return;
    case SDL_WINDOWEVENT_RESIZED:
      // Only a size the player chose is kept: not full screen, not one
      // this program asked for.
      if (!fullscreen_ && (event.data1 != asked_width_ || event.data2 != asked_height_)) {
        windowed_width_ = event.data1;
        windowed_height_ = event.data2;
        kept_.set_window_size(event.data1, event.data2);
      }
      return;
    case SDL_WINDOWEVENT_EXPOSED:
      frame_on_desktop();
      picture_.present();
      return;
    default:
      frame_on_desktop();
      return;
  }
}

void WindowHost::frame_on_desktop() {
  if (framed_ || fullscreen_ || window_ == nullptr) return;
  // A window manager that draws no frame never says so: after a few
  // events the window is taken as it is.
  constexpr int kEventsForAFrame = 16;
  const PlayerSettings& run = kept_.run();
  framed_ = keep_on_desktop(window_, run, run.window_width > 0 && run.window_height > 0) ||
            ++unframed_events_ >= kEventsForAFrame;
  SDL_GetWindowSize(window_, &asked_width_, &asked_height_);
}

void WindowHost::set_host_key(pc98::Panel& panel, uint8_t code, bool down, uint64_t at) {
  // Two host keys may share a PC-9801 key (both Shifts, both Returns, a
  // key and a gamepad's button): it is held while either is.
  int& count = held_[code];
  count = down ? count + 1 : std::max(0, count - 1);
  set_key(panel, code, count > 0, at);
}

void WindowHost::gamepad_key(uint8_t code, bool held) {
  if (event_panel_ != nullptr) set_host_key(*event_panel_, code, held, event_at_);
}

void WindowHost::toggle_fullscreen() {
  const bool on = !fullscreen_;
  if (on) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    say("cannot switch full screen: " + sdl_error());
    return;
  }
  fullscreen_ = on;
  kept_.set_fullscreen(on);
  if (!on && windowed_width_ > 0) {
    asked_width_ = windowed_width_;
    asked_height_ = windowed_height_;
    SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
  }
  picture_.resized();
}

// Muted, the volume keys set the volume the mute key gives back.
void WindowHost::change_volume(int step) {
  const int volume = std::clamp(kept_.run().volume + step, 0, kMaxVolume);
  kept_.set_volume(volume);
  if (!kept_.run().mute) sound_.set_volume(volume);
  show_volume();
}

void WindowHost::toggle_mute() {
  const bool mute = !kept_.run().mute;
  kept_.set_mute(mute);
  sound_.set_volume(mute ? 0 : kept_.run().volume);
  // A run that began muted opens the sound device only now.
  if (!mute && !sound_.playing() && pacer().real_pace()) sound_.open();
  show_volume();
}

void WindowHost::show_volume() {
  volume_until_ = std::max<uint64_t>(1, pacer().now() + kVolumeShownNs);
  show_title();
}

// "Volume" with the game's name, never beside the neutral one.
void WindowHost::show_title() {
  const PlayerSettings& run = kept_.run();
  std::string title = disguised_ ? kNeutralTitle : kTitle;
  if (!disguised_ && run.mute) {
    title += "  (sound off)";
  } else if (!disguised_ && run.volume != kMaxVolume) {
    title += "  (volume " + std::to_string(run.volume) + ")";
  }
  set_window_title(window_, title);
}

void WindowHost::show_last_screen(const pc98::Panel& panel) {
  wait_on_last_screen(picture_, panel.screen(),
                      [this](const SDL_WindowEvent& event) { window_event(event); });
}

// ----------------------------------------------------------------- sound

void WindowHost::beeper(uint64_t time, bool on, uint16_t count) {
  sound_.change(time, on, count, clock_hz_);
}

void WindowHost::finish(const pc98::Panel& panel) {
  const uint64_t wall = pacer().now();
  sound_.feed(panel.now(), pacer().machine_at(wall), wall);
  // Let what is due play out; it is a few tens of milliseconds.
  sound_.finish(panel.now(), closed_by_user_);
}

// The window as a run's host: the settings file kept, SDL for the run.
class WindowRun final : public RunHost {
 public:
  ~WindowRun() override { shut(); }

  bool prepare(const Options& options, RunFiles& files) override {
    take_signals();
    kept_.emplace(options, settings_path());
    window_.emplace(options, *kept_, files.player ? &*files.player : nullptr, files.recorder);
    if (!window_->open()) {
      shut();
      return false;
    }
    scripted_ = files.player.has_value();
    real_pace_ = options.player.speed == Pacer::kRealSpeed;
    return true;
  }
  bool open(const Options&, RunFiles&, double timer_clock_hz) override {
    window_->set_timer_clock(timer_clock_hz);
    // The loop reads the events from here on.
    set_signal_stage(SignalStage::kPlaying);
    return true;
  }
  pc98::Host& machine_host() override { return *window_; }

  void close(const pc98::RunResult& result, pc98::Panel& panel) override {
    window_->finish(panel);
    closed_by_user_ = window_->closed_by_user();
    // A program that ended by itself leaves its last screen a moment for a
    // player to read; a script or a replay at another pace goes on at once.
    if (result.end == pc98::RunResult::End::Exit && !closed_by_user_ && !scripted_ && real_pace_) {
      window_->show_last_screen(panel);
    }
    shut();
    kept_->save();
  }
  // Closing the window is the user's "enough": nothing left unreached.
  bool switched_off() const override { return closed_by_user_; }

 private:
  // The window closed and SDL with it, once.
  void shut() {
    if (!window_) return;
    window_.reset();
    SDL_Quit();
    set_signal_stage(SignalStage::kClosed);
  }

  std::optional<KeptSettings> kept_;
  std::optional<WindowHost> window_;
  bool scripted_ = false;
  bool real_pace_ = true;
  bool closed_by_user_ = false;
};

}  // namespace

bool window_available() {
  take_signals();
  init_video();
  const bool shows = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && shows_a_window();
  SDL_Quit();
  return shows;
}

int run_window(const Options& options, pc98::ProgramEntry entry) {
  WindowRun run;
  return run_session(options, options.script, run, entry);
}

}  // namespace host
