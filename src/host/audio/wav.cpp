#include <cstdint>
#include <string>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/common/atomic_file.hpp"
#include "host/common/quote.hpp"

namespace host {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerSample = kBitsPerSample / 8;
constexpr uint32_t kFormatChunkSize = 16;
constexpr uint32_t kHeaderAfterSize = 36;  // "WAVE", the format chunk and the data header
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

Result<> write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  const uint64_t data_bytes = samples.size() * kBytesPerSample;
  if (rate <= 0 || data_bytes > kMaxDataBytes) {
    return Error{"cannot write " + quote_name(path) + ": too long or no sample rate"};
  }
  const auto data_size = static_cast<uint32_t>(data_bytes);
  const auto sample_rate = static_cast<uint32_t>(rate);
  std::string out;
  out.reserve(kHeaderAfterSize + 8 + data_size);
  out += "RIFF";
  put32(out, kHeaderAfterSize + data_size);
  out += "WAVE";
  out += "fmt ";
  put32(out, kFormatChunkSize);
  put16(out, kFormatPcm);
  put16(out, kChannels);
  put32(out, sample_rate);
  put32(out, sample_rate * kChannels * kBytesPerSample);
  put16(out, static_cast<uint16_t>(kChannels * kBytesPerSample));
  put16(out, kBitsPerSample);
  out += "data";
  put32(out, data_size);
  for (int16_t sample : samples) put16(out, static_cast<uint16_t>(sample));

  std::string problem = write_file_atomic(path, out);
  if (!problem.empty()) return Error{problem};
  return {};
}

}  // namespace host
