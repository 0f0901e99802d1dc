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

std::string WavFile::header() const {
  const auto data_size = static_cast<uint32_t>(samples_ * kBytesPerSample);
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
  held_.clear();
  if (rate <= 0) return Error{"cannot write " + quote_name(path) + ": no sample rate"};
  rate_ = static_cast<uint32_t>(rate);
  if (auto opened = file_.open(path); !opened) return opened;
  // Its place kept; the sizes are known at the end.
  if (!file_.in_place()) file_.write(std::string(kHeaderBytes, '\0'));
  return {};
}

void WavFile::append(const std::vector<int16_t>& samples) {
  if (too_long_ || samples.empty()) return;
  if (samples.size() > max_samples() - samples_) {
    too_long_ = true;
    return;
  }
  samples_ += samples.size();
  std::string& out = file_.in_place() ? held_ : scratch_;
  if (!file_.in_place()) out.clear();
  for (int16_t sample : samples) put16(out, static_cast<uint16_t>(sample));
  if (!file_.in_place()) file_.write(out);
}

Result<> WavFile::finish() {
  if (too_long_) {
    file_.abandon();
    return Error{"cannot write " + quote_name(path_) + ": longer than a WAV file can hold"};
  }
  if (file_.in_place()) {
    file_.write(header());
    file_.write(held_);
    held_.clear();
  } else {
    file_.write_at(0, header());
  }
  return file_.commit();
}

Result<> write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  WavFile file;
  if (auto opened = file.open(path, rate); !opened) return opened;
  file.append(samples);
  return file.finish();
}

}  // namespace host
