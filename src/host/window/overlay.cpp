#include "host/window/overlay.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/common/text_decode.hpp"

namespace host {

namespace {

constexpr int kCellBytes = 2;
constexpr int kRowOffset = Overlay::kRow * pc98::kTextColumns * kCellBytes;
constexpr uint8_t kAttr = pc98::kAttrShown | pc98::kAttrReverse | pc98::kAttrRed | pc98::kAttrGreen;

// One cell of text VRAM: a single-width code, or half of a double-width one.
struct Cell {
  uint8_t byte0, byte1;
};

bool sjis_lead(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The cells of `utf8`, a space either side; double-width characters from
// their Shift-JIS bytes, as the DOS console lays them out.
std::vector<Cell> cells_of(std::string_view utf8) {
  std::string sjis;
  if (!utf8_to_cp932(utf8, sjis)) sjis.assign(utf8.size(), '?');
  std::vector<Cell> cells{{' ', 0}};
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto first = static_cast<uint8_t>(sjis[i]);
    if (!sjis_lead(first) || i + 1 == sjis.size()) {
      cells.push_back(Cell{first < 0x80 ? first : static_cast<uint8_t>('?'), 0});
      continue;
    }
    const auto second = static_cast<uint8_t>(sjis[++i]);
    int row = (first <= 0x9F ? first - 0x70 : first - 0xB0) * 2;
    int cell = 0;
    if (second >= 0x9F) {
      cell = second - 0x7E;
    } else {
      --row;
      cell = second - (second >= 0x80 ? 0x20 : 0x1F);
    }
    const auto byte0 = static_cast<uint8_t>(row - pc98::kJisRowOffset);
    const auto byte1 = static_cast<uint8_t>(cell);
    cells.push_back(Cell{byte0, byte1});
    cells.push_back(Cell{byte0, static_cast<uint8_t>(byte1 | pc98::kRightHalfBit)});
  }
  cells.push_back(Cell{' ', 0});
  return cells;
}

}  // namespace

void Overlay::set(std::string_view middle, std::string_view right) {
  if (middle == middle_ && right == right_) return;
  middle_.assign(middle);
  right_.assign(right);
  row_chars_.fill(0);
  row_attrs_.fill(0);
  // The note at the right end; the middle text centred in what it leaves
  // when the two would meet.
  const int right_first =
      right_.empty() ? pc98::kTextColumns : lay(right_, pc98::kTextColumns, false);
  if (!middle_.empty()) {
    const int width = static_cast<int>(cells_of(middle_).size());
    const bool meets = (pc98::kTextColumns + width) / 2 > right_first;
    lay(middle_, meets ? right_first : pc98::kTextColumns, true);
  }
  changed_ = true;
}

int Overlay::lay(std::string_view text, int end_column, bool centred) {
  const std::vector<Cell> cells = cells_of(text);
  const int count = std::min(static_cast<int>(cells.size()), end_column);
  const int first = centred ? (end_column - count) / 2 : end_column - count;
  for (int i = 0; i < count; ++i) {
    // A double-width character cut in half at the end is left out.
    const Cell& cell = cells[static_cast<size_t>(i)];
    if (cell.byte1 != 0 && (cell.byte1 & pc98::kRightHalfBit) == 0 && i + 1 == count) break;
    const auto at = static_cast<size_t>((first + i) * kCellBytes);
    row_chars_[at] = cell.byte0;
    row_chars_[at + 1] = cell.byte1;
    row_attrs_[at] = kAttr;
  }
  return first;
}

pc98::Screen Overlay::over(pc98::Screen screen) {
  if (changed_) screen.writes.text_rows.set(kRow);
  changed_ = false;
  if (!showing()) return screen;
  std::memcpy(chars_.data(), screen.chars, chars_.size());
  std::memcpy(attrs_.data(), screen.attrs, attrs_.size());
  // Only the cells the texts take: the machine's own row shows around them.
  for (int column = 0; column < pc98::kTextColumns; ++column) {
    const auto at = static_cast<size_t>(column * kCellBytes);
    if (row_attrs_[at] == 0) continue;
    chars_[kRowOffset + at] = row_chars_[at];
    chars_[kRowOffset + at + 1] = row_chars_[at + 1];
    attrs_[kRowOffset + at] = row_attrs_[at];
  }
  screen.chars = chars_.data();
  screen.attrs = attrs_.data();
  return screen;
}

}  // namespace host
