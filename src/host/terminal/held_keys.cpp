#include "host/terminal/held_keys.hpp"

#include <algorithm>

namespace host::term {

namespace {

// Gaps outside these are not an autorepeat: two presses, or a stall.
constexpr uint64_t kShortestDelay = 100 * pc98::kNanosPerMilli;
constexpr uint64_t kLongestDelay = 3000 * pc98::kNanosPerMilli;
constexpr uint64_t kLongestInterval = 1000 * pc98::kNanosPerMilli;
// What a late repeat may be late by: terminals, tmux and SSH pass bytes on
// with some jitter. A first repeat is waited for the delay and the jitter
// seen so far twice over, with this much to spare at least (a terminal on
// the same machine passes bytes on within a few ms), and with the most
// slack at most (an eighth of the delay, 60 ms at least): as short as the
// terminal lets a tap be, without a hold let go before its first repeat.
constexpr uint64_t kDelaySlack = 60 * pc98::kNanosPerMilli;
constexpr uint64_t kLeastDelaySlack = 20 * pc98::kNanosPerMilli;
constexpr uint64_t kIntervalSlack = 20 * pc98::kNanosPerMilli;

}  // namespace

HeldKeys::HeldKeys(uint64_t linger_ns, Sink sink) : linger_(linger_ns), sink_(std::move(sink)) {}

void HeldKeys::update(uint8_t code) {
  bool held = down_count_[code] > 0 || lingering_[code];
  if (held == shown_[code]) return;
  shown_[code] = held;
  sink_(code, held);
}

void HeldKeys::key(const InputEvent& event, bool reported, uint64_t now) {
  key_event(event, reported, now);
  find_next_expiry();
}

void HeldKeys::key_event(const InputEvent& event, bool reported, uint64_t now) {
  if (event.type != InputEvent::Type::Key) return;
  if (reported) {
    uint8_t code = 0;
    if (is_host_key(event) || !key_code(event.key, code)) return;
    auto it = down_.find(event.key);
    if (event.action == KeyAction::Release) {
      if (it == down_.end()) return;
      down_.erase(it);
      --down_count_[code];
    } else if (it == down_.end()) {
      down_.emplace(event.key, code);
      ++down_count_[code];
    }
    update(code);
    return;
  }
  KeyChord chord = chord_of(event, true);
  if (event.action != KeyAction::Release && chord.count > 0) let_go_of_others(chord);
  for (uint8_t i = 0; i < chord.count; ++i) {
    uint8_t code = chord.codes[i];
    if (event.action == KeyAction::Release) {
      lingering_[code] = false;
      until_[code] = 0;
    } else {
      repeatable(code, now);
    }
    update(code);
  }
}

void HeldKeys::let_go_of_others(const KeyChord& chord) {
  // The terminal repeats only the key pressed last: a key before it will
  // send no byte again, so waiting for one would only hold it on too long:
  // a tapped RETURN still down under the ESC after it would bring the game
  // straight back from the prompt.
  for (size_t code = 0; code < lingering_.size(); ++code) {
    if (!lingering_[code]) continue;
    const auto end = chord.codes.begin() + chord.count;
    if (std::find(chord.codes.begin(), end, static_cast<uint8_t>(code)) != end) continue;
    lingering_[code] = false;
    until_[code] = 0;
    update(static_cast<uint8_t>(code));
  }
}

uint64_t HeldKeys::first_wait() const {
  if (linger_ == 0 || delay_ == 0) return linger_;
  const uint64_t most = std::max(kDelaySlack, delay_ / 8);
  return delay_ + std::clamp(kLeastDelaySlack + 2 * jitter_, kLeastDelaySlack, most);
}

void HeldKeys::saw_jitter(uint64_t late) {
  // Past the most slack it is a stall, not jitter: it would only make every
  // tap as long as before.
  jitter_ = std::max(jitter_, std::min(late, std::max(kDelaySlack, delay_ / 8)));
}

uint64_t HeldKeys::next_wait() const {
  if (linger_ == 0) return 0;
  // Until the rate is known, the next repeat may take as long as the first.
  if (interval_ == 0) return first_wait();
  return std::min(first_wait(), 2 * interval_ + kIntervalSlack);
}

void HeldKeys::wait_for(uint8_t code, uint64_t now, uint64_t wait) {
  until_[code] = now + wait;
  longest_wait_ = std::max(longest_wait_, wait);
}

void HeldKeys::repeatable(uint8_t code, uint64_t now) {
  if (!lingering_[code]) {
    // A first repeat that came just after its wait ran out: the hold was
    // let go a moment, and the wait grows by what it was late.
    if (delay_ != 0 && expired_waiting_[code] && now - last_byte_[code] >= delay_ &&
        now - last_byte_[code] <= delay_ + 2 * std::max(kDelaySlack, delay_ / 8)) {
      saw_jitter(now - last_byte_[code] - delay_);
    }
    expired_waiting_[code] = false;
    lingering_[code] = true;
    repeats_[code] = 0;
    last_byte_[code] = now;
    wait_for(code, now, first_wait());
    return;
  }
  const uint64_t gap = now - std::min(now, last_byte_[code]);
  last_byte_[code] = now;
  ++repeats_[code];
  if (repeats_[code] == 1) {
    first_gap_[code] = gap;
    run_start_[code] = now;
    run_gaps_[code] = 0;
  } else if (gap <= kLongestInterval) {
    // Repeats coming faster than the first one came make that first gap
    // the keyboard's delay, not a second press.
    const uint64_t first = first_gap_[code];
    if (repeats_[code] == 2 && gap < first && first >= kShortestDelay && first <= kLongestDelay) {
      // How far this first repeat strayed from the delay learnt before.
      if (delay_ != 0) saw_jitter(first > delay_ ? first - delay_ : delay_ - first);
      delay_ = first;
    }
    if (interval_ != 0) saw_jitter(gap > interval_ ? gap - interval_ : interval_ - gap);
    // The rate is the mean of the gaps since the first repeat: one repeat
    // passed on late brings the next one closer, and that short gap alone
    // would let the key go before the repeat after it. Two gaps are needed
    // before the mean stands for the rate.
    if (++run_gaps_[code] >= 2) interval_ = (now - run_start_[code]) / run_gaps_[code];
  } else {
    // A stall, not the rate: the gaps are counted afresh from here.
    run_start_[code] = now;
    run_gaps_[code] = 0;
  }
  wait_for(code, now, next_wait());
}

void HeldKeys::expire(uint64_t now) {
  // The host asks at every wake; a key lingers out only now and then.
  if (now < next_expiry_) return;
  for (size_t code = 0; code < lingering_.size(); ++code) {
    if (lingering_[code] && until_[code] <= now) {
      expired_waiting_[code] = repeats_[code] == 0;
      lingering_[code] = false;
      until_[code] = 0;
      update(static_cast<uint8_t>(code));
    }
  }
  find_next_expiry();
}

void HeldKeys::find_next_expiry() {
  next_expiry_ = pc98::kNever;
  for (size_t code = 0; code < lingering_.size(); ++code) {
    if (lingering_[code]) next_expiry_ = std::min(next_expiry_, until_[code]);
  }
}

void HeldKeys::release_all() {
  down_.clear();
  down_count_.fill(0);
  lingering_.fill(false);
  until_.fill(0);
  next_expiry_ = pc98::kNever;
  for (size_t code = 0; code < shown_.size(); ++code) update(static_cast<uint8_t>(code));
}

}  // namespace host::term
