// The core's side of the libretro API. The frontend calls these on one
// thread; the machine runs on its own only inside retro_run, retro_reset
// and retro_unserialize, which return when it has handed back.
#include "host/libretro/api.hpp"

#include <libretro.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/common/quote.hpp"
#include "host/libretro/input.hpp"
#include "host/libretro/session.hpp"
#include "host/libretro/state.hpp"
#include "host/render/render.hpp"
#include "host/run/scenario.hpp"

namespace host::libretro {
namespace {

// Handed over by the retro_set_ functions. Loading a game and running a frame call environment,
// video, audio_batch, input_poll and input_state without a null check, so the frontend must have
// set them by then.
retro_environment_t environment = nullptr;
retro_video_refresh_t video = nullptr;
retro_audio_sample_t audio_sample = nullptr;
retro_audio_sample_batch_t audio_batch = nullptr;
retro_input_poll_t input_poll = nullptr;
retro_input_state_t input_state = nullptr;
retro_log_printf_t log_printf = nullptr;

// Gamepads read: the game takes any of them, as the window does.
constexpr unsigned kPorts = 4;

// What the core keeps between the frontend's calls. The content outlives a reset, while session,
// said_over and picture_shown belong to one run and are renewed by start_run().
struct Core {
  std::unique_ptr<Session> session;
  std::optional<Scenario> content;
  // Hash of the content's bytes, 0 without content; retro_unserialize() compares it with the one
  // in the state.
  uint64_t content_hash = 0;
  bool square_dots = false;
  bool said_over = false;
  // The frontend may be handed "the same picture again" instead of it: the
  // count of the picture it was last handed, none after a new run.
  bool can_dupe = false;
  std::optional<uint64_t> picture_shown;
  HeldKeys tapped;  // keys the keyboard callback saw go down since the last frame
  bool stick_down[kPorts] = {};
  std::vector<int16_t> stereo;
};
Core core;

// As host::say: any byte that would act on a terminal escaped, so that the
// line (a NUL included) reaches the log whole.
void say(retro_log_level level, const std::string& text) {
  const std::string shown = host::visible(text);
  // A frontend without a log interface leaves log_printf null, and the line goes to standard
  // error.
  if (log_printf != nullptr) {
    log_printf(level, "[porutanga] %s\n", shown.c_str());
  } else {
    std::fprintf(stderr, "porutanga: %s\n", shown.c_str());
  }
}

// The frontend's present value for KEY, or an empty string when it gives none, which callers
// compare like any other value.
std::string option(const char* key) {
  retro_variable variable{key, nullptr};
  if (environment != nullptr && environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) &&
      variable.value != nullptr) {
    return variable.value;
  }
  return {};
}

void read_shape() { core.square_dots = option(kOptionAspect) == "1:1"; }

float aspect() {
  // Square dots give the ratio of the frame's own width to its height; otherwise the same dots are
  // stretched to 4:3.
  return core.square_dots ? static_cast<float>(kFrameWidth) / kFrameHeight : 4.0f / 3.0f;
}

// The options that decide a run, as a command line gives them. A replay
// takes them from its recording instead.
std::vector<std::string> run_words() {
  std::vector<std::string> words;
  if (core.content) return words;
  const std::string clock = option(kOptionTimerClock);
  // Matched by its start because the option's value carries a unit: "2.4576 MHz" gives the word
  // 2.4576. The other choice, or no answer, adds no words.
  if (clock.rfind("2.4576", 0) == 0) words.insert(words.end(), {"--timer-clock", "2.4576"});
  if (option(kOptionSound) == "off") words.push_back("-S");  // the game's own switch
  return words;
}

// Opens a session without touching core.session; null after logging why it failed. The words come
// from the caller because a save state brings its own, while the content is taken from core.
std::unique_ptr<Session> open_session(std::vector<std::string> words) {
  Start start;
  start.words = std::move(words);
  start.content = core.content;
  start.content_hash = core.content_hash;
  if (const char* trace = std::getenv(kTraceVariable); trace != nullptr) start.trace_file = trace;
  auto session = Session::open(core_program(), std::move(start));
  if (!session) {
    say(RETRO_LOG_ERROR, session.error().message);
    return nullptr;
  }
  return *std::move(session);
}

// Starts a run from the present options. On failure core.session is left null, and retro_run()
// then shows nothing. The picture count is forgotten because a count from the old session says
// nothing about the new one's pictures.
bool start_run() {
  core.session = open_session(run_words());
  core.said_over = false;
  core.picture_shown.reset();
  return core.session != nullptr;
}

HeldKeys held_keys() {
  // A key tapped since the last frame counts as held for this one even if it is up again, or a
  // press and release between two polls would be lost. Clearing the set makes a tap last one frame
  // unless the poll below finds the key still down.
  HeldKeys held = core.tapped;
  core.tapped.reset();
  // With content loaded, pads and the polled keyboard are not read.
  if (core.content) return held;
  for (unsigned port = 0; port < kPorts; ++port) {
    for (const PadMapping& m : pad_mappings()) {
      // An input without a button is the stick, read below.
      if (auto button = retropad_button(m.input)) {
        if (input_state(port, RETRO_DEVICE_JOYPAD, 0, *button) != 0) held.set(m.key);
      }
    }
    // The stick's travel down, with the pad table's hold and let-go.
    const int16_t y = input_state(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                                  RETRO_DEVICE_ID_ANALOG_Y);
    // Down is positive: 32767 becomes 1.0 and 16384 about 0.5. The previous answer for this port
    // goes in as well, since holding and letting go are judged differently.
    core.stick_down[port] = pad_axis_held(y / 32767.0, core.stick_down[port]);
    if (core.stick_down[port]) held.set(pad_key(PadInput::kLeftStickDown));
  }
  // Each code listed here must have a key in key_of_retrok(), as its answer is used without a
  // test.
  for (unsigned retrok : mapped_retroks()) {
    if (input_state(0, RETRO_DEVICE_KEYBOARD, 0, retrok) != 0) held.set(*key_of_retrok(retrok));
  }
  return held;
}

// Notes presses only; whether a key stays down is asked in held_keys(). Keys the game does not map
// are ignored.
void RETRO_CALLCONV keyboard_event(bool down, unsigned keycode, uint32_t, uint16_t) {
  if (!down) return;
  if (auto key = key_of_retrok(keycode)) core.tapped.set(*key);
}

// Labels are chosen by the key an input is mapped to, not by the input itself, so they follow a
// change in the pad table. Each port gets the same list.
void set_input_descriptors() {
  std::vector<retro_input_descriptor> descriptors;
  for (unsigned port = 0; port < kPorts; ++port) {
    for (const PadMapping& m : pad_mappings()) {
      const char* what = nullptr;
      switch (pad_key(m.input)) {
        case kKeySpace:
          what = "Sink (SPACE)";
          break;
        case kKeyRight:
          what = "Fire (\u2192)";
          break;
        case kKeyReturn:
          what = "Start a game, come back (RETURN)";
          break;
        case kKeyEsc:
          what = "Boss key (ESC)";
          break;
        case kKeyXfer:
          what = "End the program at its prompt (XFER)";
          break;
        default:
          what = "A key";
          break;
      }
      if (auto button = retropad_button(m.input)) {
        descriptors.push_back({port, RETRO_DEVICE_JOYPAD, 0, *button, what});
      } else {
        descriptors.push_back({port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                               RETRO_DEVICE_ID_ANALOG_Y, what});
      }
    }
  }
  // The entry with a null description ends the list for the frontend.
  descriptors.push_back({0, 0, 0, 0, nullptr});
  environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors.data());
}

}  // namespace
}  // namespace host::libretro

using namespace host::libretro;

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t callback) {
  environment = callback;
  // Lets the frontend start the core with no content: retro_load_game() then gets a null game and
  // starts an ordinary run.
  bool no_game = true;
  callback(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
  // Static, so that the table outlives this call. The first value after each semicolon is the
  // default.
  static const retro_variable variables[] = {
      {kOptionSound, "Sound (from the next start or reset); on|off"},
      {kOptionTimerClock, "Timer clock (from the next start or reset); 1.9968 MHz|2.4576 MHz"},
      {kOptionAspect, "Aspect; 4:3|1:1"},
      {nullptr, nullptr},
  };
  callback(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(variables));
  retro_log_callback logging{};
  if (callback(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging)) log_printf = logging.log;
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) { video = callback; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t callback) { audio_sample = callback; }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) {
  audio_batch = callback;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { input_poll = callback; }
RETRO_API void retro_set_input_state(retro_input_state_t callback) { input_state = callback; }

RETRO_API void retro_init(void) {}
RETRO_API void retro_deinit(void) {
  core.session.reset();
  core.content.reset();
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = "Porutanga";
  info->library_version = build_version();
  info->valid_extensions = "scn";
  // The frontend reads the content into memory itself; retro_load_game() parses those bytes and
  // uses the path only as a name.
  info->need_fullpath = false;
  info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  // Base and maximum are equal because retro_run() hands over pictures of this one size.
  info->geometry.base_width = info->geometry.max_width = host::kFrameWidth;
  info->geometry.base_height = info->geometry.max_height = host::kFrameHeight;
  info->geometry.aspect_ratio = aspect();
  info->timing.fps = pc98::kFramesPerSecond;
  info->timing.sample_rate = host::kAudioRate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  if (!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    say(RETRO_LOG_ERROR, "the frontend cannot show XRGB8888 pictures");
    return false;
  }
  // Dropped before anything is parsed, so that a load that fails below leaves no earlier content
  // behind.
  core.content.reset();
  core.content_hash = 0;
  if (game != nullptr && game->data != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(game->data);
    const std::string name =
        game->path != nullptr ? std::string(game->path) : std::string("the content");
    if (game->size > host::kMaxScriptBytes) {
      say(RETRO_LOG_ERROR, "not a recording or scenario: " + host::quote_name(name) +
                               " is larger than " +
                               std::to_string(host::kMaxScriptBytes / (1024 * 1024)) +
                               " MB, the most a script may be");
      return false;
    }
    auto parsed = host::parse_scenario(
        std::string_view(static_cast<const char*>(game->data), game->size), name);
    if (!parsed) {
      say(RETRO_LOG_ERROR, "not a recording or scenario: " + parsed.error().message);
      return false;
    }
    core.content = *std::move(parsed);
    // Taken over the raw bytes, so even an edit that leaves the script's meaning alone makes it
    // other content to a save state.
    core.content_hash = fnv1a(bytes, game->size);
  }
  read_shape();
  // False first: a frontend that does not answer leaves it so and is handed each picture whole.
  core.can_dupe = false;
  environment(RETRO_ENVIRONMENT_GET_CAN_DUPE, &core.can_dupe);
  set_input_descriptors();
  retro_keyboard_callback keyboard{keyboard_event};
  environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
  // A state is the run's settings and keys: it restores on any system,
  // but only by running the machine again from power-on (a cost that grows
  // with the time played).
  uint64_t quirks = 0;
  environment(RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, &quirks);
  if (!start_run()) {
    core.content.reset();
    return false;
  }
  return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game(void) {
  core.session.reset();
  core.content.reset();
}

RETRO_API void retro_reset(void) {
  // Closed before the next one opens: start_run() replaces the pointer only after opening, so two
  // sessions would otherwise exist at once, both naming the same trace file when one is set.
  core.session.reset();
  start_run();
}

RETRO_API void retro_run(void) {
  bool updated = false;
  // Only the aspect changes during a run; sound and timer clock wait until run_words() reads them
  // at the next start.
  if (environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) {
    const bool was = core.square_dots;
    read_shape();
    if (was != core.square_dots) {
      retro_game_geometry geometry{};
      geometry.base_width = geometry.max_width = host::kFrameWidth;
      geometry.base_height = geometry.max_height = host::kFrameHeight;
      geometry.aspect_ratio = aspect();
      environment(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry);
    }
  }
  // The poll refreshes what input_state answers, so it comes before held_keys(). Both run even
  // without a session, which keeps old taps from reaching a later run.
  input_poll();
  const HeldKeys held = held_keys();
  Session* session = core.session.get();
  if (session == nullptr) return;
  session->run_frame(held);
  // An empty picture_shown equals no count, so the first picture of a run is sent whole. A null
  // picture asks the frontend to repeat the last one.
  if (core.can_dupe && core.picture_shown == session->picture_count()) {
    video(nullptr, host::kFrameWidth, host::kFrameHeight, 0);
  } else {
    video(session->picture(), host::kFrameWidth, host::kFrameHeight,
          host::kFrameWidth * sizeof(uint32_t));
    core.picture_shown = session->picture_count();
  }
  const std::vector<int16_t>& mono = session->sound();
  // Each mono sample goes to both channels: 5, 7 becomes 5, 5, 7, 7.
  core.stereo.resize(2 * mono.size());
  for (size_t i = 0; i < mono.size(); ++i) core.stereo[2 * i] = core.stereo[2 * i + 1] = mono[i];
  // The frontend may take part of the sound, counted in left and right pairs: if it takes 500 of
  // 800, the next call starts at element 1000 with 300 left. When it takes none, the rest is
  // dropped, or the loop would not end.
  for (size_t done = 0; done < mono.size();) {
    const size_t taken = audio_batch(core.stereo.data() + 2 * done, mono.size() - done);
    if (taken == 0) break;
    done += taken;
  }
  // The frontend may call again after being asked to shut down; the flag keeps the messages and
  // the request to once a run.
  if (session->over() && !core.said_over) {
    core.said_over = true;
    const bool fault = session->result().end == pc98::RunResult::End::Fault;
    for (const std::string& line : session->messages()) {
      say(fault ? RETRO_LOG_ERROR : RETRO_LOG_INFO, line);
    }
    environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
  }
}

// A fixed size, although a state grows with the run, so retro_serialize() can fail for a long
// game.
RETRO_API size_t retro_serialize_size(void) { return kStateBytes; }

RETRO_API bool retro_serialize(void* data, size_t size) {
  if (!core.session) return false;
  const auto saved = core.session->saved();
  if (!saved) return false;
  if (!encode_state(*saved, static_cast<uint8_t*>(data), size)) {
    say(RETRO_LOG_WARN, "the game has gone on too long to fit a save state");
    return false;
  }
  return true;
}

// Checks the state's form, build and content before touching the running session, so a state
// refused by these checks leaves the game as it was. Only then is the machine run again.
RETRO_API bool retro_unserialize(const void* data, size_t size) {
  if (!core.session) return false;
  std::string why;
  auto loaded = decode_state(static_cast<const uint8_t*>(data), size, why);
  if (loaded && loaded->build != build_version()) {
    why = "a save state of another version of the game (" + loaded->build + ")";
    loaded.reset();
  }
  if (loaded &&
      (loaded->replay != core.content.has_value() || loaded->content_hash != core.content_hash)) {
    why = "a save state of other content";
    loaded.reset();
  }
  if (!loaded) {
    say(RETRO_LOG_WARN, why);
    return false;
  }
  // The machine is run again from power-on; if that cannot reach the
  // state, the run that was there is restored the same way.
  const auto current = core.session->saved();
  // Closed only after its own state has been taken, since that is the way back if the new one
  // fails.
  core.session.reset();
  core.picture_shown.reset();
  // The state's own words, not run_words(): the options may have changed since it was saved.
  core.session = open_session(loaded->words);
  if (core.session && core.session->restore(*loaded)) return true;
  say(RETRO_LOG_WARN, "the save state does not lead anywhere on this build");
  core.session.reset();
  if (current) {
    core.session = open_session(current->words);
    if (core.session) core.session->restore(*current);
  } else {
    // The earlier run gave no state to go back to, so a new one starts from the present options.
    start_run();
  }
  // False even when the earlier run is back, because the state asked for was not loaded.
  return false;
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}
RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
// Null here and size 0 below tell the frontend that the core offers no memory to read or save.
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }
