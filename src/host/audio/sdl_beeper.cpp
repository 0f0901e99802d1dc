#include "host/audio/sdl_beeper.hpp"

#include "host/common/say.hpp"

#if defined(PORUTANGA_HAVE_SDL)

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace host {

namespace {

constexpr int kAudioBytesPerSample = 2;
// An open device's thread wakes at every buffer even with nothing to play:
// after this much silence the device is closed, and opened again for the
// next sound.
constexpr uint64_t kRestAfterNs = 500 * pc98::kNanosPerMilli;
// The longest finish() waits for the last sound to be rendered.
// A little longer than the synthesizer's fade after the beeper goes off.
constexpr uint64_t kFadeOutNs = 2 * pc98::kNanosPerMilli;
constexpr uint64_t kFinishWaitNs = 200 * pc98::kNanosPerMilli;

// The hosts' pacer reads the same clock.
uint64_t wall_ns() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void SDLCALL fill(void* stream, Uint8* bytes, int length) {
  static_cast<BeeperStream*>(stream)->render(reinterpret_cast<int16_t*>(bytes),
                                             static_cast<size_t>(length) / kAudioBytesPerSample,
                                             wall_ns());
}

Result<SDL_AudioDeviceID> open_device(BeeperStream* stream) {
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = SdlBeeper::kBufferSamples;
  want.callback = fill;
  want.userdata = stream;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return Error{SDL_GetError()};
  SDL_PauseAudioDevice(device, 0);
  return device;
}

void warn(const std::string& why) { say("no sound device (" + why + "): playing without sound"); }

// Sound libraries below SDL print pages of their own complaints when there
// is no sound card; the player gets one line from us instead.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(STDERR_FILENO)) {
    int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

SdlBeeper::SdlBeeper() = default;

SdlBeeper::~SdlBeeper() { close(); }

void SdlBeeper::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlBeeper::open() {
  std::string error;
  stream_ = std::make_unique<BeeperStream>(kAudioRate);
  stream_->set_volume(volume_);
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
    } else {
      auto opened = open_device(stream_.get());
      if (opened) {
        device_ = *opened;
      } else {
        error = opened.error().message;
      }
    }
  }
  if (device_ == 0) {
    stream_.reset();
    warn(error);
    return;
  }
  // Opened to know that there is one, and left open: closing waits for its
  // thread's buffer, which at the start would hold back the first picture.
  // The silence rule (feed) closes it later, on a still screen.
  quiet_since_ = 0;
}

void SdlBeeper::rest() {
  SDL_CloseAudioDevice(device_);
  stream_->forget_asks();
  device_ = 0;
  resting_ = true;
}

void SdlBeeper::set_volume(int volume) {
  volume_ = std::clamp(volume, 0, kMaxVolume);
  if (stream_) stream_->set_volume(volume_);
}

void SdlBeeper::change(uint64_t time, bool on, uint16_t count, double clock_hz) {
  on_ = on;
  if (!on) last_off_ = time;
  if (on && resting_) {
    // Silent since the device closed: nothing is lost if it cannot open.
    QuietStderr quiet;
    auto opened = open_device(stream_.get());
    device_ = opened ? *opened : 0;
    resting_ = device_ == 0;
    quiet_since_ = time;
  }
  if (stream_) stream_->change(time, on, count, clock_hz);
}

bool SdlBeeper::sounding() const {
  // Until the fade after the last change off has gone to the device.
  return device_ != 0 && (on_ || stream_->rendered_until() <= last_off_ + kFadeOutNs);
}

void SdlBeeper::feed(uint64_t horizon, uint64_t machine, uint64_t wall) {
  if (device_ == 0) return;
  stream_->reach(horizon, machine, wall);
  if (sounding() || horizon < quiet_since_) {
    quiet_since_ = horizon;
  } else if (horizon - quiet_since_ >= kRestAfterNs) {
    rest();
  }
}

uint64_t SdlBeeper::needed_by(uint64_t horizon) const {
  return device_ != 0 ? stream_->needed_by(horizon) : pc98::kNever;
}

void SdlBeeper::finish(uint64_t time, bool cut) {
  if (device_ == 0 || cut) return;
  const uint64_t start = wall_ns();
  stream_->reach(time, time, start);
  while (stream_->rendered_until() < time && wall_ns() - start < kFinishWaitNs) {
    SDL_Delay(1);
  }
}

}  // namespace host

#else

namespace host {

SdlBeeper::SdlBeeper() = default;
SdlBeeper::~SdlBeeper() = default;
void SdlBeeper::close() {}
void SdlBeeper::open() { say("this build has no sound device support: playing without sound"); }
void SdlBeeper::set_volume(int volume) { volume_ = volume; }
void SdlBeeper::change(uint64_t, bool on, uint16_t, double) { on_ = on; }
void SdlBeeper::feed(uint64_t, uint64_t, uint64_t) {}
uint64_t SdlBeeper::needed_by(uint64_t) const { return pc98::kNever; }
bool SdlBeeper::sounding() const { return device_ != 0 && on_; }
void SdlBeeper::finish(uint64_t, bool) {}

}  // namespace host

#endif
