/*
 * Turns a terminal key event into PC-9801 matrix codes through one of two lookup tables. chord_of
 * first drops the host's own keys, then looks up a character by what it types and any other key by
 * its place on the keyboard, and puts SHIFT and CTRL in front where they are wanted. Both tables
 * are built together at the first lookup and only read afterwards, so no set-up call is needed.
 */
#include "host/terminal/keymap.hpp"

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "host/common/key_places.hpp"
#include "host/common/keys.hpp"

namespace host::term {

namespace {

struct ByCharacter {
  uint32_t character;
  const char* name;
  bool shift;
};

// Characters by the PC-9801 key that types them, as on its key tops.
// Letters and digits are added in code.
constexpr ByCharacter kByCharacter[] = {
    {'!', "1", true},
    {'"', "2", true},
    {'#', "3", true},
    {'$', "4", true},
    {'%', "5", true},
    {'&', "6", true},
    {'\'', "7", true},
    {'(', "8", true},
    {')', "9", true},
    {'-', "MINUS", false},
    {'=', "MINUS", true},
    {'^', "CARET", false},
    {'`', "CARET", true},
    {'\\', "YEN", false},
    {'|', "YEN", true},
    {'@', "AT", false},
    {'~', "AT", true},
    {'[', "LBRACKET", false},
    {'{', "LBRACKET", true},
    {';', "SEMICOLON", false},
    {'+', "SEMICOLON", true},
    {':', "COLON", false},
    {'*', "COLON", true},
    {']', "RBRACKET", false},
    {'}', "RBRACKET", true},
    {',', "COMMA", false},
    {'<', "COMMA", true},
    {'.', "PERIOD", false},
    {'>', "PERIOD", true},
    {'/', "SLASH", false},
    {'?', "SLASH", true},
    {'_', "UNDERSCORE", true},
    {' ', "SPACE", false},
    {key::kEnter, "RETURN", false},
    {key::kEscape, "ESC", false},
    {key::kTab, "TAB", false},
    {key::kBackspace, "BS", false},
};

// Throws on a name parse_key does not know, so a misspelt entry in the table above stops the first
// lookup instead of leaving one key dead.
uint8_t code_of(const char* name) {
  auto code = parse_key(name);
  if (!code) throw std::logic_error(std::string("no PC-9801 key named ") + name);
  return *code;
}

struct Typed {
  uint8_t code;
  bool shift;
};

struct Tables {
  std::unordered_map<uint32_t, uint8_t> by_place;
  std::unordered_map<uint32_t, Typed> by_character;

  Tables() {
    // By place: as the window and the page map their keys.
    for (const KeyPlace& place : key_places()) {
      // Zero means the place has no such number. emplace keeps the first entry, so where two
      // places give the same number, the one earlier in key_places() wins.
      if (place.terminal != 0) by_place.emplace(place.terminal, place.code);
      if (place.terminal_num_lock_off != 0)
        by_place.emplace(place.terminal_num_lock_off, place.code);
    }
    for (const ByCharacter& k : kByCharacter) {
      by_character.emplace(k.character, Typed{code_of(k.name), k.shift});
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      // For 'a' the name is "A": 'a' is entered without SHIFT and 'A' with it, both on the same
      // matrix key.
      const char name[2] = {static_cast<char>(c - 'a' + 'A'), 0};
      uint8_t code = code_of(name);
      by_character.emplace(static_cast<uint32_t>(c), Typed{code, false});
      by_character.emplace(static_cast<uint32_t>(name[0]), Typed{code, true});
    }
    for (char c = '0'; c <= '9'; ++c) {
      const char name[2] = {c, 0};
      by_character.emplace(static_cast<uint32_t>(c), Typed{code_of(name), false});
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

bool is_power_off(const InputEvent& event) {
  return event.type == InputEvent::Type::Key && (event.key == '\\' || event.key == 'c') &&
         (event.mods & kModCtrl) != 0;
}

// A '*' that came as a key, not as a character, does not mute: there only the keypad's own number
// counts.
bool is_mute(const InputEvent& event) {
  if (event.type != InputEvent::Type::Key) return false;
  return event.character ? event.key == '*' : event.key == key::kKpMultiply;
}

// On false `code` is left as it was.
bool key_code(uint32_t key, uint8_t& code) {
  const auto& map = tables().by_place;
  auto it = map.find(key);
  if (it == map.end()) return false;
  code = it->second;
  return true;
}

KeyChord chord_of(const InputEvent& event, bool with_modifiers) {
  KeyChord chord;
  if (event.type != InputEvent::Type::Key || is_host_key(event)) return chord;
  uint8_t code = 0;
  bool shift = false;
  if (event.character) {
    const auto& map = tables().by_character;
    auto it = map.find(event.key);
    if (it == map.end()) return chord;
    code = it->second.code;
    shift = it->second.shift;
    with_modifiers = true;  // a character is all the terminal says of the keys it took
  } else if (!key_code(event.key, code)) {
    return chord;
  }
  // The character '"' gives SHIFT, then 2, whatever the caller passed; a key pressed with Shift
  // held gives its own code alone unless the caller asked for modifiers.
  if (with_modifiers) {
    if (shift || (event.mods & kModShift) != 0) chord.add(kKeyShift);
    if ((event.mods & kModCtrl) != 0) chord.add(kKeyCtrl);
  }
  // The modifiers go first, so that the key types what SHIFT or CTRL make of it.
  chord.add(code);
  return chord;
}

}  // namespace host::term
