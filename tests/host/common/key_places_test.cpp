// The hosts' one key table: every row a real PC-9801 key, every host key
// pressing one PC-9801 key only, and the keys the game plays with reachable
// from every host.
#include "host/common/key_places.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "host/common/keys.hpp"
#include "host/common/terminal_keys.hpp"

namespace host {
namespace {

TEST(KeyPlaces, EveryRowIsANamedKeyInCodeOrder) {
  int previous = -1;
  for (const KeyPlace& place : key_places()) {
    SCOPED_TRACE(key_name(place.code));
    EXPECT_EQ(parse_key(key_name(place.code)), place.code);
    // A code without a name is given as hex text, which parses back as well, so the round trip
    // above would not notice it. With position 0, rfind() looks at the start of the name only.
    EXPECT_NE(key_name(place.code).rfind("0x", 0), 0u) << "a code no key has";
    // Equal codes are allowed, as one key may take several rows.
    EXPECT_GE(place.code, previous);
    previous = place.code;
    EXPECT_TRUE(place.usb != 0 || place.web != nullptr || place.terminal != 0)
        << "a row for no host";
  }
}

TEST(KeyPlaces, EachHostKeyPressesOneKeyOnly) {
  // One set for each host, since the same number may mean different keys on two hosts.
  // insert().second is false for a value already there.
  std::set<uint16_t> usb;
  std::set<std::string> web;
  std::set<uint32_t> terminal;
  for (const KeyPlace& place : key_places()) {
    SCOPED_TRACE(key_name(place.code));
    if (place.usb != 0) {
      EXPECT_TRUE(usb.insert(place.usb).second) << "usage " << place.usb;
    }
    if (place.web != nullptr) {
      EXPECT_TRUE(web.insert(place.web).second) << place.web;
    }
    // Both terminal columns share one set, so a key sent with Num Lock off must not repeat any
    // other terminal key, in its own row or another; 0 means none.
    for (const uint32_t key : {place.terminal, place.terminal_num_lock_off}) {
      if (key != 0) {
        EXPECT_TRUE(terminal.insert(key).second) << "terminal key " << key;
      }
    }
  }
}

TEST(KeyPlaces, TheGamesKeysAreOnEveryHost) {
  struct Case {
    uint8_t code;
    uint16_t usb;
    const char* web;
    uint32_t terminal;
  };
  const Case cases[] = {
      {kKeyEsc, 41, "Escape", term::key::kEscape},
      {kKeyReturn, 40, "Enter", term::key::kEnter},
      {kKeySpace, 44, "Space", term::key::kSpace},
      {kKeyXfer, 230, "AltRight", term::key::kRightAlt},
      {kKeyRight, 79, "ArrowRight", term::key::kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(key_name(c.code));
    // The three places may come from different rows with the same code, so they are gathered over
    // the whole table before being checked.
    bool by_usb = false, by_web = false, by_terminal = false;
    for (const KeyPlace& place : key_places()) {
      if (place.code != c.code) continue;
      by_usb = by_usb || place.usb == c.usb;
      // The null check comes first, because building a std::string from a null pointer is
      // undefined.
      by_web = by_web || (place.web != nullptr && std::string(place.web) == c.web);
      by_terminal = by_terminal || place.terminal == c.terminal;
    }
    EXPECT_TRUE(by_usb);
    EXPECT_TRUE(by_web);
    EXPECT_TRUE(by_terminal);
  }
}

}  // namespace
}  // namespace host
