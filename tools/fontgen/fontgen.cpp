// Turns the two Shinonome 16-dot BDF fonts into C++ tables, so that the
// program carries its text screen's font and needs no font file at run time.
//
//   fontgen NARROW.bdf WIDE.bdf OUT.cpp
//
// NARROW is the JIS X 0201 font (8 x 16, indexed by the single-width code),
// WIDE the JIS X 0208 font (16 x 16, indexed by the row/cell code). Glyphs
// are placed in a 16-line cell by the font's ascent, so every glyph sits on
// the same baseline whatever its bounding box.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCellLines = 16;
constexpr int kNarrowWidth = 8;
constexpr int kWideWidth = 16;
constexpr int kNarrowCodes = 256;
constexpr int kJisFirst = 0x21;
constexpr int kJisLast = 0x7E;
constexpr int kJisSpan = kJisLast - kJisFirst + 1;
constexpr int kBytesPerLine = 16;  // of the generated source

struct Glyph {
  long encoding = -1;
  int width = 0, height = 0, x = 0, y = 0;
  std::vector<uint32_t> rows;  // left-aligned: bit 31 is the leftmost dot
};

struct Font {
  int ascent = -1;
  std::vector<Glyph> glyphs;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  std::cerr << "fontgen: " << where << ": " << what << "\n";
  std::exit(1);
}

Font read_bdf(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail(path, "cannot be read");
  Font font;
  std::string line;
  int number = 0;
  Glyph glyph;
  bool in_char = false;
  int bitmap_left = -1;  // rows still to read, -1 outside BITMAP
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key;
    words >> key;
    const std::string where = path + ":" + std::to_string(number);
    if (bitmap_left > 0) {
      // A row holds the glyph's dots left-aligned in whole bytes.
      if (key.empty() || key.size() > 8) fail(where, "bad bitmap row");
      uint32_t bits = static_cast<uint32_t>(std::stoul(key, nullptr, 16));
      bits <<= 32 - 4 * key.size();
      glyph.rows.push_back(bits);
      --bitmap_left;
      continue;
    }
    if (key == "FONT_ASCENT") {
      words >> font.ascent;
    } else if (key == "STARTCHAR") {
      glyph = Glyph{};
      in_char = true;
    } else if (in_char && key == "ENCODING") {
      words >> glyph.encoding;
    } else if (in_char && key == "BBX") {
      words >> glyph.width >> glyph.height >> glyph.x >> glyph.y;
      if (!words || glyph.width < 0 || glyph.height < 0) fail(where, "bad BBX");
    } else if (in_char && key == "BITMAP") {
      bitmap_left = glyph.height;
    } else if (in_char && key == "ENDCHAR") {
      if (bitmap_left > 0) fail(where, "bitmap shorter than its BBX");
      bitmap_left = -1;
      in_char = false;
      font.glyphs.push_back(glyph);
    }
  }
  if (font.ascent < 0) fail(path, "no FONT_ASCENT");
  if (font.glyphs.empty()) fail(path, "no glyphs");
  return font;
}

// The glyph's 16 lines in a cell `width` dots wide, bit 31 leftmost.
std::vector<uint32_t> place(const Font& font, const Glyph& glyph, int width,
                            const std::string& path) {
  std::vector<uint32_t> lines(kCellLines, 0);
  int top = font.ascent - (glyph.y + glyph.height);
  for (int i = 0; i < glyph.height; ++i) {
    int line = top + i;
    uint32_t bits = glyph.rows[static_cast<size_t>(i)];
    if (bits == 0) continue;
    if (line < 0 || line >= kCellLines || glyph.x < 0 || glyph.x + glyph.width > width) {
      fail(path, "glyph " + std::to_string(glyph.encoding) + " does not fit its " +
                     std::to_string(width) + " x 16 cell");
    }
    lines[static_cast<size_t>(line)] = bits >> glyph.x;
  }
  return lines;
}

void write_table(std::ostream& out, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % kBytesPerLine == 0) out << "    ";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
    out << hex;
    out << ((i % kBytesPerLine == kBytesPerLine - 1) ? "\n" : " ");
  }
  if (bytes.size() % kBytesPerLine != 0) out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: fontgen NARROW.bdf WIDE.bdf OUT.cpp\n";
    return 2;
  }
  const std::string narrow_path = argv[1];
  const std::string wide_path = argv[2];
  const std::string out_path = argv[3];

  Font narrow = read_bdf(narrow_path);
  Font wide = read_bdf(wide_path);

  std::vector<uint8_t> narrow_bytes(kNarrowCodes * kCellLines, 0);
  int narrow_count = 0;
  for (const Glyph& glyph : narrow.glyphs) {
    if (glyph.encoding < 0 || glyph.encoding >= kNarrowCodes) continue;
    std::vector<uint32_t> lines = place(narrow, glyph, kNarrowWidth, narrow_path);
    for (int line = 0; line < kCellLines; ++line) {
      narrow_bytes[static_cast<size_t>(glyph.encoding * kCellLines + line)] =
          static_cast<uint8_t>(lines[static_cast<size_t>(line)] >> 24);
    }
    ++narrow_count;
  }

  // Two bytes a line: the left half of the glyph, then the right half.
  std::vector<uint8_t> wide_bytes(kJisSpan * kJisSpan * kCellLines * 2, 0);
  int wide_count = 0;
  for (const Glyph& glyph : wide.glyphs) {
    int row = static_cast<int>(glyph.encoding >> 8);
    int cell = static_cast<int>(glyph.encoding & 0xFF);
    if (row < kJisFirst || row > kJisLast || cell < kJisFirst || cell > kJisLast) continue;
    std::vector<uint32_t> lines = place(wide, glyph, kWideWidth, wide_path);
    size_t base =
        static_cast<size_t>(((row - kJisFirst) * kJisSpan + (cell - kJisFirst)) * kCellLines * 2);
    for (int line = 0; line < kCellLines; ++line) {
      uint32_t bits = lines[static_cast<size_t>(line)];
      wide_bytes[base + static_cast<size_t>(2 * line)] = static_cast<uint8_t>(bits >> 24);
      wide_bytes[base + static_cast<size_t>(2 * line + 1)] = static_cast<uint8_t>(bits >> 16);
    }
    ++wide_count;
  }
  if (narrow_count == 0) fail(narrow_path, "no glyph with a single-width code");
  if (wide_count == 0) fail(wide_path, "no glyph with a JIS X 0208 code");

  std::ofstream out(out_path);
  if (!out) fail(out_path, "cannot be written");
  out << "// Generated by tools/fontgen from the Shinonome fonts (public domain):\n"
      << "// " << narrow_count << " glyphs of 8 x 16, " << wide_count
      << " of 16 x 16. Do not edit.\n"
      << "#include \"host/render/font_tables.hpp\"\n\n"
      << "namespace host::font_tables {\n\n"
      << "const uint8_t kNarrow[kNarrowCodes * kCellLines] = {\n";
  write_table(out, narrow_bytes);
  out << "};\n\nconst uint8_t kWide[kJisSpan * kJisSpan * kCellLines * 2] = {\n";
  write_table(out, wide_bytes);
  out << "};\n\n}  // namespace host::font_tables\n";
  out.close();
  if (!out) fail(out_path, "could not be written completely");
  return 0;
}
