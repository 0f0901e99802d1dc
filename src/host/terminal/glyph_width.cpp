#include "host/terminal/glyph_width.hpp"

#include <iterator>

namespace host::term {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// East Asian width W and F in the part of Unicode that code page 932 and
// our own block elements reach: the CJK blocks, kana, the fullwidth forms.
constexpr Range kTwoColumns[] = {
    {0x1100, 0x115F},  // Hangul Jamo initials
    {0x2E80, 0x303E},  // CJK radicals, ideographic description, CJK symbols
    {0x3041, 0x33FF},  // kana, CJK compatibility
    {0x3400, 0x4DBF},  // CJK extension A
    {0x4E00, 0x9FFF},  // CJK unified ideographs
    {0xA000, 0xA4CF},  // Yi
    {0xAC00, 0xD7A3},  // Hangul syllables
    {0xF900, 0xFAFF},  // CJK compatibility ideographs
    {0xFE30, 0xFE4F},  // CJK compatibility forms
    {0xFF00, 0xFF60},  // fullwidth forms
    {0xFFE0, 0xFFE6},  // fullwidth signs
};

// Characters every terminal draws one column wide: ASCII, the Latin-1
// signs of width "narrow", the halfwidth katakana, and the block elements
// of width "neutral" (the right half and the quadrants).
constexpr Range kOneColumn[] = {
    {0x0020, 0x007E}, {0x00A2, 0x00A3}, {0x00A5, 0x00A6}, {0x00AC, 0x00AC},
    {0x2590, 0x2591}, {0x2596, 0x259F}, {0xFF61, 0xFF9F},
};

bool in(const Range* begin, const Range* end, char32_t cp) {
  for (const Range* r = begin; r != end; ++r) {
    if (cp >= r->first && cp <= r->last) return true;
  }
  return false;
}

}  // namespace

GlyphWidth glyph_width(char32_t cp) {
  if (in(std::begin(kOneColumn), std::end(kOneColumn), cp)) return GlyphWidth::One;
  if (in(std::begin(kTwoColumns), std::end(kTwoColumns), cp)) return GlyphWidth::Two;
  return GlyphWidth::Ambiguous;
}

bool utf8_lead(unsigned char byte, size_t& length, char32_t& bits) {
  if ((byte & 0xE0) == 0xC0) {
    length = 2;
    bits = byte & 0x1Fu;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3;
    bits = byte & 0x0Fu;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4;
    bits = byte & 0x07u;
  } else {
    return false;
  }
  return true;
}

char32_t first_code_point(std::string_view utf8) {
  constexpr char32_t kReplacement = 0xFFFD;
  if (utf8.empty()) return kReplacement;
  const auto b = static_cast<unsigned char>(utf8[0]);
  size_t length;
  char32_t cp;
  if (b < 0x80) return b;
  if (!utf8_lead(b, length, cp)) return kReplacement;
  if (utf8.size() < length) return kReplacement;
  for (size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return cp;
}

}  // namespace host::term
