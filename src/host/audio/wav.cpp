#include "host/audio/wav.hpp"

#include "host/common/quote.hpp"

namespace host {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerSample = kBitsPerSample / 8;
constexpr uint32_t kFormatChunkSize = 16;
constexpr uint32_t kHeaderAfterSize = 36;  // "WAVE", the format chunk and the data header
constexpr size_t kHeaderBytes = 8 + kHeaderAfterSize;
// A RIFF file's sizes are 32 bits.
constexpr uint64_t kMaxDataBytes = UINT32_MAX - kHeaderAfterSize;

// RIFF is little-endian whatever the host is.
void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value & 0xFFFF));
  put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

uint64_t WavFile::max_samples() { return kMaxDataBytes / kBytesPerSample; }

std::string WavFile::header(uint64_t samples) const {
  const auto data_size = static_cast<uint32_t>(samples * kBytesPerSample);
  std::string out;
  out += "RIFF";
  put32(out, kHeaderAfterSize + data_size);
  out += "WAVE";
  out += "fmt ";
  put32(out, kFormatChunkSize);
  put16(out, kFormatPcm);
  put16(out, kChannels);
  put32(out, rate_);
  put32(out, rate_ * kChannels * kBytesPerSample);
  put16(out, static_cast<uint16_t>(kChannels * kBytesPerSample));
  put16(out, kBitsPerSample);
  out += "data";
  put32(out, data_size);
  return out;
}

Result<> WavFile::open(const std::string& path, int rate) {
  path_ = path;
  samples_ = 0;
  too_long_ = false;
  if (rate <= 0) return Error{"cannot write " + quote_name(path) + ": no sample rate"};
  rate_ = static_cast<uint32_t>(rate);
  if (auto opened = file_.open(path); !opened) return opened;
  // A file has its header's place kept and its sizes written at the end. A
  // pipe or a device cannot go back: it gets the largest sizes at once, as
  // streamed WAV is written, so that a reader plays to the end of the data
  // and nothing waits in memory for a size known only when the run ends.
  file_.write(file_.in_place() ? header(max_samples()) : std::string(kHeaderBytes, '\0'));
  return {};
}

void WavFile::append(const std::vector<int16_t>& samples) {
  if (too_long_ || samples.empty()) return;
  if (samples.size() > max_samples() - samples_) {
    too_long_ = true;
    return;
  }
  samples_ += samples.size();
  scratch_.clear();
  for (int16_t sample : samples) put16(scratch_, static_cast<uint16_t>(sample));
  file_.write(scratch_);
}

Result<> WavFile::finish() {
  if (too_long_) {
    file_.abandon();
    return Error{"cannot write " + quote_name(path_) + ": longer than a WAV file can hold"};
  }
  if (!file_.in_place()) file_.write_at(0, header(samples_));
  return file_.commit();
}

Result<> write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  WavFile file;
  if (auto opened = file.open(path, rate); !opened) return opened;
  file.append(samples);
  return file.finish();
}

}  // namespace host
