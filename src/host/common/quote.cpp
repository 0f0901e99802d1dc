#include "host/common/quote.hpp"

#include <cstddef>
#include <cstdint>

namespace host {

namespace {

// The length of the valid UTF-8 sequence at the start of TEXT and the code
// point it holds; length 0 when the first byte does not begin one (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate, a
// code point past U+10FFFF).
struct Utf8 {
  size_t length = 0;
  uint32_t code = 0;
};

Utf8 decode_one(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t first = byte(0);
  if (first < 0x80) return {1, first};
  size_t length = 0;
  uint32_t code = 0;
  uint32_t least = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2, code = first & 0x1Fu, least = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3, code = first & 0x0Fu, least = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4, code = first & 0x07u, least = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {length, code};
}

// Valid characters that still act on a terminal's line: C1 controls (CSI
// among them), the bidi embeddings, overrides and isolates, which reorder
// what follows, and the line and paragraph separators.
bool acts(uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

void hex(std::string& out, const char* prefix, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out += kDigits[(value >> shift) & 0xFu];
}

// TEXT escaped onto OUT; in quotes, the quote and the backslash too.
// Returns whether anything was escaped.
bool escape(std::string& out, std::string_view text, bool in_quotes) {
  bool changed = false;
  size_t at = 0;
  while (at < text.size()) {
    const Utf8 one = decode_one(text.substr(at));
    if (one.length == 0) {
      hex(out, "\\x", static_cast<uint8_t>(text[at]), 2);
      changed = true;
      ++at;
      continue;
    }
    const uint32_t code = one.code;
    if (code < 0x20 || code == 0x7F) {
      changed = true;
      if (code == '\t') {
        out += "\\t";
      } else if (code == '\n') {
        out += "\\n";
      } else if (code == '\r') {
        out += "\\r";
      } else {
        hex(out, "\\x", code, 2);
      }
    } else if (acts(code)) {
      hex(out, "\\u", code, 4);
      changed = true;
    } else if (in_quotes && (code == '\'' || code == '\\')) {
      out += '\\';
      out += static_cast<char>(code);
      changed = true;
    } else {
      out.append(text.substr(at, one.length));
    }
    at += one.length;
  }
  return changed;
}

}  // namespace

std::string quote(std::string_view input) {
  std::string out = "'";
  escape(out, input, true);
  out += '\'';
  return out;
}

std::string quote_name(std::string_view input) {
  std::string inside;
  const bool changed = escape(inside, input, true);
  if (!changed && !input.empty() && input.front() != ' ' && input.back() != ' ') {
    return std::string(input);
  }
  return "'" + inside + "'";
}

std::string visible(std::string_view text) {
  std::string out;
  escape(out, text, false);
  return out;
}

}  // namespace host
