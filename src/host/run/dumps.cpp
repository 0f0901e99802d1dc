/*
 * Turns the machine's screen into a text or PNG file. write_dump() picks the form from the
 * command's op, has the matching function build the whole content in memory and then hands it on
 * to be written, so building a dump touches no file. text_dump() and cells_dump() keep a static
 * copy of each row's source bytes beside its finished text. These copies are shared by every call,
 * whichever screen it gets, and a row is reused only when its bytes compare equal.
 */
#include "host/run/dumps.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/common/atomic_file.hpp"
#include "host/common/quote.hpp"
#include "host/common/text_decode.hpp"
#include "host/render/png.hpp"
#include "host/render/render.hpp"

namespace host {

namespace {

constexpr int kCellWidthBytes = 1;  // 8 dots of a plane line
constexpr int kCellLines = 16;
constexpr int kPlaneLineBytes = pc98::kGraphicsWidth / 8;
constexpr int kPlanes = 4;
// Both the start value of the AND over a cell's lines and the value it must still have for '#'.
constexpr uint8_t kAllDots = 0xFF;

}  // namespace

std::string text_dump(const pc98::Screen& screen) {
  // The rows as the last dump decoded them: a row whose cells are the same
  // is not decoded again.
  constexpr size_t kRowBytes = 2 * pc98::kTextColumns;
  struct Row {
    std::array<uint8_t, kRowBytes> cells{};
    std::string text;
    bool decoded = false;
  };
  static std::array<Row, pc98::kTextRows> last;
  const uint8_t* chars = screen.chars;
  std::string out;
  for (int r = 0; r < pc98::kTextRows; ++r) {
    Row& row = last[static_cast<size_t>(r)];
    const uint8_t* cells = chars + static_cast<size_t>(r) * kRowBytes;
    // The flag is needed besides the comparison: a fresh entry is all zero bytes, so a row of zero
    // cells would match it and come out as the empty text.
    if (!row.decoded || std::memcmp(row.cells.data(), cells, kRowBytes) != 0) {
      std::memcpy(row.cells.data(), cells, kRowBytes);
      row.text = decode_row(cells, pc98::kTextColumns);
      row.decoded = true;
    }
    out += row.text;
    out += '\n';
  }
  return out;
}

std::string attrs_dump(const pc98::Screen& screen) {
  const uint8_t* attrs = screen.attrs;
  std::string out;
  // Exact size: a row has 80 pairs of digits, 79 spaces and a newline, 240 bytes or 3 a cell.
  out.reserve(pc98::kTextRows * pc98::kTextColumns * 3);
  char hex[4];
  for (int row = 0; row < pc98::kTextRows; ++row) {
    for (int column = 0; column < pc98::kTextColumns; ++column) {
      // Only the even byte of a cell's word holds the attribute.
      std::snprintf(hex, sizeof hex, "%02x",
                    static_cast<unsigned>(attrs[2 * (row * pc98::kTextColumns + column)]));
      if (column > 0) out += ' ';
      out += hex;
    }
    out += '\n';
  }
  return out;
}

std::string cells_dump(const pc98::Screen& screen) {
  // Each row as the last dump found it, with the plane bytes under it: a
  // row over the same bytes is not looked at again.
  constexpr size_t kBand = static_cast<size_t>(kCellLines) * kPlaneLineBytes;
  struct Row {
    std::array<uint8_t, kPlanes * kBand> bytes{};
    std::string text;
    bool made = false;
  };
  static std::array<Row, pc98::kTextRows> last;
  const uint8_t* planes[kPlanes];
  for (int p = 0; p < kPlanes; ++p) planes[p] = screen.plane(p);
  std::string out;
  out.reserve(static_cast<size_t>((pc98::kTextColumns + 1) * pc98::kTextRows));
  for (int r = 0; r < pc98::kTextRows; ++r) {
    Row& row = last[static_cast<size_t>(r)];
    const size_t band = static_cast<size_t>(r) * kBand;
    // Starts false for a row never made, which skips the comparison; otherwise the loop ends at
    // the first plane that differs.
    bool same = row.made;
    for (int p = 0; p < kPlanes && same; ++p) {
      same = std::memcmp(&row.bytes[static_cast<size_t>(p) * kBand], planes[p] + band, kBand) == 0;
    }
    if (!same) {
      // All four planes are copied even when one differs, so that the kept bytes always belong to
      // the text made below.
      for (int p = 0; p < kPlanes; ++p) {
        std::memcpy(&row.bytes[static_cast<size_t>(p) * kBand], planes[p] + band, kBand);
      }
      // The four planes together, then each cell's 16 bytes of them.
      std::array<uint8_t, kBand> set{};
      // A dot's colour has one bit in each plane, so a bit of the OR is 0 only where the colour is
      // 0.
      for (int p = 0; p < kPlanes; ++p) {
        for (size_t i = 0; i < kBand; ++i)
          set[i] = static_cast<uint8_t>(set[i] | planes[p][band + i]);
      }
      row.text.assign(pc98::kTextColumns, '.');
      for (int column = 0; column < pc98::kTextColumns; ++column) {
        uint8_t all = kAllDots, any = 0;
        for (int line = 0; line < kCellLines; ++line) {
          const uint8_t dots =
              set[static_cast<size_t>(line * kPlaneLineBytes + column * kCellWidthBytes)];
          all = static_cast<uint8_t>(all & dots);
          any = static_cast<uint8_t>(any | dots);
        }
        // Sixteen bytes of 0xFF leave `all` at 0xFF: '#'. A single 0x10 among zeros gives `all` 0
        // and `any` 0x10: '+'.
        row.text[static_cast<size_t>(column)] = all == kAllDots ? '#' : any != 0 ? '+' : '.';
      }
      row.made = true;
    }
    out += row.text;
    out += '\n';
  }
  return out;
}

bool png_available() { return png_supported(); }

Result<> write_screenshot(const pc98::Screen& screen, const std::string& file) {
  // Asked before rendering, so a build without PNG support fails here and leaves `file` untouched.
  if (!png_available()) return Error{"png: screenshots are not available in this build"};
  std::vector<uint8_t> rgba(static_cast<size_t>(kFrameBytes));
  render_frame(screen, rgba.data());
  return write_png(file, rgba.data(), kFrameWidth, kFrameHeight);
}

Result<> write_dump(const pc98::Screen& screen, ScenarioCommand::Op op, const std::string& file) {
  using Op = ScenarioCommand::Op;
  switch (op) {
    case Op::Text:
      return write_file_atomic(file, text_dump(screen));
    case Op::Attrs:
      return write_file_atomic(file, attrs_dump(screen));
    case Op::Cells:
      return write_file_atomic(file, cells_dump(screen));
    case Op::Png:
      return write_screenshot(screen, file);
    default:
      return Error{"not a dump"};
  }
}

}  // namespace host
