/*
 * Checks that key names and key codes turn into each other. A list of fixed cases pins what
 * parse_key() takes and refuses, and a walk over key_names() then proves that each name in the
 * table leads to its code and back.
 */
#include "host/common/keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace host {
namespace {

// An empty code means that parse_key() must refuse the name. For the others, RETURN at 0x1C is
// group 3, bit 4: 8 x 3 + 4 = 28.
struct KeyCase {
  const char* name;
  std::optional<uint8_t> code;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, ParseNamesAndCodes) { EXPECT_EQ(parse_key(GetParam().name), GetParam().code); }

// The codes follow the keyboard's groups: 8 x group + bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Keys,
    ::testing::Values(
        KeyCase{"ESC", 0x00}, KeyCase{"1", 0x01}, KeyCase{"9", 0x09}, KeyCase{"0", 0x0A},
        KeyCase{"Q", 0x10}, KeyCase{"RETURN", 0x1C}, KeyCase{"A", 0x1D}, KeyCase{"L", 0x25},
        KeyCase{"Z", 0x29}, KeyCase{"M", 0x2F}, KeyCase{"SPACE", 0x34}, KeyCase{"XFER", 0x35},
        KeyCase{"ROLLUP", 0x36}, KeyCase{"ROLLDOWN", 0x37}, KeyCase{"INS", 0x38},
        KeyCase{"DEL", 0x39}, KeyCase{"UP", 0x3A}, KeyCase{"LEFT", 0x3B}, KeyCase{"RIGHT", 0x3C},
        KeyCase{"DOWN", 0x3D}, KeyCase{"HOMECLR", 0x3E}, KeyCase{"HELP", 0x3F},
        KeyCase{"NFER", 0x51}, KeyCase{"STOP", 0x60}, KeyCase{"F1", 0x62}, KeyCase{"F10", 0x6B},
        KeyCase{"SHIFT", 0x70}, KeyCase{"GRPH", 0x73}, KeyCase{"CTRL", 0x74},
        KeyCase{"space", 0x34}, KeyCase{"Return", 0x1C}, KeyCase{"0x34", 0x34},
        KeyCase{"0X7F", 0x7F}, KeyCase{"0x0", 0x00}, KeyCase{"0x80", std::nullopt},
        KeyCase{"0x", std::nullopt}, KeyCase{"0x1G", std::nullopt}, KeyCase{"0x034", std::nullopt},
        KeyCase{"ENTER", std::nullopt}, KeyCase{"", std::nullopt}, KeyCase{"F11", std::nullopt}));

TEST(Keys, TableIsInCodeOrderWithUniqueNamesThatRoundTrip) {
  std::set<std::string> names;
  // Starting at -1 lets code 0x00 come first.
  int previous = -1;
  for (const KeyName& key : key_names()) {
    // Strictly greater, so no code appears twice.
    EXPECT_GT(key.code, previous);
    EXPECT_LT(key.code, kKeyCodeLimit);
    previous = key.code;
    EXPECT_TRUE(names.insert(key.name).second) << key.name;
    EXPECT_EQ(parse_key(key.name), key.code) << key.name;
    EXPECT_EQ(key_name(key.code), key.name);
  }
  // No key is named for 0x57, so it is shown as hex, and that text must parse back to the same
  // code.
  EXPECT_EQ(key_name(0x57), "0x57");
  EXPECT_EQ(parse_key(key_name(0x57)), 0x57);
}

}  // namespace
}  // namespace host
