/*
 * Turns a terminal's raw bytes into key, focus and report events. feed appends them to a buffer
 * and has parse_one take events off its front; a return of 0 means more bytes are needed, and the
 * rest stays buffered for the next call. parse_one hands CSI sequences to interpret_csi, looks up
 * SS3 letters itself and leaves other bytes to parse_character. A CSI sequence that outgrows
 * kMaxSequence puts the parser into a discarding state that lasts across calls. flush is for a
 * pause in the input, since only time tells a pressed ESC from the start of a sequence.
 */
#include "host/terminal/input.hpp"

#include <array>
#include <optional>

#include "host/terminal/glyph_width.hpp"

namespace host::term {

namespace {

// A sequence that runs on longer than this without its final byte is
// garbage (or a lost byte); it is dropped rather than waited for.
constexpr size_t kMaxSequence = 64;

// The three byte ranges of a CSI sequence, in the order its parts come. parse_one and the
// discarding loop in feed both read by them and have to agree on where a sequence ends.
constexpr uint8_t kFirstParameterByte = 0x30;
constexpr uint8_t kLastParameterByte = 0x3F;
constexpr uint8_t kFirstIntermediateByte = 0x20;
constexpr uint8_t kLastIntermediateByte = 0x2F;
constexpr uint8_t kFirstFinalByte = 0x40;
constexpr uint8_t kLastFinalByte = 0x7E;

constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kBackspaceByte = 0x08;
constexpr uint8_t kTabByte = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kCtrlBackslash = 0x1C;
constexpr uint8_t kCtrlRightBracket = 0x1D;
constexpr uint8_t kCtrlCaret = 0x1E;
constexpr uint8_t kCtrlUnderscore = 0x1F;
constexpr uint8_t kCtrlLetterFirst = 0x01;  // Ctrl-A
constexpr uint8_t kCtrlLetterLast = 0x1A;   // Ctrl-Z

// The event type of the kitty protocol (the modifier parameter's second part).
constexpr int kEventPress = 1;
constexpr int kEventRepeat = 2;
constexpr int kEventRelease = 3;

// xterm's modifyOtherKeys form: CSI 27 ; modifiers ; code ~
constexpr int kModifyOtherKeys = 27;

// Marks a parameter left out, so that it can take a default while an explicit 0 stays 0.
constexpr int kNoValue = -1;

using Params = std::vector<std::array<int, 3>>;  // up to three sub-parameters each

// Splits at ';' into parameters and at ':' into sub-parameters: "97;5:3" gives {97, none, none}
// and {5, 3, none}. There is at least one entry, even for empty text, so the size alone does not
// tell whether a parameter was sent.
Params parse_params(std::string_view text) {
  Params params(1, {kNoValue, kNoValue, kNoValue});
  size_t sub = 0;
  for (char c : text) {
    if (c == ';') {
      params.push_back({kNoValue, kNoValue, kNoValue});
      sub = 0;
    } else if (c == ':') {
      ++sub;
    } else if (c >= '0' && c <= '9' && sub < 3) {
      int& v = params.back()[sub];
      if (v == kNoValue) v = 0;
      // Digits are ignored once the value has reached 1000000, so it stays below ten million and
      // cannot overflow an int, however many digits come.
      if (v < 1000000) v = v * 10 + (c - '0');
    }
  }
  return params;
}

// A parameter beyond the last one counts as left out. `sub` is not checked and must be 0 to 2.
int value_or(const Params& params, size_t index, size_t sub, int fallback) {
  if (index >= params.size()) return fallback;
  int v = params[index][sub];
  return v == kNoValue ? fallback : v;
}

KeyAction action_of(int event) {
  switch (event) {
    case kEventRepeat:
      return KeyAction::Repeat;
    case kEventRelease:
      return KeyAction::Release;
    case kEventPress:
    default:
      return KeyAction::Press;
  }
}

// The parameter is the modifier bits plus one: 5 gives 4, which is kModCtrl, and 6 gives Ctrl with
// Shift. Left out, 0 or 1 all mean no modifier; bits above the eighth are cut off.
uint8_t mods_of(int parameter) {
  return parameter <= 1 ? 0 : static_cast<uint8_t>((parameter - 1) & 0xFF);
}

InputEvent key_event(uint32_t key, uint8_t mods, KeyAction action, bool character) {
  InputEvent e;
  e.type = InputEvent::Type::Key;
  e.key = key;
  e.mods = mods;
  e.action = action;
  e.character = character;
  return e;
}

InputEvent plain_event(InputEvent::Type type) {
  InputEvent e;
  e.type = type;
  return e;
}

// CSI number ~
std::optional<uint32_t> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return key::kHome;
    case 2:
      return key::kInsert;
    case 3:
      return key::kDelete;
    case 4:
    case 8:
      return key::kEnd;
    case 5:
      return key::kPageUp;
    case 6:
      return key::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return key::kF1 + static_cast<uint32_t>(number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      // The numbers skip 16 and 22, so each run of function keys has its own base: 17 is F6, 18 is
      // kF1 + 6, which is F7, and 23 is F11. This relies on the key numbers from kF1 on being
      // consecutive.
      return key::kF1 + 5 + static_cast<uint32_t>(number - 17);
    case 23:
    case 24:
      return key::kF1 + 10 + static_cast<uint32_t>(number - 23);
    default:
      if (number == static_cast<int>(key::kKpBegin)) return key::kKpBegin;
      return std::nullopt;
  }
}

// The final letter of CSI 1 ; mods X and of SS3 X.
std::optional<uint32_t> letter_key(char final) {
  switch (final) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'C':
      return key::kRight;
    case 'D':
      return key::kLeft;
    case 'H':
      return key::kHome;
    case 'F':
      return key::kEnd;
    case 'E':
      return key::kKpBegin;
    case 'P':
      return key::kF1;
    case 'Q':
      return key::kF1 + 1;
    case 'R':
      return key::kF1 + 2;
    case 'S':
      return key::kF1 + 3;
    default:
      return std::nullopt;
  }
}

// SS3 with the keypad in application mode.
std::optional<uint32_t> ss3_keypad_key(char final) {
  if (final >= 'p' && final <= 'y') return key::kKp0 + static_cast<uint32_t>(final - 'p');
  switch (final) {
    case 'M':
      return key::kKpEnter;
    case 'X':
      return key::kKpEqual;
    case 'j':
      return key::kKpMultiply;
    case 'k':
      return key::kKpAdd;
    case 'l':
      return key::kKpSeparator;
    case 'm':
      return key::kKpSubtract;
    case 'n':
      return key::kKpDecimal;
    case 'o':
      return key::kKpDivide;
    default:
      return std::nullopt;
  }
}

// Appends at most one event for a complete CSI sequence. One that is not recognised adds nothing,
// and the caller has still used up its bytes, so it does not turn into typed characters.
void interpret_csi(std::string_view params_text, std::string_view intermediates, char final,
                   std::vector<InputEvent>& out) {
  char prefix = 0;
  // A leading '<', '=', '>' or '?' marks a private sequence. It is taken off first because what
  // follows it reads as ordinary parameters.
  if (!params_text.empty() && params_text.front() >= '<' && params_text.front() <= '?') {
    prefix = params_text.front();
    params_text.remove_prefix(1);
  }
  Params params = parse_params(params_text);
  if (prefix == '?') {
    if (final == 'u') {
      InputEvent e = plain_event(InputEvent::Type::KittyFlags);
      e.flags = value_or(params, 0, 0, 0);
      out.push_back(e);
    } else if (final == 'c') {
      out.push_back(plain_event(InputEvent::Type::DeviceAttributes));
    }
    return;
  }
  if (prefix != 0 || !intermediates.empty()) return;

  const bool no_params = params_text.empty();
  // The second parameter carries both the modifiers and, after a colon, the event type: "97;5:3"
  // before 'u' is the release of key 97 with Ctrl. Without it the event is a plain press, which is
  // what the old sequences mean.
  const uint8_t mods = mods_of(value_or(params, 1, 0, 1));
  const KeyAction action = action_of(value_or(params, 1, 1, kEventPress));
  switch (final) {
    case 'R':
      // This case returns either way, so a CSI ending in 'R' is never F3; letter_key's 'R' counts
      // only for SS3.
      if (params.size() == 2) {
        InputEvent e = plain_event(InputEvent::Type::CursorReport);
        e.row = value_or(params, 0, 0, 1);
        e.column = value_or(params, 1, 0, 1);
        out.push_back(e);
      }
      return;
    case 'I':
      if (no_params) out.push_back(plain_event(InputEvent::Type::FocusIn));
      return;
    case 'O':
      if (no_params) out.push_back(plain_event(InputEvent::Type::FocusOut));
      return;
    case 'u': {
      int code = value_or(params, 0, 0, 0);
      if (code > 0) out.push_back(key_event(static_cast<uint32_t>(code), mods, action, false));
      return;
    }
    case '~': {
      int number = value_or(params, 0, 0, 0);
      // Here the key is the third parameter: 27;5;97 is key 97 with Ctrl. The form has no event
      // type, so it is a press. With fewer parameters 27 falls through to tilde_key, which knows
      // no such number.
      if (number == kModifyOtherKeys && params.size() >= 3) {
        int code = value_or(params, 2, 0, 0);
        if (code > 0) {
          out.push_back(key_event(static_cast<uint32_t>(code), mods, KeyAction::Press, false));
        }
        return;
      }
      if (auto k = tilde_key(number)) out.push_back(key_event(*k, mods, action, false));
      return;
    }
    case 'Z':
      // The sequence itself means Shift with Tab, so Shift is added even when no modifiers were
      // sent.
      out.push_back(key_event(key::kTab, static_cast<uint8_t>(mods | kModShift), action, false));
      return;
    default:
      if (auto k = letter_key(final)) out.push_back(key_event(*k, mods, action, false));
      return;
  }
}

// One character at the front of `bytes`: an ASCII byte or a UTF-8 sequence.
// Returns the bytes used, 0 when a UTF-8 sequence is still incomplete.
size_t parse_character(std::string_view bytes, uint8_t mods, std::vector<InputEvent>& out) {
  const auto b = static_cast<uint8_t>(bytes[0]);
  if (b < 0x80) {
    uint32_t k = b;
    // Enter, Tab and Backspace lie within the range of the Ctrl letters and must be tested before
    // it. Ctrl-M, Ctrl-J, Ctrl-I and Ctrl-H therefore come out as those keys, without Ctrl: the
    // bytes are the same.
    if (b == kCarriageReturn || b == kLineFeed) {
      k = key::kEnter;
    } else if (b == kTabByte) {
      k = key::kTab;
    } else if (b == kDel || b == kBackspaceByte) {
      k = key::kBackspace;
    } else if (b == kEscByte) {
      k = key::kEscape;
    } else if (b == 0) {
      k = key::kSpace;
      mods |= kModCtrl;
    } else if (b >= kCtrlLetterFirst && b <= kCtrlLetterLast) {
      // Byte 0x03 becomes 'c' with Ctrl, the same key and modifier a terminal reporting keys would
      // send.
      k = 'a' + static_cast<uint32_t>(b - kCtrlLetterFirst);
      mods |= kModCtrl;
    } else if (b == kCtrlBackslash) {
      k = '\\';
      mods |= kModCtrl;
    } else if (b == kCtrlRightBracket) {
      k = ']';
      mods |= kModCtrl;
    } else if (b == kCtrlCaret) {
      k = '^';
      mods |= kModCtrl;
    } else if (b == kCtrlUnderscore) {
      k = '_';
      mods |= kModCtrl;
    }
    out.push_back(key_event(k, mods, KeyAction::Press, true));
    return 1;
  }
  size_t length;
  char32_t cp;
  if (!utf8_lead(static_cast<unsigned char>(b), length, cp)) {
    return 1;  // a stray continuation byte
  }
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    // The byte that broke the sequence is not used up: E3 followed by 'A' skips one byte, and 'A'
    // is read next as a character of its own.
    if ((c & 0xC0) != 0x80) return i;  // broken: skip what was read
    // Each continuation byte adds six bits: E2 86 92 goes from 2 to 0x86 to 0x2192, the right
    // arrow.
    cp = (cp << 6) | (c & 0x3Fu);
  }
  out.push_back(key_event(cp, mods, KeyAction::Press, true));
  return length;
}

}  // namespace

// `bytes` must not be empty. The result is above 0 even where no event came out, otherwise feed
// would wait on bytes it can never use.
size_t InputParser::parse_one(std::string_view bytes, std::vector<InputEvent>& out) {
  if (bytes[0] != kEsc) return parse_character(bytes, 0, out);
  if (bytes.size() < 2) return 0;
  const char introducer = bytes[1];
  if (introducer == kCsiIntroducer) {
    size_t i = 2;
    while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) >= kFirstParameterByte &&
           static_cast<uint8_t>(bytes[i]) <= kLastParameterByte) {
      ++i;
    }
    const size_t params_end = i;
    while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) >= kFirstIntermediateByte &&
           static_cast<uint8_t>(bytes[i]) <= kLastIntermediateByte) {
      ++i;
    }
    // Past kMaxSequence a sequence is garbage, dropped up to its end
    // however the reads cut it: what came so far goes now, the rest as it
    // comes (see feed).
    const bool too_long = i > kMaxSequence;
    // No final byte yet. A short sequence waits in the buffer; a long one is dropped here, and
    // feed is told which part it had reached so that it can go on from there.
    if (i >= bytes.size()) {
      if (!too_long) return 0;
      discarding_ = true;
      discarding_intermediates_ = i > params_end;
      return bytes.size();
    }
    const auto final = static_cast<uint8_t>(bytes[i]);
    if (final < kFirstFinalByte || final > kLastFinalByte) {
      // Only ESC and '[' are dropped, and what follows is read as characters. In the long case all
      // of it goes except the byte that does not fit.
      return too_long ? i : 2;  // not a sequence after all
    }
    if (!too_long) {
      interpret_csi(bytes.substr(2, params_end - 2), bytes.substr(params_end, i - params_end),
                    static_cast<char>(final), out);
    }
    return i + 1;
  }
  if (introducer == kSs3Introducer) {
    if (bytes.size() < 3) return 0;
    const char final = bytes[2];
    std::optional<uint32_t> k = letter_key(final);
    if (!k) k = ss3_keypad_key(final);
    if (k) out.push_back(key_event(*k, 0, KeyAction::Press, false));
    return 3;
  }
  if (introducer == kEsc) {
    // Only the first ESC is used: the second may itself begin a sequence, such as an arrow key
    // pressed right after ESC.
    out.push_back(key_event(key::kEscape, 0, KeyAction::Press, true));
    return 1;
  }
  // ESC before a character is how terminals send Alt with it.
  size_t used = parse_character(bytes.substr(1), kModAlt, out);
  // One more for the ESC. A 0 is passed on as it is, so that ESC and the unfinished character wait
  // together.
  return used == 0 ? 0 : used + 1;
}

void InputParser::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  // The rest of a sequence too long to keep, read as parse_one would have
  // read it whole: parameter bytes, intermediate bytes, the final byte.
  while (discarding_ && !bytes.empty()) {
    const auto b = static_cast<uint8_t>(bytes.front());
    const bool parameter = b >= kFirstParameterByte && b <= kLastParameterByte;
    const bool intermediate = b >= kFirstIntermediateByte && b <= kLastIntermediateByte;
    // A parameter byte after an intermediate one ends the sequence, as it does in parse_one.
    if ((parameter && !discarding_intermediates_) || intermediate) {
      discarding_intermediates_ = discarding_intermediates_ || intermediate;
      bytes.remove_prefix(1);
      continue;
    }
    discarding_ = false;
    // Only a proper final byte belongs to the dropped sequence. Any other byte stays and is parsed
    // afresh below.
    if (b >= kFirstFinalByte && b <= kLastFinalByte) bytes.remove_prefix(1);
  }
  buffer_.append(bytes);
  size_t at = 0;
  while (at < buffer_.size()) {
    size_t used = parse_one(std::string_view(buffer_).substr(at), out);
    if (used == 0) break;
    at += used;
  }
  // The bytes used are erased together after the loop, not event by event, which would move the
  // rest of the buffer each time.
  buffer_.erase(0, at);
}

void InputParser::flush(std::vector<InputEvent>& out) {
  discarding_ = false;
  std::string rest;
  // Emptying the buffer, with the discarding state ended above, makes pending() false whatever the
  // rest turns out to be.
  rest.swap(buffer_);
  if (rest.empty()) return;
  size_t at = 0;
  if (rest[0] == kEsc) {
    out.push_back(key_event(key::kEscape, 0, KeyAction::Press, true));
    at = 1;
  }
  // parse_character is used and not parse_one, which would wait again for the same sequence: a
  // buffered ESC [ 1 becomes the ESC key, '[' and '1'.
  while (at < rest.size()) {
    size_t used = parse_character(std::string_view(rest).substr(at), 0, out);
    if (used == 0) break;  // an unfinished character: dropped
    at += used;
  }
}

}  // namespace host::term
