// A small libretro frontend for the tests: it loads the core with dlopen as
// RetroArch does, and carries out commands given on its command line:
//
//   frontend CORE [--content FILE] [--option KEY=VALUE]... COMMAND...
//
//   run N          N frames, printing "frame F picture HASH sound HASH COUNT"
//                  for each (FNV-1a of the XRGB words and of the samples)
//   skip N         N frames, printing nothing
//   hold INPUT     held from the next frame on: pad:a pad:b pad:y pad:start
//   release INPUT  pad:select pad:down pad:r2, or key:NAME (return space
//                  right escape ralt x z)
//   save FILE      a save state into FILE ("saved", or "save refused")
//   load FILE      the state in FILE ("loaded", or "load refused")
//   png FILE       the last frame as a PNG
//   wav FILE       every sample so far (the left channel) as a WAV
//   until-shutdown N  frames until the core asks to shut down, at most N
//   info           the core's system and A/V info
//   play N         N frames of a made-up player, printing nothing: RETURN
//                  for 3 frames of every 400 (a new game after each
//                  crash), the RetroPad's A held 12 frames of every 20
//   cost           the time one save and one load take here, in ms, and
//                  how much of the state they used
//
// Load failures print "load-game refused"; everything goes to stdout.
//
//   frontend --same-picture A.png B.png
//
// compares two PNG files by their pixels (another frontend's screenshot
// against the headless runner's picture): exit status 0 when they are the
// same size and every pixel is the same colour.
#include <dlfcn.h>
#include <libretro.h>
#include <png.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/audio/wav.hpp"
#include "host/render/png.hpp"

namespace {

struct Api {
  void (*set_environment)(retro_environment_t);
  void (*set_video_refresh)(retro_video_refresh_t);
  void (*set_audio_sample)(retro_audio_sample_t);
  void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
  void (*set_input_poll)(retro_input_poll_t);
  void (*set_input_state)(retro_input_state_t);
  void (*init)();
  void (*deinit)();
  void (*get_system_info)(retro_system_info*);
  void (*get_system_av_info)(retro_system_av_info*);
  bool (*load_game)(const retro_game_info*);
  void (*unload_game)();
  void (*run)();
  size_t (*serialize_size)();
  bool (*serialize)(void*, size_t);
  bool (*unserialize)(const void*, size_t);
};

std::map<std::string, std::string> options;
std::vector<uint32_t> frame_words;
unsigned frame_width = 0, frame_height = 0;
std::vector<int16_t> frame_sound, all_sound;
bool shutdown_asked = false;
std::map<unsigned, bool> pad_held;  // RETRO_DEVICE_ID_JOYPAD_*
std::map<unsigned, bool> key_held;  // RETROK_*

uint64_t fnv1a(const void* data, size_t size) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

void RETRO_CALLCONV log_line(retro_log_level, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

bool RETRO_CALLCONV environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* variable = static_cast<retro_variable*>(data);
      auto found = options.find(variable->key);
      variable->value = found == options.end() ? nullptr : found->second.c_str();
      return found != options.end();
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:  // as RetroArch: the same picture again is fine
      *static_cast<bool*>(data) = true;
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = log_line;
      return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
      shutdown_asked = true;
      return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_VARIABLES:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
      return true;
    default:
      return false;
  }
}

// The core's picture stays valid until its next retro_run: it is copied
// only when a command looks at it, so that the frontend's own cost stays
// out of the benchmarks.
const uint8_t* frame_data = nullptr;
size_t frame_pitch = 0;

void RETRO_CALLCONV video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (data == nullptr) return;  // the same frame again
  frame_width = width;
  frame_height = height;
  frame_data = static_cast<const uint8_t*>(data);
  frame_pitch = pitch;
}

// The last frame's words, copied out of the core's buffer.
const std::vector<uint32_t>& picture() {
  if (frame_data == nullptr) return frame_words;  // none since the last load
  frame_words.resize(static_cast<size_t>(frame_width) * frame_height);
  for (unsigned y = 0; y < frame_height; ++y) {
    std::memcpy(&frame_words[static_cast<size_t>(y) * frame_width], frame_data + y * frame_pitch,
                frame_width * sizeof(uint32_t));
  }
  return frame_words;
}

void RETRO_CALLCONV audio_sample(int16_t left, int16_t) { frame_sound.push_back(left); }
size_t RETRO_CALLCONV audio_batch(const int16_t* data, size_t frames) {
  for (size_t i = 0; i < frames; ++i) frame_sound.push_back(data[2 * i]);
  return frames;
}

void RETRO_CALLCONV input_poll() {}
int16_t RETRO_CALLCONV input_state(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0) return 0;
  if (device == RETRO_DEVICE_JOYPAD) return pad_held[id] ? 1 : 0;
  if (device == RETRO_DEVICE_KEYBOARD) return key_held[id] ? 1 : 0;
  return 0;
}

bool set_input(const std::string& name, bool held) {
  static const std::map<std::string, unsigned> pads = {
      {"pad:a", RETRO_DEVICE_ID_JOYPAD_A},           {"pad:b", RETRO_DEVICE_ID_JOYPAD_B},
      {"pad:y", RETRO_DEVICE_ID_JOYPAD_Y},           {"pad:start", RETRO_DEVICE_ID_JOYPAD_START},
      {"pad:select", RETRO_DEVICE_ID_JOYPAD_SELECT}, {"pad:down", RETRO_DEVICE_ID_JOYPAD_DOWN},
      {"pad:r2", RETRO_DEVICE_ID_JOYPAD_R2}};
  static const std::map<std::string, unsigned> keys = {{"key:return", RETROK_RETURN},
                                                       {"key:space", RETROK_SPACE},
                                                       {"key:right", RETROK_RIGHT},
                                                       {"key:escape", RETROK_ESCAPE},
                                                       {"key:ralt", RETROK_RALT},
                                                       {"key:x", RETROK_x},
                                                       {"key:z", RETROK_z}};
  if (auto p = pads.find(name); p != pads.end()) {
    pad_held[p->second] = held;
    return true;
  }
  if (auto k = keys.find(name); k != keys.end()) {
    key_held[k->second] = held;
    return true;
  }
  return false;
}

template <typename T>
void bind(void* core, const char* name, T& into) {
  void* symbol = dlsym(core, name);
  if (symbol == nullptr) {
    std::printf("missing %s\n", name);
    std::exit(1);
  }
  into = reinterpret_cast<T>(symbol);
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool read_rgb(const char* path, png_image& image, std::vector<uint8_t>& pixels) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    std::printf("%s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::printf("%s: %s\n", path, image.message);
    return false;
  }
  return true;
}

int same_picture(const char* a, const char* b) {
  png_image first, second;
  std::vector<uint8_t> first_pixels, second_pixels;
  if (!read_rgb(a, first, first_pixels) || !read_rgb(b, second, second_pixels)) return 2;
  if (first.width != second.width || first.height != second.height) {
    std::printf("%ux%u against %ux%u\n", first.width, first.height, second.width, second.height);
    return 1;
  }
  size_t differ = 0;
  for (size_t i = 0; i < first_pixels.size(); i += 3) {
    if (std::memcmp(&first_pixels[i], &second_pixels[i], 3) != 0) ++differ;
  }
  if (differ == 0) return 0;
  std::printf("%zu pixels differ\n", differ);
  return 1;
}

int usage() {
  std::fprintf(stderr, "usage: frontend CORE [--content FILE] [--option K=V]... COMMAND...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (std::strcmp(argv[1], "--same-picture") == 0) {
    return argc == 4 ? same_picture(argv[2], argv[3]) : usage();
  }
  void* core = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (core == nullptr) {
    std::printf("dlopen: %s\n", dlerror());
    return 1;
  }
  Api api{};
  bind(core, "retro_set_environment", api.set_environment);
  bind(core, "retro_set_video_refresh", api.set_video_refresh);
  bind(core, "retro_set_audio_sample", api.set_audio_sample);
  bind(core, "retro_set_audio_sample_batch", api.set_audio_sample_batch);
  bind(core, "retro_set_input_poll", api.set_input_poll);
  bind(core, "retro_set_input_state", api.set_input_state);
  bind(core, "retro_init", api.init);
  bind(core, "retro_deinit", api.deinit);
  bind(core, "retro_get_system_info", api.get_system_info);
  bind(core, "retro_get_system_av_info", api.get_system_av_info);
  bind(core, "retro_load_game", api.load_game);
  bind(core, "retro_unload_game", api.unload_game);
  bind(core, "retro_run", api.run);
  bind(core, "retro_serialize_size", api.serialize_size);
  bind(core, "retro_serialize", api.serialize);
  bind(core, "retro_unserialize", api.unserialize);

  int i = 2;
  std::string content_path;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--content" && i + 1 < argc) {
      content_path = argv[++i];
    } else if (arg == "--option" && i + 1 < argc) {
      const std::string pair = argv[++i];
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) return usage();
      options[pair.substr(0, eq)] = pair.substr(eq + 1);
    } else {
      break;
    }
  }

  api.set_environment(environment);
  api.set_video_refresh(video);
  api.set_audio_sample(audio_sample);
  api.set_audio_sample_batch(audio_batch);
  api.set_input_poll(input_poll);
  api.set_input_state(input_state);
  api.init();
  std::vector<uint8_t> content;
  retro_game_info game{};
  bool loaded = false;
  if (content_path.empty()) {
    loaded = api.load_game(nullptr);
  } else {
    content = read_file(content_path);
    game.path = content_path.c_str();
    game.data = content.data();
    game.size = content.size();
    loaded = api.load_game(&game);
  }
  if (!loaded) {
    std::printf("load-game refused\n");
    api.deinit();
    dlclose(core);
    return 0;
  }

  uint64_t frame = 0;
  auto one_frame = [&](bool print) {
    frame_sound.clear();
    api.run();
    ++frame;
    all_sound.insert(all_sound.end(), frame_sound.begin(), frame_sound.end());
    if (print) {
      std::printf("frame %llu picture %016llx sound %016llx %zu\n",
                  static_cast<unsigned long long>(frame),
                  static_cast<unsigned long long>(
                      fnv1a(picture().data(), picture().size() * sizeof(uint32_t))),
                  static_cast<unsigned long long>(
                      fnv1a(frame_sound.data(), frame_sound.size() * sizeof(int16_t))),
                  frame_sound.size());
    }
  };
  int status = 0;
  for (; i < argc; ++i) {
    const std::string command = argv[i];
    const std::string arg = i + 1 < argc ? argv[i + 1] : "";
    if (command == "info") {
      retro_system_info system{};
      api.get_system_info(&system);
      retro_system_av_info av{};
      api.get_system_av_info(&av);
      std::printf("name %s extensions %s\n", system.library_name, system.valid_extensions);
      std::printf("size %ux%u aspect %.6f fps %.6f rate %.1f\n", av.geometry.base_width,
                  av.geometry.base_height, static_cast<double>(av.geometry.aspect_ratio),
                  av.timing.fps, av.timing.sample_rate);
      continue;
    }
    ++i;
    if (command == "play") {
      const long n = std::atol(arg.c_str());
      for (long k = 0; k < n; ++k) {
        const uint64_t f = frame % 400;
        key_held[RETROK_RETURN] = f < 3;
        pad_held[RETRO_DEVICE_ID_JOYPAD_A] = frame % 20 < 12;
        one_frame(false);
      }
    } else if (command == "cost") {
      --i;  // takes no argument
      using Clock = std::chrono::steady_clock;
      std::vector<uint8_t> state(api.serialize_size());
      const auto start = Clock::now();
      const bool saved = api.serialize(state.data(), state.size());
      const auto middle = Clock::now();
      const bool restored = saved && api.unserialize(state.data(), state.size());
      const auto end = Clock::now();
      const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
      uint32_t used = 0;
      std::memcpy(&used, state.data() + 20, sizeof used);  // the payload's length
      std::printf("frame %llu save %.3f ms load %.3f ms state %u of %zu bytes%s\n",
                  static_cast<unsigned long long>(frame), ms(middle - start), ms(end - middle),
                  used + 32, state.size(), saved && restored ? "" : " (refused)");
    } else if (command == "run" || command == "skip") {
      const long n = std::atol(arg.c_str());
      for (long k = 0; k < n; ++k) one_frame(command == "run");
    } else if (command == "until-shutdown") {
      const long n = std::atol(arg.c_str());
      long k = 0;
      for (; k < n && !shutdown_asked; ++k) one_frame(false);
      std::printf("%s after %llu frames\n", shutdown_asked ? "shutdown" : "no shutdown",
                  static_cast<unsigned long long>(frame));
    } else if (command == "hold" || command == "release") {
      if (!set_input(arg, command == "hold")) {
        std::fprintf(stderr, "unknown input %s\n", arg.c_str());
        return 2;
      }
    } else if (command == "save") {
      std::vector<uint8_t> state(api.serialize_size());
      if (api.serialize(state.data(), state.size())) {
        std::ofstream(arg, std::ios::binary)
            .write(reinterpret_cast<const char*>(state.data()),
                   static_cast<std::streamsize>(state.size()));
        std::printf("saved\n");
      } else {
        std::printf("save refused\n");
      }
    } else if (command == "load") {
      const std::vector<uint8_t> state = read_file(arg);
      picture();  // the core's buffer may go with the run it belonged to
      frame_data = nullptr;
      std::printf("%s\n", api.unserialize(state.data(), state.size()) ? "loaded" : "load refused");
    } else if (command == "png") {
      picture();
      std::vector<uint8_t> rgba(frame_words.size() * 4);
      for (size_t p = 0; p < frame_words.size(); ++p) {
        rgba[4 * p] = static_cast<uint8_t>(frame_words[p] >> 16);
        rgba[4 * p + 1] = static_cast<uint8_t>(frame_words[p] >> 8);
        rgba[4 * p + 2] = static_cast<uint8_t>(frame_words[p]);
        rgba[4 * p + 3] = 0xFF;
      }
      auto written = host::write_png(arg, rgba.data(), static_cast<int>(frame_width),
                                     static_cast<int>(frame_height));
      if (!written) {
        std::printf("png: %s\n", written.error().message.c_str());
        status = 1;
      }
    } else if (command == "wav") {
      if (auto written = host::write_wav(arg, all_sound, host::kAudioRate); !written) {
        std::printf("wav: %s\n", written.error().message.c_str());
        status = 1;
      }
    } else {
      std::fprintf(stderr, "unknown command %s\n", command.c_str());
      return 2;
    }
  }
  api.unload_game();
  api.deinit();
  dlclose(core);
  return status;
}
