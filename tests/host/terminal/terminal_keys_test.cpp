// The terminal host's keys: parsing what terminals send, mapping it to the
// PC-9801's key matrix, and holding keys with and without release reports.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/common/keys.hpp"
#include "host/common/player_settings.hpp"
#include "host/terminal/held_keys.hpp"
#include "host/terminal/input.hpp"
#include "host/terminal/keymap.hpp"

namespace host::term {
namespace {

using Type = InputEvent::Type;

InputEvent key(uint32_t k, uint8_t mods = 0, KeyAction action = KeyAction::Press,
               bool character = false) {
  InputEvent e;
  e.type = Type::Key;
  e.key = k;
  e.mods = mods;
  e.action = action;
  e.character = character;
  return e;
}

InputEvent typed(uint32_t k, uint8_t mods = 0) { return key(k, mods, KeyAction::Press, true); }

InputEvent of_type(Type type) {
  InputEvent e;
  e.type = type;
  return e;
}

std::vector<InputEvent> parse(std::string_view bytes) {
  InputParser parser;
  std::vector<InputEvent> out;
  parser.feed(bytes, out);
  EXPECT_FALSE(parser.pending()) << "left waiting after " << ::testing::PrintToString(bytes);
  return out;
}

std::string describe(const InputEvent& e) {
  return "type " + std::to_string(static_cast<int>(e.type)) + " key " + std::to_string(e.key) +
         " mods " + std::to_string(e.mods) + " action " +
         std::to_string(static_cast<int>(e.action)) + (e.character ? " char" : "") + " at " +
         std::to_string(e.row) + "," + std::to_string(e.column) + " flags " +
         std::to_string(e.flags);
}

struct ParseCase {
  const char* name;
  std::string bytes;
  InputEvent expected;
};

TEST(TerminalInput, ParsesEachFormOfKeyAndAnswer) {
  InputEvent cpr = of_type(Type::CursorReport);
  cpr.row = 12;
  cpr.column = 34;
  InputEvent flags = of_type(Type::KittyFlags);
  flags.flags = 11;
  const ParseCase cases[] = {
      {"letter", "a", typed('a')},
      {"capital", "A", typed('A')},
      {"carriage return", "\r", typed(key::kEnter)},
      {"line feed", "\n", typed(key::kEnter)},
      {"delete", "\x7f", typed(key::kBackspace)},
      {"ctrl-c", "\x03", typed('c', kModCtrl)},
      {"ctrl-backslash", "\x1c", typed('\\', kModCtrl)},
      {"ctrl-space", std::string(1, '\0'), typed(key::kSpace, kModCtrl)},
      {"alt-x", "\x1bx", typed('x', kModAlt)},
      {"utf-8", "\xe3\x81\x82", typed(0x3042)},
      {"csi up", "\x1b[A", key(key::kUp)},
      {"ss3 up", "\x1bOA", key(key::kUp)},
      {"ss3 f1", "\x1bOP", key(key::kF1)},
      {"ss3 keypad enter", "\x1bOM", key(key::kKpEnter)},
      {"ctrl-right", "\x1b[1;5C", key(key::kRight, kModCtrl)},
      {"home", "\x1b[H", key(key::kHome)},
      {"f3", "\x1b[13~", key(key::kF1 + 2)},
      {"f12", "\x1b[24~", key(key::kF12)},
      {"page up", "\x1b[5~", key(key::kPageUp)},
      {"shift-tab", "\x1b[Z", key(key::kTab, kModShift)},
      {"kitty space press", "\x1b[32u", key(key::kSpace)},
      {"kitty space repeat", "\x1b[32;1:2u", key(key::kSpace, 0, KeyAction::Repeat)},
      {"kitty space release", "\x1b[32;1:3u", key(key::kSpace, 0, KeyAction::Release)},
      {"kitty ctrl-c", "\x1b[99;5u", key('c', kModCtrl)},
      {"kitty left shift", "\x1b[57441;2u", key(key::kLeftShift, kModShift)},
      {"kitty enter release", "\x1b[13;1:3u", key(key::kEnter, 0, KeyAction::Release)},
      {"kitty up release", "\x1b[1;1:3A", key(key::kUp, 0, KeyAction::Release)},
      {"kitty delete release", "\x1b[3;1:3~", key(key::kDelete, 0, KeyAction::Release)},
      {"kitty alternate keys", "\x1b[97:65;2u", key('a', kModShift)},
      {"modifyOtherKeys", "\x1b[27;5;99~", key('c', kModCtrl)},
      {"cursor report", "\x1b[12;34R", cpr},
      {"kitty flags", "\x1b[?11u", flags},
      {"device attributes", "\x1b[?62;22c", of_type(Type::DeviceAttributes)},
      {"focus in", "\x1b[I", of_type(Type::FocusIn)},
      {"focus out", "\x1b[O", of_type(Type::FocusOut)},
  };
  for (const ParseCase& c : cases) {
    std::vector<InputEvent> events = parse(c.bytes);
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0], c.expected)
        << c.name << ": got " << describe(events[0]) << ", want " << describe(c.expected);
  }
}

TEST(TerminalInput, IgnoresSequencesThatAreNoKey) {
  for (const char* bytes : {"\x1b[>1;10;0c", "\x1b[200~", "\x1b[?1;2$y", "\x1b[5;5;5t"}) {
    EXPECT_TRUE(parse(bytes).empty()) << ::testing::PrintToString(std::string(bytes));
  }
}

// A stream with every kind of form in it, and what it means.
const std::string kStream =
    "a\x1b[32u\x1b[1;1:3A\xe3\x81\x82\x1bOB\x1b[12;34R\x1b[?11u\x1b[?62c\x03\x1b[O"
    "\x1b[24~\x1b[57441;2:3u";

TEST(TerminalInput, SplitReadsGiveTheSameEventsAsOneRead) {
  const std::vector<InputEvent> whole = parse(kStream);
  ASSERT_EQ(whole.size(), 12u);
  for (size_t split = 1; split < kStream.size(); ++split) {
    InputParser parser;
    std::vector<InputEvent> events;
    parser.feed(std::string_view(kStream).substr(0, split), events);
    parser.feed(std::string_view(kStream).substr(split), events);
    EXPECT_EQ(events, whole) << "split at " << split;
    EXPECT_FALSE(parser.pending());
  }
  InputParser parser;
  std::vector<InputEvent> events;
  for (char c : kStream) parser.feed(std::string_view(&c, 1), events);
  EXPECT_EQ(events, whole) << "one byte at a time";
}

TEST(TerminalInput, UnfinishedSequencesWaitAndAreSettledByFlush) {
  struct Case {
    const char* bytes;
    std::vector<InputEvent> flushed;
  };
  const Case cases[] = {
      {"\x1b", {typed(key::kEscape)}},
      {"\x1b[", {typed(key::kEscape), typed('[')}},
      {"\x1b[1;", {typed(key::kEscape), typed('['), typed('1'), typed(';')}},
      {"\x1bO", {typed(key::kEscape), typed('O')}},
      {"\xe3\x81", {}},
  };
  for (const Case& c : cases) {
    InputParser parser;
    std::vector<InputEvent> events;
    parser.feed(c.bytes, events);
    EXPECT_TRUE(events.empty()) << ::testing::PrintToString(std::string(c.bytes));
    EXPECT_TRUE(parser.pending());
    parser.flush(events);
    EXPECT_EQ(events, c.flushed) << ::testing::PrintToString(std::string(c.bytes));
    EXPECT_FALSE(parser.pending());
  }
}

TEST(TerminalInput, TwoEscapesAreTheKeyAndThenASequence) {
  EXPECT_EQ(parse("\x1b\x1b[A"), (std::vector<InputEvent>{typed(key::kEscape), key(key::kUp)}));
}

TEST(TerminalInput, AnOverlongSequenceIsDroppedToItsEndHoweverItArrives) {
  const std::string overlong = "\x1b[" + std::string(70, ';') + "1 A";
  const std::string bytes = overlong + "b" + "\x1b[" + std::string(70, '1') + "\x1b[A";
  const std::vector<InputEvent> expected = {typed('b'), key(key::kUp)};
  for (size_t piece : {bytes.size(), size_t{1}, size_t{7}, size_t{64}}) {
    InputParser parser;
    std::vector<InputEvent> events;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      parser.feed(std::string_view(bytes).substr(at, piece), events);
    }
    EXPECT_EQ(events, expected) << "pieces of " << piece;
    EXPECT_FALSE(parser.pending());
  }
  // Cut off without its end: it waits, and a flush ends it.
  InputParser parser;
  std::vector<InputEvent> events;
  parser.feed("\x1b[" + std::string(100, '1'), events);
  EXPECT_TRUE(parser.pending());
  parser.flush(events);
  parser.feed("a", events);
  EXPECT_EQ(events, std::vector<InputEvent>{typed('a')});
}

uint8_t code(const char* name) { return *parse_key(name); }

KeyChord chord(std::initializer_list<const char*> names) {
  KeyChord c;
  for (const char* n : names) c.add(code(n));
  return c;
}

TEST(TerminalKeymap, KeysByPlaceAndCharactersByWhatTheyType) {
  struct Case {
    const char* name;
    InputEvent event;
    bool with_modifiers;
    KeyChord expected;
  };
  const Case cases[] = {
      {"space key", key(key::kSpace), false, chord({"SPACE"})},
      {"enter key", key(key::kEnter), false, chord({"RETURN"})},
      {"keypad enter", key(key::kKpEnter), false, chord({"RETURN"})},
      {"escape key", key(key::kEscape), false, chord({"ESC"})},
      {"right", key(key::kRight), false, chord({"RIGHT"})},
      {"f12 is xfer", key(key::kF12), false, chord({"XFER"})},
      {"right alt is xfer", key(key::kRightAlt), false, chord({"XFER"})},
      {"left alt is nfer", key(key::kLeftAlt), false, chord({"NFER"})},
      {"left ctrl", key(key::kLeftControl), false, chord({"CTRL"})},
      {"right ctrl is grph", key(key::kRightControl), false, chord({"GRPH"})},
      {"grave key is yen", key('`'), false, chord({"YEN"})},
      {"page down is roll up", key(key::kPageDown), false, chord({"ROLLUP"})},
      {"kitty ctrl-x alone", key('x', kModCtrl), false, chord({"X"})},
      {"legacy ctrl-right", key(key::kRight, kModCtrl), true, chord({"CTRL", "RIGHT"})},
      {"typed a", typed('a'), true, chord({"A"})},
      {"typed A", typed('A'), true, chord({"SHIFT", "A"})},
      {"typed quote", typed('"'), true, chord({"SHIFT", "2"})},
      {"typed at", typed('@'), true, chord({"AT"})},
      {"typed backslash is yen", typed('\\'), true, chord({"YEN"})},
      {"typed underscore", typed('_'), true, chord({"SHIFT", "UNDERSCORE"})},
      {"typed ctrl-x", typed('x', kModCtrl), true, chord({"CTRL", "X"})},
      {"typed space", typed(key::kSpace), true, chord({"SPACE"})},
      {"typed return", typed(key::kEnter), true, chord({"RETURN"})},
      {"typed hiragana", typed(0x3042), true, KeyChord{}},
      {"unknown key", key(key::kF1 + 20), false, KeyChord{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chord_of(c.event, c.with_modifiers), c.expected) << c.name;
  }
}

TEST(TerminalKeymap, CtrlCAndCtrlBackslashAreThePowerOffKeysAndNoMatrixKeys) {
  for (const InputEvent& e : {typed('\\', kModCtrl), key('\\', kModCtrl), typed('c', kModCtrl),
                              key('c', kModCtrl), key('c', kModCtrl | kModShift)}) {
    EXPECT_TRUE(is_power_off(e)) << e.key << " " << int{e.mods};
    EXPECT_EQ(chord_of(e, true).count, 0) << e.key;
  }
  for (const InputEvent& e : {key('\\'), key('c'), typed('c'), typed('C'), typed('x', kModCtrl)}) {
    EXPECT_FALSE(is_power_off(e)) << e.key << " " << int{e.mods};
  }
}

// The keypad's * (as a key, or typed as the character) is the mute key:
// the host's, so no matrix key; * in other forms and the keypad's others
// stay the machine's.
TEST(TerminalKeymap, TheKeypadStarIsTheMuteKeyAndNoMatrixKey) {
  for (const InputEvent& e : {key(key::kKpMultiply), typed('*')}) {
    EXPECT_TRUE(is_mute(e)) << e.key;
    EXPECT_TRUE(is_host_key(e)) << e.key;
    EXPECT_EQ(chord_of(e, true).count, 0) << e.key;
  }
  for (const InputEvent& e : {typed(':'), typed('8'), key(key::kKpAdd), key(key::kKpSubtract)}) {
    EXPECT_FALSE(is_mute(e)) << e.key;
    EXPECT_GT(chord_of(e, true).count, 0) << e.key;
  }
  // Reported keys too: a kitty press and release of it tell the matrix
  // nothing.
  std::vector<std::pair<uint8_t, bool>> told;
  HeldKeys keys(550ull * 1000 * 1000, [&](uint8_t c, bool held) { told.emplace_back(c, held); });
  InputEvent press = key(key::kKpMultiply);
  InputEvent release = press;
  release.action = KeyAction::Release;
  keys.key(press, true, 0);
  keys.key(release, true, 1);
  EXPECT_TRUE(told.empty());
}

// Records what the matrix is told.
struct Matrix {
  std::vector<std::pair<uint8_t, bool>> changes;
  HeldKeys::Sink sink() {
    return [this](uint8_t c, bool held) { changes.emplace_back(c, held); };
  }
};

constexpr uint64_t kMs = 1000 * 1000;
constexpr uint64_t kLinger = 550 * kMs;

TEST(TerminalHeldKeys, ReportedKeysFollowPressAndReleaseExactly) {
  Matrix m;
  HeldKeys keys(kLinger, m.sink());
  const uint8_t space = code("SPACE");
  keys.key(key(key::kSpace), true, 0);
  keys.key(key(key::kSpace, 0, KeyAction::Repeat), true, 30 * kMs);
  keys.expire(10'000 * kMs);  // no linger for a key that reports its release
  EXPECT_TRUE(keys.held(space));
  EXPECT_EQ(keys.next_expiry(), pc98::kNever);
  keys.key(key(key::kSpace, 0, KeyAction::Release), true, 10'001 * kMs);
  EXPECT_FALSE(keys.held(space));
  EXPECT_EQ(m.changes, (std::vector<std::pair<uint8_t, bool>>{{space, true}, {space, false}}));
}

TEST(TerminalHeldKeys, TwoKeysForOneMatrixKeyHoldItUntilBothAreUp) {
  Matrix m;
  HeldKeys keys(kLinger, m.sink());
  const uint8_t shift = code("SHIFT");
  keys.key(key(key::kLeftShift), true, 0);
  keys.key(key(key::kRightShift), true, 1);
  keys.key(key(key::kLeftShift, 0, KeyAction::Release), true, 2);
  EXPECT_TRUE(keys.held(shift));
  keys.key(key(key::kRightShift, 0, KeyAction::Release), true, 3);
  EXPECT_FALSE(keys.held(shift));
  // A release without its press changes nothing.
  keys.key(key(key::kRightShift, 0, KeyAction::Release), true, 4);
  EXPECT_EQ(m.changes, (std::vector<std::pair<uint8_t, bool>>{{shift, true}, {shift, false}}));
}

TEST(TerminalHeldKeys, AKeyWithoutReleaseLingersFromItsLastRepeat) {
  Matrix m;
  HeldKeys keys(kLinger, m.sink());
  const uint8_t space = code("SPACE");
  keys.key(typed(' '), false, 0);
  EXPECT_TRUE(keys.held(space));
  EXPECT_EQ(keys.next_expiry(), kLinger);
  keys.expire(kLinger - 1);
  EXPECT_TRUE(keys.held(space));
  keys.key(typed(' '), false, 500 * kMs);  // the first autorepeat
  EXPECT_EQ(keys.next_expiry(), 500 * kMs + kLinger);
  keys.expire(kLinger);
  EXPECT_TRUE(keys.held(space)) << "the repeat renewed it";
  keys.expire(500 * kMs + kLinger);
  EXPECT_FALSE(keys.held(space));
  EXPECT_EQ(keys.next_expiry(), pc98::kNever);
  EXPECT_EQ(m.changes, (std::vector<std::pair<uint8_t, bool>>{{space, true}, {space, false}}));
}

TEST(TerminalHeldKeys, ATypedCapitalHoldsShiftFirstAndBothLinger) {
  Matrix m;
  HeldKeys keys(kLinger, m.sink());
  const uint8_t shift = code("SHIFT");
  const uint8_t a = code("A");
  keys.key(typed('A'), false, 0);
  EXPECT_EQ(m.changes, (std::vector<std::pair<uint8_t, bool>>{{shift, true}, {a, true}}));
  keys.expire(kLinger);
  EXPECT_FALSE(keys.held(shift));
  EXPECT_FALSE(keys.held(a));
}

TEST(TerminalHeldKeys, ReleaseAllLetsGoOfEveryKind) {
  Matrix m;
  HeldKeys keys(kLinger, m.sink());
  keys.key(key(key::kSpace), true, 0);
  keys.key(typed('\r'), false, 0);
  keys.release_all();
  EXPECT_FALSE(keys.held(code("SPACE")));
  EXPECT_FALSE(keys.held(code("RETURN")));
  EXPECT_EQ(keys.next_expiry(), pc98::kNever);
  EXPECT_EQ(m.changes.size(), 4u);
  // Afterwards a release of the key pressed before changes nothing.
  keys.key(key(key::kSpace, 0, KeyAction::Release), true, 1);
  EXPECT_EQ(m.changes.size(), 4u);
}

TEST(TerminalHeldKeys, ZeroLingerReleasesAtTheNextLook) {
  Matrix m;
  HeldKeys keys(0, m.sink());
  keys.key(typed(' '), false, 100);
  EXPECT_TRUE(keys.held(code("SPACE")));
  keys.expire(100);
  EXPECT_FALSE(keys.held(code("SPACE")));
}

// A key held on a terminal without releases, on a scripted clock: its byte
// at each of `bytes` (ms), the held keys looked at every millisecond as the
// host does, until `end_ms`. The times (ms) at which SPACE changed.
struct Hold {
  std::vector<std::pair<uint64_t, bool>> changes;
};
Hold play_bytes(HeldKeys& keys, const std::vector<uint64_t>& bytes, uint64_t end_ms,
                uint64_t& clock_ms) {
  Hold hold;
  const uint8_t space = code("SPACE");
  size_t next = 0;
  bool was = keys.held(space);
  for (; clock_ms <= end_ms; ++clock_ms) {
    keys.expire(clock_ms * kMs);
    while (next < bytes.size() && bytes[next] == clock_ms) {
      keys.key(typed(' '), false, clock_ms * kMs);
      ++next;
    }
    if (keys.held(space) != was) {
      was = keys.held(space);
      hold.changes.emplace_back(clock_ms, was);
    }
  }
  return hold;
}

// A press, the first repeat `delay_ms` later and then `per_second` repeats
// a second until `until_ms`, all from `from_ms`.
std::vector<uint64_t> autorepeat(uint64_t from_ms, uint64_t delay_ms, uint64_t per_second,
                                 uint64_t until_ms) {
  std::vector<uint64_t> bytes{from_ms};
  for (uint64_t t = from_ms + delay_ms; t <= until_ms; t += 1000 / per_second) bytes.push_back(t);
  return bytes;
}

TEST(TerminalHeldKeys, AHoldLastsThroughTheRepeatDelayAndEndsSoonAfterTheRepeats) {
  struct Case {
    uint64_t delay_ms, per_second;
  };
  // Plain X, a Windows terminal, a quick setting, a slow rate.
  for (const Case& c : {Case{660, 25}, Case{500, 30}, Case{250, 40}, Case{600, 10}}) {
    Matrix m;
    HeldKeys keys(kDefaultKeyLinger, m.sink());
    uint64_t clock = 0;
    // Two holds of 1.5 s: the first before anything is learnt, the second
    // after.
    for (uint64_t start : {0u, 3000u}) {
      const std::vector<uint64_t> bytes = autorepeat(start, c.delay_ms, c.per_second, start + 1500);
      const Hold hold = play_bytes(keys, bytes, start + 2500, clock);
      const std::string what = std::to_string(c.delay_ms) + " ms, " + std::to_string(c.per_second) +
                               "/s, hold at " + std::to_string(start);
      ASSERT_EQ(hold.changes.size(), 2u) << what << ": the hold dropped out";
      EXPECT_EQ(hold.changes[0], (std::pair<uint64_t, bool>{start, true})) << what;
      EXPECT_FALSE(hold.changes[1].second);
      const uint64_t last = bytes.back();
      EXPECT_GT(hold.changes[1].first, last + 1000 / c.per_second) << what;
      if (c.per_second >= 25) {
        EXPECT_LE(hold.changes[1].first, last + 150) << what << ": let go too late";
      }
    }
    EXPECT_EQ(keys.repeat_delay(), c.delay_ms * kMs);
    EXPECT_EQ(keys.repeat_interval(), 1000 / c.per_second * kMs);
  }
}

TEST(TerminalHeldKeys, ARepeatPassedOnLateDoesNotEndTheHold) {
  struct Case {
    size_t late;  // which byte of plain X's hold comes late
    uint64_t by_ms;
  };
  // The first repeat, the second (the first gap of the rate), one in the
  // middle: each late by most of a repeat, the one after it on time.
  for (const Case& c : {Case{1, 35}, Case{2, 30}, Case{2, 38}, Case{10, 35}}) {
    Matrix m;
    HeldKeys keys(kDefaultKeyLinger, m.sink());
    uint64_t clock = 0;
    // Before anything is learnt, and after.
    for (uint64_t start : {0u, 3000u}) {
      std::vector<uint64_t> bytes = autorepeat(start, 660, 25, start + 1500);
      bytes[c.late] += c.by_ms;
      const Hold hold = play_bytes(keys, bytes, start + 2500, clock);
      const std::string what = "byte " + std::to_string(c.late) + " late by " +
                               std::to_string(c.by_ms) + " ms, hold at " + std::to_string(start);
      ASSERT_EQ(hold.changes.size(), 2u) << what << ": the hold dropped out";
      EXPECT_EQ(hold.changes[1].second, false) << what;
      EXPECT_GT(hold.changes[1].first, bytes.back() + 40) << what;
      EXPECT_LE(hold.changes[1].first, bytes.back() + 150) << what << ": let go too late";
    }
  }
}

TEST(TerminalHeldKeys, ALearntDelayShortensATapsHold) {
  Matrix m;
  HeldKeys keys(kDefaultKeyLinger, m.sink());
  uint64_t clock = 0;
  play_bytes(keys, autorepeat(0, 400, 30, 1000), 2000, clock);
  ASSERT_EQ(keys.repeat_delay(), 400 * kMs);
  const Hold tap = play_bytes(keys, {3000}, 5000, clock);
  ASSERT_EQ(tap.changes.size(), 2u);
  EXPECT_GT(tap.changes[1].first, 3400u) << "a tap still waits for the delay";
  EXPECT_LT(tap.changes[1].first, 3000 + kDefaultKeyLinger / kMs);
}

// Once a hold has shown plain X's delay, a tap lasts that delay and 20 ms,
// and twice the most its repeats strayed from their time; a first repeat
// that came after its wait had run out makes the wait longer by what it
// was late. Never more than an eighth of the delay over it.
TEST(TerminalHeldKeys, ATapLastsTheLearntDelayAndTwiceTheJitterSeen) {
  struct Case {
    const char* name;
    uint64_t jitter_ms;          // every other repeat late by this much
    uint64_t first_late_ms;      // the first repeat of a second hold, late by this much
    uint64_t least_ms, most_ms;  // when the tap after it ends, from its byte
  };
  const Case cases[] = {
      {"repeats on time", 0, 0, 680, 680},
      {"repeats 4 ms off", 4, 0, 688, 692},
      {"repeats 40 ms off: as long as ever (an eighth, 82.5 ms)", 40, 0, 742, 743},
      {"a first repeat 30 ms late", 0, 30, 740, 740},
  };
  for (const Case& c : cases) {
    Matrix m;
    HeldKeys keys(kDefaultKeyLinger, m.sink());
    uint64_t clock = 0;
    std::vector<uint64_t> bytes = autorepeat(0, 660, 25, 1500);
    for (size_t i = 3; i < bytes.size(); i += 2) bytes[i] += c.jitter_ms;
    play_bytes(keys, bytes, 2500, clock);
    ASSERT_EQ(keys.repeat_delay(), 660 * kMs) << c.name;
    if (c.first_late_ms > 0) {
      std::vector<uint64_t> late = autorepeat(3000, 660 + c.first_late_ms, 25, 4500);
      play_bytes(keys, late, 5500, clock);
    }
    const Hold tap = play_bytes(keys, {6000}, 8000, clock);
    ASSERT_EQ(tap.changes.size(), 2u) << c.name;
    EXPECT_GE(tap.changes[1].first, 6000 + c.least_ms) << c.name;
    EXPECT_LE(tap.changes[1].first, 6000 + c.most_ms) << c.name;
  }
}

TEST(TerminalHeldKeys, TwoQuickTapsAreNotTakenForTheRepeatDelay) {
  Matrix m;
  HeldKeys keys(kDefaultKeyLinger, m.sink());
  uint64_t clock = 0;
  // Tap, tap: the second byte 200 ms after the first, and no more.
  const Hold taps = play_bytes(keys, {0, 200}, 2000, clock);
  EXPECT_EQ(keys.repeat_delay(), 0u);
  ASSERT_EQ(taps.changes.size(), 2u);
  // So a hold in plain X afterwards still lasts through its 660 ms delay.
  const Hold hold = play_bytes(keys, autorepeat(3000, 660, 25, 4500), 5500, clock);
  EXPECT_EQ(hold.changes.size(), 2u);
}

// The terminal repeats only the last key pressed, so another key's byte
// ends the wait of every key before it: a tapped RETURN does not stay down
// under the ESC that follows it, nor a held SPACE under →. The new key's own
// chord (SHIFT with a typed capital) and its repeats keep their keys.
TEST(TerminalHeldKeys, AnotherKeysByteLetsGoOfTheKeysBeforeIt) {
  struct Case {
    std::vector<InputEvent> before;  // at 0, then each 40 ms later
    uint64_t after_ms;               // from the last of them to the next key
    InputEvent next;
    std::vector<const char*> gone, kept;
  };
  const std::vector<InputEvent> space_repeating = {typed(' '), typed(' '), typed(' ')};
  const Case cases[] = {
      {{typed(key::kEnter)}, 250, key(key::kEscape), {"RETURN"}, {"ESC"}},
      {space_repeating, 40, key(key::kRight), {"SPACE"}, {"RIGHT"}},
      {{typed('a')}, 250, typed('A'), {}, {"A", "SHIFT"}},
      {{typed('A')}, 250, typed('b'), {"A", "SHIFT"}, {"B"}},
      {{typed(' ')}, 250, typed(' '), {}, {"SPACE"}},
  };
  for (const Case& c : cases) {
    Matrix m;
    HeldKeys keys(kDefaultKeyLinger, m.sink());
    uint64_t at = 0;
    for (const InputEvent& e : c.before) {
      keys.key(e, false, at);
      at += 40 * kMs;
    }
    at += c.after_ms * kMs - 40 * kMs;
    keys.expire(at);
    for (const char* name : c.gone) ASSERT_TRUE(keys.held(code(name))) << name << " before";
    keys.key(c.next, false, at);
    for (const char* name : c.gone) EXPECT_FALSE(keys.held(code(name))) << name;
    for (const char* name : c.kept) EXPECT_TRUE(keys.held(code(name))) << name;
    // What is let go stays let go; what is kept lingers on as before.
    keys.expire(at + 30 * kMs);
    for (const char* name : c.gone) EXPECT_FALSE(keys.held(code(name))) << name;
    for (const char* name : c.kept) EXPECT_TRUE(keys.held(code(name))) << name;
  }
}

TEST(TerminalHeldKeys, ThePowerOffKeyNeverReachesTheMatrix) {
  Matrix m;
  HeldKeys keys(kLinger, m.sink());
  keys.key(key('\\', kModCtrl), true, 0);
  keys.key(typed('\\', kModCtrl), false, 0);
  EXPECT_TRUE(m.changes.empty());
}

}  // namespace
}  // namespace host::term
