// What a terminal sends us: keys in whichever form it speaks (plain bytes,
// the old CSI and SS3 sequences, the kitty keyboard protocol), the answers
// to our start-up questions, and focus changes.
//
// Every key is named by one number, whatever form it came in: the Unicode
// code point of the key for keys that type (letters in lower case when the
// key came as a key, not as a character), and the kitty protocol's numbers
// for the rest. The old sequences are translated into those same numbers so
// that one key map serves both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/terminal_keys.hpp"

namespace host::term {

// Control bytes and the escape sequence introducers.
constexpr char kEsc = '\x1B';
constexpr char kCsiIntroducer = '[';
constexpr char kSs3Introducer = 'O';

// Modifier bits as the kitty protocol and xterm send them (the parameter
// less one).
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModAlt = 2;
constexpr uint8_t kModCtrl = 4;

enum class KeyAction : uint8_t { Press, Repeat, Release };

struct InputEvent {
  enum class Type : uint8_t {
    Key,
    CursorReport,      // CSI row ; column R
    KittyFlags,        // CSI ? flags u: the terminal speaks the kitty protocol
    DeviceAttributes,  // CSI ? ... c: the answer that comes last
    FocusIn,           // CSI I
    FocusOut,          // CSI O
  };
  Type type = Type::Key;
  uint32_t key = 0;  // Key
  uint8_t mods = 0;  // Key: kMod* bits
  KeyAction action = KeyAction::Press;
  // Key: the terminal sent a character (a plain byte, or a byte after ESC
  // for Alt), not a key. Characters are mapped by what they type; a
  // terminal never reports their release.
  bool character = false;
  int row = 0;     // CursorReport, from 1
  int column = 0;  // CursorReport, from 1
  int flags = 0;   // KittyFlags

  bool operator==(const InputEvent&) const = default;
};

// A stream parser: bytes may arrive split anywhere, even inside a sequence.
class InputParser {
 public:
  // Parses everything complete; an unfinished sequence at the end waits for
  // the next call.
  void feed(std::string_view bytes, std::vector<InputEvent>& out);
  // Bytes are waiting for the rest of a sequence (or for the end of one
  // too long to keep).
  bool pending() const { return !buffer_.empty() || discarding_; }
  // Nothing more came for a while: a lone ESC was the ESC key, and what
  // followed it is taken as characters; an unfinished character is dropped.
  void flush(std::vector<InputEvent>& out);

 private:
  // Parses one event at the front of the buffer; returns the bytes it used,
  // 0 when the buffer holds only the beginning of one.
  size_t parse_one(std::string_view bytes, std::vector<InputEvent>& out);

  std::string buffer_;
  bool discarding_ = false;                // inside a sequence too long to keep
  bool discarding_intermediates_ = false;  // past its parameter bytes
};

}  // namespace host::term
