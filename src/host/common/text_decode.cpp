#include "host/common/text_decode.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "host/common/cp932_table.hpp"
#include "machine/host.hpp"

namespace host {

namespace {

constexpr uint8_t kJisFirst = 0x21;
constexpr uint8_t kJisLast = 0x7E;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr char kCodePage[] = "CP932";

// Runs iconv over `in` with a descriptor already open; false on any
// character it cannot convert.
bool convert_with(iconv_t cd, std::string_view in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start
  out.clear();
  std::string buffer(in);
  char* in_ptr = buffer.data();
  size_t in_left = buffer.size();
  char chunk[64];
  while (in_left > 0) {
    char* out_ptr = chunk;
    size_t out_left = sizeof chunk;
    size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(chunk, sizeof chunk - out_left);
    if (result == static_cast<size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

bool convert(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const bool ok = convert_with(cd, in, out);
  iconv_close(cd);
  return ok;
}

// Writes the UTF-8 of a code point of the basic plane at `out`; returns its
// end.
char* put_code_point(char* out, uint32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Writes the UTF-8 of a JIS X 0208 row/cell code (21h..7Eh each) at `out`,
// through code page 932's table: U+FFFD where it has no character there.
// Returns its end.
char* put_jis(char* out, uint8_t row, uint8_t cell) {
  uint16_t cp = cp932::kNone;
  if (row >= kJisFirst && row <= kJisLast && cell >= kJisFirst && cell <= kJisLast) {
    const uint16_t sjis = jis_to_sjis(row, cell);
    cp = cp932::double_code_point(static_cast<uint8_t>(sjis >> 8),
                                  static_cast<uint8_t>(sjis & 0xFF));
  }
  if (cp == cp932::kNone) return std::copy_n(kReplacement, sizeof kReplacement - 1, out);
  return put_code_point(out, cp);
}

// The most bytes of UTF-8 a cell comes to: a half-width katakana's 3 (a
// JIS character's at most 4 take two cells).
constexpr size_t kMaxCellBytes = 3;

// Writes the UTF-8 of a single-width code at `out`; returns its end.
char* put_single(char* out, uint8_t code) {
  if (code >= 0x20 && code <= 0x7E) {
    *out++ = static_cast<char>(code);
  } else if (code >= kHalfKatakanaFirst && code <= kHalfKatakanaLast) {
    // Code page 932 puts JIS X 0201 katakana at A1h..DFh, Unicode at FF61h.
    out = put_code_point(out, 0xFF61u + (code - kHalfKatakanaFirst));
  } else {
    *out++ = ' ';
  }
  return out;
}

}  // namespace

uint16_t jis_to_sjis(uint8_t row, uint8_t cell) {
  int j1 = row;
  int j2 = cell;
  int s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
  int s2;
  if (j1 % 2 == 1) {
    s2 = j2 + (j2 <= 0x5F ? 0x1F : 0x20);
  } else {
    s2 = j2 + 0x7E;
  }
  return static_cast<uint16_t>(((s1 & 0xFF) << 8) | (s2 & 0xFF));
}

std::string decode_single(uint8_t code) {
  char utf8[kMaxCellBytes];
  return std::string(utf8, put_single(utf8, code));
}

std::string decode_jis(uint8_t row, uint8_t cell) {
  char utf8[kMaxCellBytes + 1];
  return std::string(utf8, put_jis(utf8, row, cell));
}

std::string decode_row(const uint8_t* cells, int columns) {
  // Written in place into room for the longest row, then cut to size.
  std::string out(static_cast<size_t>(std::max(columns, 0)) * kMaxCellBytes + 1, ' ');
  char* at = out.data();
  for (int column = 0; column < columns; ++column) {
    uint8_t b0 = cells[2 * column];
    uint8_t b1 = cells[2 * column + 1];
    if (b1 == 0) {
      at = put_single(at, b0);
      continue;
    }
    bool right = (b1 & pc98::kRightHalfBit) != 0;
    bool paired = !right && column + 1 < columns && cells[2 * column + 2] == b0 &&
                  cells[2 * column + 3] == (b1 | pc98::kRightHalfBit);
    if (!paired) {
      *at++ = ' ';
      continue;
    }
    at = put_jis(at, static_cast<uint8_t>(b0 + pc98::kJisRowOffset), b1);
    ++column;
  }
  out.resize(static_cast<size_t>(at - out.data()));
  size_t end = out.find_last_not_of(' ');
  out.erase(end == std::string::npos ? 0 : end + 1);
  return out;
}

std::vector<std::string> decode_screen(const uint8_t* chars) {
  std::vector<std::string> rows;
  rows.reserve(pc98::kTextRows);
  for (int row = 0; row < pc98::kTextRows; ++row) {
    rows.push_back(decode_row(chars + 2 * pc98::kTextColumns * row, pc98::kTextColumns));
  }
  return rows;
}

std::string screen_rows_text(const uint8_t* chars) {
  std::string out;
  for (const std::string& row : decode_screen(chars)) {
    if (row.empty()) continue;
    out += row;
    out += '\n';
  }
  return out;
}

bool utf8_to_cp932(std::string_view utf8, std::string& out) {
  // ASCII is the same bytes in both, and opening a descriptor loads the
  // code page's module: a plain command line never needs it.
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    out.assign(utf8);
    return true;
  }
  return convert(kCodePage, "UTF-8", utf8, out);
}

}  // namespace host
