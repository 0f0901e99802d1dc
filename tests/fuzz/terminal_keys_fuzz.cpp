// Fuzz target: the terminal host's input parser and what it feeds, the key
// map and the held-key tracker.
//
// Byte 0 of the input picks the size of the pieces (1..16) in which the
// rest, the bytes a terminal sent, arrive; the rest is parsed whole, byte by
// byte and in those pieces. What is checked:
//   - the events do not depend on how the reads cut the bytes, as a stream
//     parser's must not: the three ways give the same events;
//   - after a flush nothing is held back, and a following "a" is the
//     character a at once;
//   - every key maps to matrix codes 00h..7Fh, three at most;
//   - the held-key tracker, fed the events (kitty reports as reported keys,
//     the rest lingering), tells the matrix only of changes, agrees with
//     what it told when asked, lets every lingering key go once its first
//     wait is over (the linger, or a repeat delay it learnt and a little
//     more: at most an eighth or 60 ms, whichever is more), and lets
//     everything go on release_all().
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "host/common/keys.hpp"
#include "host/terminal/held_keys.hpp"
#include "host/terminal/input.hpp"
#include "host/terminal/keymap.hpp"

namespace {

using host::term::InputEvent;
using host::term::InputParser;

constexpr uint64_t kLinger = 550ull * 1000 * 1000;
constexpr uint64_t kEventGap = 10ull * 1000 * 1000;
// What the README's "a little more" than a learnt delay may come to.
constexpr uint64_t kLittleMore = 60ull * 1000 * 1000;

std::vector<InputEvent> parse_in_pieces(std::string_view bytes, size_t piece) {
  InputParser parser;
  std::vector<InputEvent> events;
  for (size_t at = 0; at < bytes.size(); at += piece) parser.feed(bytes.substr(at, piece), events);
  parser.flush(events);
  FUZZ_CHECK(!parser.pending(), "bytes held back after a flush");
  return events;
}

size_t first_difference(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

void check_same(const std::vector<InputEvent>& whole, const std::vector<InputEvent>& split,
                size_t piece) {
  FUZZ_CHECK(whole == split,
             "in pieces of %zu bytes: %zu events, whole: %zu events, first difference at %zu",
             piece, split.size(), whole.size(), first_difference(whole, split));
}

void check_keymap(const InputEvent& e) {
  if (e.type != InputEvent::Type::Key) return;
  uint8_t code = 0;
  if (host::term::key_code(e.key, code)) {
    FUZZ_CHECK(code < host::kKeyCodeLimit, "key %u maps to code %02Xh", e.key, code);
  }
  for (bool with_modifiers : {false, true}) {
    const host::term::KeyChord chord = host::term::chord_of(e, with_modifiers);
    FUZZ_CHECK(chord.count <= chord.codes.size(), "a chord of %u keys", chord.count);
    for (uint8_t i = 0; i < chord.count; ++i) {
      FUZZ_CHECK(chord.codes[i] < host::kKeyCodeLimit, "key %u in code %02Xh", e.key,
                 chord.codes[i]);
    }
  }
}

void check_held_keys(const std::vector<InputEvent>& events) {
  std::array<bool, host::kKeyCodeLimit> told{};
  host::term::HeldKeys keys(kLinger, [&told](uint8_t code, bool held) {
    FUZZ_CHECK(code < host::kKeyCodeLimit, "code %02Xh", code);
    FUZZ_CHECK(told[code] != held, "code %02Xh told %s twice", code, held ? "held" : "released");
    told[code] = held;
  });
  auto agree = [&](const char* when) {
    for (uint8_t code = 0; code < host::kKeyCodeLimit; ++code) {
      FUZZ_CHECK(keys.held(code) == told[code], "%s: code %02Xh held %d, told %d", when, code,
                 keys.held(code), told[code]);
    }
  };
  uint64_t now = 0;
  for (const InputEvent& e : events) {
    now += kEventGap;
    keys.expire(now);
    keys.key(e, !e.character, now);
  }
  agree("after the events");
  // The first wait in force: the linger, or the learnt delay and a little
  // more.
  const uint64_t delay = keys.repeat_delay();
  const uint64_t wait = keys.first_wait();
  if (delay == 0) {
    FUZZ_CHECK(wait == kLinger, "waits %llu ns for the first repeat of an unknown delay",
               static_cast<unsigned long long>(wait));
  } else {
    FUZZ_CHECK(wait > delay && wait - delay <= std::max(kLittleMore, delay / 8),
               "waits %llu ns for the first repeat of a delay of %llu ns",
               static_cast<unsigned long long>(wait), static_cast<unsigned long long>(delay));
  }
  // No key waits longer than the longest wait it was given (a key waits
  // the first wait in force when its byte came).
  const uint64_t longest = keys.longest_wait();
  FUZZ_CHECK(keys.next_expiry() == pc98::kNever || keys.next_expiry() <= now + longest,
             "a key lingers past its first wait");
  keys.expire(now + longest);
  FUZZ_CHECK(keys.next_expiry() == pc98::kNever, "a key lingers after its first wait");
  agree("after the first wait");
  keys.release_all();
  for (uint8_t code = 0; code < host::kKeyCodeLimit; ++code) {
    FUZZ_CHECK(!told[code] && !keys.held(code), "code %02Xh held after release_all", code);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<InputEvent> whole = parse_in_pieces(bytes, bytes.size() + 1);
  check_same(whole, parse_in_pieces(bytes, 1), 1);
  check_same(whole, parse_in_pieces(bytes, piece), piece);
  for (const InputEvent& e : whole) check_keymap(e);
  check_held_keys(whole);

  InputParser parser;
  std::vector<InputEvent> events;
  parser.feed(bytes, events);
  parser.flush(events);
  events.clear();
  parser.feed("a", events);
  FUZZ_CHECK(events.size() == 1 && events[0].type == InputEvent::Type::Key &&
                 events[0].key == 'a' && events[0].character && events[0].mods == 0,
             "after a flush, \"a\" is %zu events", events.size());
  return 0;
}
