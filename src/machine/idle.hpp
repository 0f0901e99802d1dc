// Idle detection: the program is waiting when it has polled the same way
// twice over with nothing machine-visible changed in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc98 {

class IdleDetector {
 public:
  // One poll (key sense, flush, clock read, ...), with the machine's change
  // count at the time; returns whether the program is now waiting.
  bool waiting(uint32_t signature, uint64_t change_count);
  void forget() { polls_.clear(); }

 private:
  static constexpr size_t kPollHistory = 64;
  static constexpr size_t kPollLeast = 4;
  uint64_t mark_ = 0;
  std::vector<uint32_t> polls_;
};

}  // namespace pc98
