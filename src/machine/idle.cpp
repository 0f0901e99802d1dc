#include "machine/idle.hpp"

#include <algorithm>

namespace pc98 {

// The polls since the last change must be one sequence repeated. A loop
// that polls several times per pass (a flush at its head, another further
// on) thus runs one whole pass before time skips.
bool IdleDetector::waiting(uint32_t signature, uint64_t change_count) {
  if (change_count != mark_) {
    mark_ = change_count;
    polls_.clear();
  }
  if (polls_.size() == kPollHistory) polls_.clear();
  polls_.push_back(signature);
  // At least two polls each way round: a step that reads the same key group
  // twice in a row (to see a key change between the reads) is not waiting.
  const size_t n = polls_.size();
  return n >= kPollLeast && n % 2 == 0 &&
         std::equal(polls_.begin(), polls_.begin() + static_cast<std::ptrdiff_t>(n / 2),
                    polls_.begin() + static_cast<std::ptrdiff_t>(n / 2));
}

}  // namespace pc98
