// The window host end to end, without a display: SDL's offscreen video
// driver and dummy sound driver, driven by a scenario against the real
// clock. It plays into a game, takes screenshots and records the beeper.
#if defined(PORUTANGA_HAVE_SDL)

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fixtures/scratch_path.hpp"
#include "game/game.hpp"
#include "host/cli/options.hpp"
#include "host/render/scale.hpp"
#include "host/run/status.hpp"
#include "host/window/keymap.hpp"
#include "host/window/window.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
};

Image read_png(const fs::path& path) {
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGBA;
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) return {};
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  return image;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The samples of a mono 16-bit WAV file as write_wav writes it.
std::vector<int16_t> read_wav(const fs::path& path) {
  const std::string wav = read_text(path);
  constexpr size_t kHeader = 44;
  std::vector<int16_t> samples;
  if (wav.size() < kHeader || wav.compare(0, 4, "RIFF") != 0) return samples;
  for (size_t i = kHeader; i + 1 < wav.size(); i += 2) {
    samples.push_back(
        static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1]) << 8));
  }
  return samples;
}

// Frequency from the sign changes of samples [from, to).
double crossing_frequency(const std::vector<int16_t>& s, size_t from, size_t to) {
  int crossings = 0, previous = 0;
  size_t first = 0, last = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    const int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
    if (sign == 0) continue;
    if (previous != 0 && sign != previous) {
      if (crossings++ == 0) first = i;
      last = i;
    }
    previous = sign;
  }
  if (crossings < 3) return 0.0;
  return (crossings - 1) / 2.0 * kRate / static_cast<double>(last - first);
}

class WindowSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // A display of its own choosing may be given; otherwise none is needed.
    // Saying there is no GPU keeps OpenGL out: here it would be Mesa's
    // software one, slow, and leaking as far as LeakSanitizer can tell.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir_ = porutanga_test::scratch_path(
        std::string("window_smoke_") +
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(const std::string& script, std::vector<std::string> args) {
    const fs::path path = dir_ / "play.scn";
    std::ofstream(path) << script;
    args.insert(args.begin(), {"--window", "--script", path.string()});
    auto parsed = parse_options(args);
    if (!parsed) {
      ADD_FAILURE() << parsed.error().message;
      return -1;
    }
    return run_window(*parsed, porutanga::program_entry);
  }

  // Runs `args` for 1.4 s with a screenshot at 0.7 s into dir_/picture.png,
  // and gives the last frame the window showed, as RGBA (null on failure,
  // already reported). The offscreen driver writes every frame the window
  // shows as a BMP into the current directory.
  SDL_Surface* run_and_take_last_frame(const std::vector<std::string>& args) {
    const fs::path was = fs::current_path();
    fs::current_path(dir_);
    setenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);
    const int status = run("700ms png picture.png\n700ms end\n", args);
    unsetenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES");
    fs::current_path(was);
    if (status != 0) {
      ADD_FAILURE() << "the run ended with status " << status;
      return nullptr;
    }
    fs::path last;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() == ".bmp" && entry.path().filename() > last.filename()) {
        last = entry.path();
      }
    }
    if (last.empty()) {
      ADD_FAILURE() << "no frame was shown";
      return nullptr;
    }
    last_frame_ = last;
    SDL_Surface* bmp = SDL_LoadBMP(last.c_str());
    if (bmp == nullptr) {
      ADD_FAILURE() << SDL_GetError();
      return nullptr;
    }
    SDL_Surface* shown = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(bmp);
    if (shown == nullptr) ADD_FAILURE() << SDL_GetError();
    return shown;
  }

  fs::path dir_;
  fs::path last_frame_;  // the BMP run_and_take_last_frame read
};

TEST_F(WindowSmoke, PlaysIntoAGameAndTakesScreenshots) {
  if (!window_available()) GTEST_SKIP() << "SDL cannot open even an offscreen window here";
  const std::string d = dir_.string() + "/";
  const std::string script = "500ms png " + d + "title.png\n" +
                             "600ms tap RETURN\n"
                             "850ms png " +
                             d + "game.png\n" + "850ms text " + d + "game.txt\n" + "1s end\n";
  ASSERT_EQ(run(script, {"--wav", d + "sound.wav"}), 0);

  const std::string text = read_text(dir_ / "game.txt");
  EXPECT_NE(text.find("ポルタンガ！"), std::string::npos) << text;
  EXPECT_NE(text.find("SCORE:0000"), std::string::npos) << text;
  EXPECT_NE(text.find("HISCORE:010000"), std::string::npos) << text;

  const Image title = read_png(dir_ / "title.png");
  const Image game = read_png(dir_ / "game.png");
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(title.height, 400);
  ASSERT_EQ(game.width, 640);
  ASSERT_EQ(game.height, 400);
  // The cave's roof, a white band over text row 6, comes with the game.
  EXPECT_EQ(title.at(4, 100), 0x000000u);
  EXPECT_EQ(game.at(4, 100), 0xFFFFFFu);
  EXPECT_EQ(game.at(635, 295), 0xFFFFFFu);  // and its floor over row 18
  // The title, in red, at column 28 of row 2.
  int red = 0;
  for (int y = 32; y < 48; ++y) {
    for (int x = 28 * 8; x < 40 * 8; ++x) red += title.at(x, y) == 0xFF0000u;
  }
  EXPECT_GT(red, 50);

  // The game opens with the tune's first note, C#5 (count 3604): 554 Hz.
  const std::vector<int16_t> sound = read_wav(dir_ / "sound.wav");
  ASSERT_GE(sound.size(), static_cast<size_t>(kRate * 0.95));
  size_t start = 0;
  while (start < sound.size() && sound[start] == 0) ++start;
  ASSERT_LT(start, sound.size()) << "no sound at all";
  EXPECT_GT(start, static_cast<size_t>(kRate * 0.6)) << "sound before the game";
  EXPECT_NEAR(crossing_frequency(sound, start, start + kRate / 5), 554.0, 554.0 * 0.01);
}

TEST_F(WindowSmoke, SoundOffIsSilent) {
  if (!window_available()) GTEST_SKIP() << "SDL cannot open even an offscreen window here";
  const std::string d = dir_.string() + "/";
  // Through a game and its game over (five bells with sound on), faster
  // than real time.
  const std::string script = "300ms tap RETURN\n8s end\n";
  ASSERT_EQ(run(script, {"--speed", "8", "--wav", d + "sound.wav", "--", "-S"}), 0);
  const std::vector<int16_t> sound = read_wav(dir_ / "sound.wav");
  ASSERT_GE(sound.size(), static_cast<size_t>(kRate * 7.9));
  for (size_t i = 0; i < sound.size(); ++i) ASSERT_EQ(sound[i], 0) << "at sample " << i;
}

TEST(WindowKeys, PhysicalKeysFindTheirPc98Keys) {
  struct Case {
    SDL_Scancode scancode;
    int code;  // -1: no PC-9801 key
  };
  for (Case c : {Case{SDL_SCANCODE_ESCAPE, 0x00},    Case{SDL_SCANCODE_0, 0x0A},
                 Case{SDL_SCANCODE_RETURN, 0x1C},    Case{SDL_SCANCODE_KP_ENTER, 0x1C},
                 Case{SDL_SCANCODE_SPACE, 0x34},     Case{SDL_SCANCODE_INTERNATIONAL4, 0x35},
                 Case{SDL_SCANCODE_RALT, 0x35},      Case{SDL_SCANCODE_APPLICATION, 0x35},
                 Case{SDL_SCANCODE_PAGEDOWN, 0x36},  Case{SDL_SCANCODE_UP, 0x3A},
                 Case{SDL_SCANCODE_RIGHT, 0x3C},     Case{SDL_SCANCODE_END, 0x3F},
                 Case{SDL_SCANCODE_KP_DIVIDE, 0x41}, Case{SDL_SCANCODE_KP_PERIOD, 0x50},
                 Case{SDL_SCANCODE_LALT, 0x51},      Case{SDL_SCANCODE_F1, 0x62},
                 Case{SDL_SCANCODE_F10, 0x6B},       Case{SDL_SCANCODE_RSHIFT, 0x70},
                 Case{SDL_SCANCODE_RCTRL, 0x73},     Case{SDL_SCANCODE_LCTRL, 0x74},
                 Case{SDL_SCANCODE_F11, -1},         Case{SDL_SCANCODE_F12, -1},
                 Case{SDL_SCANCODE_SCROLLLOCK, -1},  Case{SDL_SCANCODE_KP_MINUS, -1},
                 Case{SDL_SCANCODE_KP_PLUS, -1},     Case{SDL_SCANCODE_UNKNOWN, -1}}) {
    auto code = pc98_key(c.scancode);
    EXPECT_EQ(code ? int{*code} : -1, c.code) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(WindowKeys, HostKeysPressNoPc98Key) {
  int actions = 0;
  for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
    const auto scancode = static_cast<SDL_Scancode>(i);
    if (host_action(scancode) == HostAction::None) continue;
    ++actions;
    EXPECT_FALSE(pc98_key(scancode).has_value()) << SDL_GetScancodeName(scancode);
  }
  // Full screen, screenshot, power off, and the volume and mute on the
  // keypad and on the keyboard's own volume and mute keys.
  EXPECT_EQ(actions, 10);
  EXPECT_EQ(host_action(SDL_SCANCODE_F11), HostAction::ToggleFullscreen);
  EXPECT_EQ(host_action(SDL_SCANCODE_F12), HostAction::Screenshot);
  EXPECT_EQ(host_action(SDL_SCANCODE_SCROLLLOCK), HostAction::PowerOff);
  EXPECT_EQ(host_action(SDL_SCANCODE_KP_MINUS), HostAction::VolumeDown);
  EXPECT_EQ(host_action(SDL_SCANCODE_KP_PLUS), HostAction::VolumeUp);
  EXPECT_EQ(host_action(SDL_SCANCODE_KP_MULTIPLY), HostAction::ToggleMute);
  EXPECT_EQ(host_action(SDL_SCANCODE_MUTE), HostAction::ToggleMute);
}

// A person's hands wait for the window to be there, then a moment more, as
// a person would before pressing anything.
void once_the_window_is_up(std::chrono::milliseconds moment) {
  while (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(moment);
}

void push_key(SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  SDL_PushEvent(&event);
}

TEST_F(WindowSmoke, KeysFromTheKeyboardReachTheGame) {
  if (!window_available()) GTEST_SKIP() << "SDL cannot open even an offscreen window here";
  // RETURN as a person presses it, while the title screen waits; the
  // script only looks and ends the run.
  std::thread person([] {
    using namespace std::chrono_literals;
    once_the_window_is_up(300ms);
    push_key(SDL_SCANCODE_RETURN, true);
    std::this_thread::sleep_for(150ms);
    push_key(SDL_SCANCODE_RETURN, false);
  });
  const std::string d = dir_.string() + "/";
  const int status =
      run("1200ms text " + d + "game.txt\n1300ms end\n", {"--record", d + "keys.scn"});
  person.join();
  ASSERT_EQ(status, 0);
  EXPECT_NE(read_text(dir_ / "game.txt").find("SCORE:"), std::string::npos);
  // And the recording has them, to replay the run.
  const std::string recording = read_text(dir_ / "keys.scn");
  EXPECT_NE(recording.find(" press RETURN"), std::string::npos) << recording;
  EXPECT_NE(recording.find(" release RETURN"), std::string::npos) << recording;
}

TEST_F(WindowSmoke, WhatThePlayerChangesInTheWindowIsKeptAndOptionsAreNot) {
  if (!window_available()) GTEST_SKIP() << "SDL cannot open even an offscreen window here";
  const fs::path config = dir_ / "config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const fs::path file = config / "porutanga" / "settings";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "volume = 50\nfit = integer\nmute = yes\n";

  struct Case {
    std::vector<SDL_Scancode> keys;  // pressed during the run
    std::vector<std::string> args;
    std::vector<const char*> kept;  // lines the file has after it
  };
  for (const Case& c : {
           // Options alone change nothing in the file.
           Case{{}, {"--volume", "10", "--fit", "fill", "--fullscreen"}, {}},
           // The volume keys change the volume the run had; full screen on.
           Case{{SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_F11},
                {"--volume", "80"},
                {"volume = 60\n", "fullscreen = yes\n", "fit = integer\n", "mute = yes\n"}},
           // The mute key lets the sound be heard again, at the volume kept.
           Case{{SDL_SCANCODE_KP_MULTIPLY}, {}, {"mute = no\n", "volume = 60\n"}},
       }) {
    const std::string before = read_text(file);
    std::thread person([&c] {
      using namespace std::chrono_literals;
      once_the_window_is_up(300ms);
      for (SDL_Scancode key : c.keys) {
        push_key(key, true);
        std::this_thread::sleep_for(20ms);
        push_key(key, false);
        std::this_thread::sleep_for(20ms);
      }
    });
    const int status = run("700ms end\n", c.args);
    person.join();
    ASSERT_EQ(status, 0);
    const std::string after = read_text(file);
    if (c.kept.empty()) {
      EXPECT_EQ(after, before);
    }
    // The file's own lines stay where they were: the first may be one.
    for (const char* line : c.kept) {
      EXPECT_NE(("\n" + after).find(std::string("\n") + line), std::string::npos) << line << " in\n"
                                                                                  << after;
    }
  }
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(WindowSmoke, AGamepadPluggedInDuringTheRunStartsTheGame) {
  if (!window_available()) GTEST_SKIP() << "SDL cannot open even an offscreen window here";
  // The offscreen window may never have the focus a pad's events wait for.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  std::thread person([] {
    using namespace std::chrono_literals;
    while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(200ms);
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (pad == nullptr) return;
    std::this_thread::sleep_for(100ms);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    std::this_thread::sleep_for(150ms);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_RELEASED);
    std::this_thread::sleep_for(100ms);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    std::this_thread::sleep_for(200ms);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    std::this_thread::sleep_for(500ms);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
  });
  const std::string d = dir_.string() + "/";
  const int status =
      run("1200ms text " + d + "game.txt\n1300ms end\n", {"--record", d + "keys.scn"});
  person.join();
  unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  ASSERT_EQ(status, 0);
  EXPECT_NE(read_text(dir_ / "game.txt").find("SCORE:"), std::string::npos);
  // Start is RETURN and A is SPACE, in the recording as from the keyboard.
  const std::string recording = read_text(dir_ / "keys.scn");
  for (const char* line : {" press RETURN", " release RETURN", " press SPACE", " release SPACE"}) {
    EXPECT_NE(recording.find(line), std::string::npos) << line << " in\n" << recording;
  }
}

TEST_F(WindowSmoke, LosingFocusReleasesEveryKey) {
  if (!window_available()) GTEST_SKIP() << "SDL cannot open even an offscreen window here";
  std::thread person([] {
    using namespace std::chrono_literals;
    once_the_window_is_up(200ms);
    push_key(SDL_SCANCODE_SPACE, true);
    push_key(SDL_SCANCODE_LSHIFT, true);
    std::this_thread::sleep_for(200ms);
    // The key-up events go to another window.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
  });
  const std::string d = dir_.string() + "/";
  const int status = run("800ms end\n", {"--record", d + "keys.scn", "--speed", "0.5"});
  person.join();
  ASSERT_EQ(status, 0);
  const std::string recording = read_text(dir_ / "keys.scn");
  for (const char* line : {" press SPACE", " press SHIFT", " release SPACE", " release SHIFT"}) {
    EXPECT_NE(recording.find(line), std::string::npos) << line << " in\n" << recording;
  }
}

TEST_F(WindowSmoke, TheWindowShowsThePictureStretchedTo4By3) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::strcmp(driver, "offscreen") != 0 || !window_available()) {
    GTEST_SKIP() << "needs SDL's offscreen driver, which can save what the window shows";
  }
  struct Case {
    const char* how;
    std::vector<std::string> args;
    int scale;  // of the picture in the window
  };
  // In a window of its own size, and full screen on the offscreen
  // driver's 1024 x 768 display at whole-number scales only, where only
  // scale 1 fits: the picture in the middle, black around it.
  for (const Case& c :
       {Case{"windowed", {"--scale", "2"}, 2},
        Case{"full screen", {"--scale", "2", "--fullscreen", "--fit", "integer"}, 1}}) {
    SCOPED_TRACE(c.how);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    SDL_Surface* shown = run_and_take_last_frame(c.args);
    ASSERT_NE(shown, nullptr);
    const fs::path last = last_frame_;

    const Image picture = read_png(dir_ / "picture.png");
    ASSERT_EQ(picture.width, 640);
    const Scaler scaler(c.scale, true);
    std::vector<uint8_t> expected(static_cast<size_t>(scaler.width() * scaler.height() * 4));
    scaler.scale(picture.rgba.data(), expected.data(), scaler.width() * 4);
    ASSERT_GE(shown->w, scaler.width());
    ASSERT_GE(shown->h, scaler.height());
    const int left = (shown->w - scaler.width()) / 2, top = (shown->h - scaler.height()) / 2;
    int wrong = 0, lit_bars = 0;
    for (int y = 0; y < shown->h; ++y) {
      const auto* line = static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch;
      for (int x = 0; x < shown->w; ++x) {
        const int px = x - left, py = y - top;
        if (px < 0 || py < 0 || px >= scaler.width() || py >= scaler.height()) {
          lit_bars += (line[x * 4] | line[x * 4 + 1] | line[x * 4 + 2]) != 0;
          continue;
        }
        const uint8_t* want = &expected[static_cast<size_t>((py * scaler.width() + px) * 4)];
        wrong += std::memcmp(line + x * 4, want, 3) != 0;  // the BMP has no alpha
      }
    }
    SDL_FreeSurface(shown);
    EXPECT_EQ(wrong, 0) << "pixels that differ from the 4:3 picture, in " << last;
    EXPECT_EQ(lit_bars, 0) << "pixels around the picture that are not black, in " << last;
  }
}

TEST_F(WindowSmoke, FullScreenFillsTheScreenWithTheWholeScalePictureSmoothed) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::strcmp(driver, "offscreen") != 0 || !window_available()) {
    GTEST_SKIP() << "needs SDL's offscreen driver, which can save what the window shows";
  }
  SDL_Surface* shown = run_and_take_last_frame({"--fullscreen"});
  ASSERT_NE(shown, nullptr);
  const fs::path last = last_frame_;

  // 1024 x 768 is the 4:3 shape: the picture fills it, no bars. Scale 1 is
  // the largest whole number that fits, so each pixel shown is a mix of the
  // 640 x 480 picture's pixels around the place it maps to, never a colour
  // from elsewhere.
  const Image picture = read_png(dir_ / "picture.png");
  ASSERT_EQ(picture.width, 640);
  const Scaler scaler(1, true);
  std::vector<uint8_t> whole(static_cast<size_t>(scaler.width() * scaler.height() * 4));
  scaler.scale(picture.rgba.data(), whole.data(), scaler.width() * 4);
  ASSERT_EQ(shown->w, 1024);
  ASSERT_EQ(shown->h, 768);
  int outside = 0, lit = 0;
  for (int y = 0; y < shown->h; ++y) {
    const auto* line = static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch;
    const int sy = y * scaler.height() / shown->h;
    for (int x = 0; x < shown->w; ++x) {
      const int sx = x * scaler.width() / shown->w;
      lit += (line[x * 4] | line[x * 4 + 1] | line[x * 4 + 2]) != 0;
      for (int channel = 0; channel < 3; ++channel) {
        int low = 255, high = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int px = std::clamp(sx + dx, 0, scaler.width() - 1);
            const int py = std::clamp(sy + dy, 0, scaler.height() - 1);
            const int v = whole[static_cast<size_t>((py * scaler.width() + px) * 4 + channel)];
            low = std::min(low, v);
            high = std::max(high, v);
          }
        }
        const int v = line[x * 4 + channel];
        if (v < low - 1 || v > high + 1) ++outside;
      }
    }
  }
  SDL_FreeSurface(shown);
  EXPECT_EQ(outside, 0) << "colours from nowhere near, in " << last;
  // The picture reaches every edge: the credit line at the top, the prompt
  // near the bottom, are in it.
  EXPECT_GT(lit, 1000);
}

TEST_F(WindowSmoke, F12PutsTheScreenshotInThePicturesFolderAndSaysWhere) {
  if (!window_available()) GTEST_SKIP() << "SDL cannot open even an offscreen window here";
  const fs::path home = dir_ / "home";
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const char* was_home = std::getenv("HOME");
  const std::string old_home = was_home != nullptr ? was_home : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  std::thread person([] {
    using namespace std::chrono_literals;
    once_the_window_is_up(300ms);
    push_key(SDL_SCANCODE_F12, true);
    push_key(SDL_SCANCODE_F12, false);
  });
  ::testing::internal::CaptureStderr();
  const int status = run("700ms end\n", {});
  const std::string said = ::testing::internal::GetCapturedStderr();
  person.join();
  if (was_home != nullptr) setenv("HOME", old_home.c_str(), 1);
  ASSERT_EQ(status, 0);
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(home / "Bilder")) shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].extension(), ".png");
  EXPECT_EQ(read_png(shots[0]).width, 640);
  EXPECT_NE(said.find("screenshot " + shots[0].string()), std::string::npos) << said;
}

// Yellow pixels (the window's notes over the picture's bottom row) in the
// bottom 4 % of a frame the window showed, in columns [from, to) of its
// width in hundredths.
int yellow_at_the_bottom(SDL_Surface* shown, int from, int to) {
  int yellow = 0;
  for (int y = shown->h * 96 / 100; y < shown->h; ++y) {
    const auto* line = static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch;
    for (int x = shown->w * from / 100; x < shown->w * to / 100; ++x) {
      const uint8_t* p = line + x * 4;
      yellow += p[0] > 200 && p[1] > 200 && p[2] < 60;
    }
  }
  return yellow;
}

TEST_F(WindowSmoke, ANewPlayerSeesTheKeysUntilTheGameStartsAndTheVolumeWhenItChanges) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::strcmp(driver, "offscreen") != 0 || !window_available()) {
    GTEST_SKIP() << "needs SDL's offscreen driver, which can save what the window shows";
  }
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  struct Case {
    const char* what;
    std::vector<SDL_Scancode> keys;  // tapped 300 ms in, 100 ms apart
    bool hint, volume;               // on the last frame shown
  };
  for (const Case& c : {
           Case{"the title screen", {}, true, false},
           Case{"the volume turned up", {SDL_SCANCODE_KP_PLUS}, true, true},
           Case{"a game started", {SDL_SCANCODE_RETURN}, false, false},
           Case{"a game, then muted", {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_MULTIPLY}, false, true},
       }) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() == ".bmp") fs::remove(entry.path());
    }
    const fs::path was = fs::current_path();
    fs::current_path(dir_);
    setenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);
    // Live play, without a script: switched off by the player at the end.
    std::thread person([&c] {
      using namespace std::chrono_literals;
      once_the_window_is_up(300ms);
      for (SDL_Scancode key : c.keys) {
        push_key(key, true);
        std::this_thread::sleep_for(100ms);
        push_key(key, false);
      }
      std::this_thread::sleep_for(300ms);
      push_key(SDL_SCANCODE_SCROLLLOCK, true);
    });
    auto parsed = parse_options({"--window", "--scale", "1", "--fit", "integer", "--mute"});
    ASSERT_TRUE(parsed.ok());
    const int status = run_window(*parsed, porutanga::program_entry);
    person.join();
    unsetenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES");
    fs::current_path(was);
    ASSERT_EQ(status, 0);
    fs::path last;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() == ".bmp" && entry.path().filename() > last.filename()) {
        last = entry.path();
      }
    }
    ASSERT_FALSE(last.empty()) << "no frame was shown";
    SDL_Surface* bmp = SDL_LoadBMP(last.c_str());
    ASSERT_NE(bmp, nullptr) << SDL_GetError();
    SDL_Surface* shown = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(bmp);
    ASSERT_NE(shown, nullptr);
    // The keys in the middle of the row, the volume at its right end.
    EXPECT_EQ(yellow_at_the_bottom(shown, 30, 70) > 0, c.hint) << last;
    EXPECT_EQ(yellow_at_the_bottom(shown, 88, 100) > 0, c.volume) << last;
    SDL_FreeSurface(shown);
  }
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(WindowSmoke, AScriptThatCannotBeReadIsAnError) {
  auto parsed = parse_options({"--window", "--script", (dir_ / "missing.scn").string()});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(run_window(*parsed, porutanga::program_entry), kStatusUsage);
}

}  // namespace
}  // namespace host

#endif
