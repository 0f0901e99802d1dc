#include "host/audio/sdl_beeper.hpp"

#include "host/common/say.hpp"

#if defined(PORUTANGA_HAVE_SDL)

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace host {

namespace {

// SDL's own buffer, and how much is kept queued in front of it, so that the
// chunks rendered between two waits arrive in time. Together they make the
// latency: 512 + 480 samples, about 21 ms.
constexpr uint16_t kDeviceBufferSamples = 512;
constexpr size_t kAudioLeadSamples = 480;
// More queued than this (the machine ran ahead after a stall) is cut back
// to the lead, so that the latency stays below 30 ms.
constexpr size_t kAudioMostSamples = 768;
constexpr int kAudioBytesPerSample = 2;
// An open device's thread wakes at every buffer even with nothing to play:
// after this much silence the device is closed, and opened again for the
// next sound.
constexpr uint64_t kRestAfterNs = 2 * pc98::kNanosPerSecond;

SDL_AudioDeviceID open_device(std::string& error) {
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceBufferSamples;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) error = SDL_GetError();
  if (device != 0) SDL_PauseAudioDevice(device, 0);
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
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
    } else {
      device_ = open_device(error);
    }
  }
  if (device_ == 0) {
    warn(error);
    return;
  }
  synth_ = std::make_unique<BeeperSynth>(kAudioRate);
}

void SdlBeeper::set_volume(int volume) { volume_ = std::clamp(volume, 0, kMaxVolume); }

void SdlBeeper::change(uint64_t time, bool on, uint16_t count, double clock_hz) {
  on_ = on;
  if (on && resting_) {
    // Silent since the device closed: nothing is lost if it cannot open.
    QuietStderr quiet;
    std::string error;
    device_ = open_device(error);
    resting_ = device_ == 0;
    quiet_since_ = time;
  }
  if (synth_) synth_->change(time, on, count, clock_hz);
}

bool SdlBeeper::sounding() const {
  return device_ != 0 && (on_ || SDL_GetQueuedAudioSize(device_) > 0);
}

void SdlBeeper::feed(uint64_t time) {
  if (device_ == 0) return;
  queue(time);
  if (on_ || SDL_GetQueuedAudioSize(device_) > 0 || time < quiet_since_) {
    quiet_since_ = time;
  } else if (time - quiet_since_ >= kRestAfterNs) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    resting_ = true;
  }
}

void SdlBeeper::queue(uint64_t time) {
  samples_.clear();
  synth_->render_until(time, samples_);
  if (samples_.empty()) return;
  if (volume_ < kMaxVolume) {
    const int32_t gain = volume_ * volume_;  // of kMaxVolume squared
    for (int16_t& sample : samples_) {
      sample = static_cast<int16_t>(int32_t{sample} * gain / (kMaxVolume * kMaxVolume));
    }
  }
  const size_t queued = SDL_GetQueuedAudioSize(device_) / kAudioBytesPerSample;
  const bool silent =
      std::all_of(samples_.begin(), samples_.end(), [](int16_t sample) { return sample == 0; });
  if (queued == 0 && silent) return;  // SDL plays silence of its own
  if (queued == 0) {
    // Ran dry (a stall, or the start): a lead of silence again, so that
    // the next chunks arrive before they are due.
    const std::vector<int16_t> lead(kAudioLeadSamples, 0);
    SDL_QueueAudio(device_, lead.data(), static_cast<Uint32>(lead.size() * kAudioBytesPerSample));
  } else if (queued + samples_.size() > kAudioMostSamples) {
    // Ahead of the device: drop the oldest of the new samples.
    const size_t keep = queued >= kAudioLeadSamples ? 0 : kAudioLeadSamples - queued;
    samples_.erase(samples_.begin(),
                   samples_.end() - static_cast<ptrdiff_t>(std::min(keep, samples_.size())));
  }
  if (samples_.empty()) return;
  SDL_QueueAudio(device_, samples_.data(),
                 static_cast<Uint32>(samples_.size() * kAudioBytesPerSample));
}

void SdlBeeper::finish(uint64_t time, bool cut) {
  feed(time);
  if (device_ == 0 || cut) return;
  while (SDL_GetQueuedAudioSize(device_) > 0) SDL_Delay(1);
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
void SdlBeeper::feed(uint64_t) {}
bool SdlBeeper::sounding() const { return device_ != 0 && on_; }
void SdlBeeper::finish(uint64_t, bool) {}

}  // namespace host

#endif
