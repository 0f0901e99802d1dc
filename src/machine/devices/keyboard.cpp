/*
 * Keeps the key matrix as bits in the BIOS work area and turns new presses into characters.
 * set_key updates the table first and then calls type, which reads Shift and Ctrl back from that
 * same table through held. A modifier therefore affects only the keys pressed after it.
 */
#include "machine/devices/keyboard.hpp"

namespace pc98 {

namespace {

// Key codes below this one type a character.
constexpr uint8_t kTypingKeys = 0x38;

// Unshifted and shifted characters of the keys that have one; 0 for none.
struct KeyChars {
  char plain, shifted;
};
// Indexed by key code, so the order of the entries matters: 'q' is entry 10h.
constexpr KeyChars kKeyChars[kTypingKeys] = {
    {0x1B, 0x1B}, {'1', '!'},   {'2', '"'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '&'},
    {'7', '\''},  {'8', '('},   {'9', ')'}, {'0', 0},   {'-', '='}, {'^', '`'}, {'\\', '|'},
    {0x08, 0x08}, {0x09, 0x09}, {'q', 'Q'}, {'w', 'W'}, {'e', 'E'}, {'r', 'R'}, {'t', 'T'},
    {'y', 'Y'},   {'u', 'U'},   {'i', 'I'}, {'o', 'O'}, {'p', 'P'}, {'@', '~'}, {'[', '{'},
    {0x0D, 0x0D}, {'a', 'A'},   {'s', 'S'}, {'d', 'D'}, {'f', 'F'}, {'g', 'G'}, {'h', 'H'},
    {'j', 'J'},   {'k', 'K'},   {'l', 'L'}, {';', '+'}, {':', '*'}, {']', '}'}, {'z', 'Z'},
    {'x', 'X'},   {'c', 'C'},   {'v', 'V'}, {'b', 'B'}, {'n', 'N'}, {'m', 'M'}, {',', '<'},
    {'.', '>'},   {'/', '?'},   {0, '_'},   {' ', ' '}, {0, 0},     {0, 0},     {0, 0},
};

// Eight keys share a byte: code 74h is bit 4 of byte 0Eh.
uint16_t state_byte(uint8_t code) { return static_cast<uint16_t>(kKeyStateTable + (code >> 3)); }

}  // namespace

bool Keyboard::held(uint8_t code) const {
  if (code >= kKeyGroups * 8) return false;
  const uint8_t state = memory_.read8(kBiosDataSegment, state_byte(code));
  return (state >> (code & 7)) & 1;
}

bool Keyboard::set_key(uint8_t code, bool held) {
  if (code >= kKeyGroups * 8) return false;
  const uint16_t at = state_byte(code);
  const uint8_t state = memory_.read8(kBiosDataSegment, at);
  const auto bit = static_cast<uint8_t>(1u << (code & 7));
  const uint8_t next =
      held ? static_cast<uint8_t>(state | bit) : static_cast<uint8_t>(state & ~bit);
  // A key already down stops here, so repeated reports of one press type a single character.
  if (next == state) return false;
  memory_.write8(kBiosDataSegment, at, next);
  if (held && code < kTypingKeys) type(code);
  return true;
}

// The keyboard BIOS puts what a press types into the type-ahead buffer.
void Keyboard::type(uint8_t code) {
  // Shift picks the character before Ctrl is applied: with both held, the '@' key gives '~', which
  // Ctrl leaves alone.
  const char ch = held(kKeyShift) ? kKeyChars[code].shifted : kKeyChars[code].plain;
  if (ch == 0) return;
  auto c = static_cast<uint8_t>(ch);
  if (held(kKeyCtrl) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@' || c == '[' ||
                         c == '\\' || c == ']' || c == '^' || c == '_')) {
    // 'c' (63h) becomes 03h. '@' becomes 00h and is still queued, as the test for no character
    // came earlier.
    c &= 0x1F;
  }
  // When the buffer is full the new character is dropped and the older ones stay.
  if (type_ahead_.size() < kTypeAheadSize) type_ahead_.push_back(c);
}

bool Keyboard::release_all() {
  bool changed = false;
  for (int g = 0; g < kKeyGroups; ++g) {
    if (memory_.write8(kBiosDataSegment, static_cast<uint16_t>(kKeyStateTable + g), 0)) {
      changed = true;
    }
  }
  return changed;
}

}  // namespace pc98
