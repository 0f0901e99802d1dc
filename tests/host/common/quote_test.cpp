#include "host/common/quote.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace host {
namespace {

using namespace std::string_literals;

struct Case {
  std::string input;
  std::string quoted;  // what quote() shows
  std::string named;   // what quote_name() shows
};

TEST(Quote, EscapesWhatWouldActAndKeepsWhatReads) {
  const Case cases[] = {
      {"s.scn", "'s.scn'", "s.scn"},
      {"", "''", "''"},
      {"my game.scn", "'my game.scn'", "my game.scn"},
      {" lead", "' lead'", "' lead'"},
      {"trail ", "'trail '", "'trail '"},
      {"ポルタンガ！.scn", "'ポルタンガ！.scn'", "ポルタンガ！.scn"},
      // The title-setting sequence of issue's kind: ESC ] 2 ; X BEL.
      {"\x1b]2;X\x07", "'\\x1b]2;X\\x07'", "'\\x1b]2;X\\x07'"},
      // A NUL does not end what is shown.
      {"t.txt\0.scn"s, "'t.txt\\x00.scn'", "'t.txt\\x00.scn'"},
      {"a\tb\nc\rd", "'a\\tb\\nc\\rd'", "'a\\tb\\nc\\rd'"},
      {"del\x7f", "'del\\x7f'", "'del\\x7f'"},
      {"it's", "'it\\'s'", "'it\\'s'"},
      {"back\\slash", "'back\\\\slash'", "'back\\\\slash'"},
      // Bytes that are not UTF-8: a lone continuation byte, a cut-off
      // sequence, an overlong slash, a surrogate, past U+10FFFF.
      {"\x80", "'\\x80'", "'\\x80'"},
      {"\xe3\x81", "'\\xe3\\x81'", "'\\xe3\\x81'"},
      {"\xc0\xaf", "'\\xc0\\xaf'", "'\\xc0\\xaf'"},
      {"\xed\xa0\x80", "'\\xed\\xa0\\x80'", "'\\xed\\xa0\\x80'"},
      {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'", "'\\xf4\\x90\\x80\\x80'"},
      // Valid, but acting on the line: CSI as a C1 control, a bidi
      // override, the line separator.
      {"\xc2\x9b"
       "31m",
       "'\\u009b31m'", "'\\u009b31m'"},
      {"a\xe2\x80\xae"
       "b",
       "'a\\u202eb'", "'a\\u202eb'"},
      {"\xe2\x80\xa8", "'\\u2028'", "'\\u2028'"},
      // The highest code point and a four-byte character stay as they are.
      {"\xf0\x9f\x9a\x80", "'\xf0\x9f\x9a\x80'", "\xf0\x9f\x9a\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote(c.input), c.quoted);
    EXPECT_EQ(quote_name(c.input), c.named);
  }
}

TEST(Quote, VisibleEscapesOnlyWhatActs) {
  EXPECT_EQ(visible("cannot load /a b/c's\\lib.so"), "cannot load /a b/c's\\lib.so");
  EXPECT_EQ(visible("x\x1b[2Jy\0z"s), "x\\x1b[2Jy\\x00z");
  EXPECT_EQ(visible("\xff ok"), "\\xff ok");
  // Already quoted text passes through unchanged.
  const std::string once = quote("\x1b\x80'\\");
  EXPECT_EQ(visible(once), once);
}

// Reads back what quote() wrote; false if it is not something quote()
// could have written.
bool unquote(const std::string& shown, std::string& out) {
  if (shown.size() < 2 || shown.front() != '\'' || shown.back() != '\'') return false;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  for (size_t i = 1; i + 1 < shown.size(); ++i) {
    const char c = shown[i];
    if (c == '\'') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i + 1 >= shown.size()) return false;
    const char e = shown[i];
    if (e == '\\' || e == '\'') {
      out += e;
    } else if (e == 't' || e == 'n' || e == 'r') {
      out += e == 't' ? '\t' : e == 'n' ? '\n' : '\r';
    } else if (e == 'x' || e == 'u') {
      const size_t digits = e == 'x' ? 2 : 4;
      uint32_t value = 0;
      for (size_t k = 0; k < digits; ++k) {
        if (++i + 1 >= shown.size() || digit(shown[i]) < 0) return false;
        value = value << 4 | static_cast<uint32_t>(digit(shown[i]));
      }
      if (e == 'x') {
        out += static_cast<char>(value);
      } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | value >> 6);
        out += static_cast<char>(0x80 | (value & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | value >> 12);
        out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
      }
    } else {
      return false;
    }
  }
  return true;
}

TEST(Quote, AnyBytesAreShownWholeWithNothingThatActs) {
  std::mt19937 random(29);
  // Bytes drawn mostly from where the trouble is: controls, the UTF-8 lead
  // and continuation ranges, the quote and the backslash.
  const std::string pool =
      "\x00\x07\x09\x0a\x1b\x7f\x80\x9b\xbf\xc2\xe2\x80\xae\xed\xf0\xf4\xff'\\ aZ"s;
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1), length(0, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    for (size_t n = length(random); n > 0; --n) input += pool[pick(random)];
    const std::string shown = quote(input);
    SCOPED_TRACE(shown);
    std::string back;
    ASSERT_TRUE(unquote(shown, back));
    ASSERT_EQ(back, input);
    // Nothing in what is shown acts, and it is valid UTF-8 throughout.
    ASSERT_EQ(visible(shown), shown);
    const std::string bare = quote_name(input);
    if (bare != shown) {
      ASSERT_EQ(bare, input);
    }
  }
}

}  // namespace
}  // namespace host
