// The beeper's sound as a WAV file (--wav): mono 16-bit PCM, written as it
// is made. A file is written under no name and put in place whole at the
// end (the sizes in its header written last); a device, a FIFO or standard
// output, written in place, gets it as it is made too, under a header that
// gives the largest sizes a WAV file has (the length is not known yet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/atomic_file.hpp"
#include "host/common/result.hpp"

namespace host {

class WavFile {
 public:
  // The most samples a WAV file can hold: its sizes are 32 bits.
  static uint64_t max_samples();

  // Creates the file, or says why not.
  Result<> open(const std::string& path, int rate);
  // Adds samples. Past what the format can hold, or when a write fails,
  // nothing more is written and finish() fails.
  void append(const std::vector<int16_t>& samples);
  // Writes the sizes and puts the file in place, or says why not (and
  // nothing is left of the file).
  Result<> finish();

 private:
  std::string header(uint64_t samples) const;
  AtomicFile file_;
  std::string path_;
  uint32_t rate_ = 0;
  uint64_t samples_ = 0;
  bool too_long_ = false;
  std::string scratch_;  // the bytes of one append
};

// Writes mono 16-bit PCM samples at `rate` as a WAV file; the file appears
// whole or not at all; an error says why.
Result<> write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate);

}  // namespace host
