#include "host/terminal/held_keys.hpp"

#include <algorithm>

namespace host::term {

HeldKeys::HeldKeys(uint64_t linger_ns, Sink sink) : linger_(linger_ns), sink_(std::move(sink)) {}

void HeldKeys::update(uint8_t code) {
  bool held = down_count_[code] > 0 || lingering_[code];
  if (held == shown_[code]) return;
  shown_[code] = held;
  sink_(code, held);
}

void HeldKeys::key(const InputEvent& event, bool reported, uint64_t now) {
  if (event.type != InputEvent::Type::Key) return;
  if (reported) {
    uint8_t code = 0;
    if (is_power_off(event) || !key_code(event.key, code)) return;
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
  for (uint8_t i = 0; i < chord.count; ++i) {
    uint8_t code = chord.codes[i];
    if (event.action == KeyAction::Release) {
      lingering_[code] = false;
      until_[code] = 0;
    } else {
      lingering_[code] = true;
      until_[code] = std::max(until_[code], now + linger_);
    }
    update(code);
  }
}

void HeldKeys::expire(uint64_t now) {
  for (size_t code = 0; code < lingering_.size(); ++code) {
    if (lingering_[code] && until_[code] <= now) {
      lingering_[code] = false;
      until_[code] = 0;
      update(static_cast<uint8_t>(code));
    }
  }
}

uint64_t HeldKeys::next_expiry() const {
  uint64_t next = pc98::kNever;
  for (size_t code = 0; code < lingering_.size(); ++code) {
    if (lingering_[code]) next = std::min(next, until_[code]);
  }
  return next;
}

void HeldKeys::release_all() {
  down_.clear();
  down_count_.fill(0);
  lingering_.fill(false);
  until_.fill(0);
  for (size_t code = 0; code < shown_.size(); ++code) update(static_cast<uint8_t>(code));
}

}  // namespace host::term
