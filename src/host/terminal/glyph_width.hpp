// How many terminal columns a character takes.
//
// Terminals agree on the characters of East Asian width "wide" and
// "fullwidth" (two columns) and on ASCII (one), but draw the "ambiguous"
// ones (※ ● and most of the block elements among them) one column wide or
// two as they are set up. The renderer measures the terminal at start-up and
// keeps such characters where both widths are safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::term {

enum class GlyphWidth : uint8_t { One, Two, Ambiguous };

GlyphWidth glyph_width(char32_t cp);

// The first code point of a UTF-8 string (U+FFFD for a broken one).
char32_t first_code_point(std::string_view utf8);

// The lead byte of a multi-byte UTF-8 sequence: the sequence's length and
// the code point bits it carries. False for a byte that leads nothing (a
// continuation byte, or one no UTF-8 uses).
bool utf8_lead(unsigned char byte, size_t& length, char32_t& bits);

}  // namespace host::term
