/*
 * Checks the text, attribute and cell dumps of a screen and the JIS decoding under the text. The
 * dump tests set a few cells on a panel of their own, take the dump as one string and compare it
 * line by line, a screen row to a line. The decoding tests go a level lower, from a JIS code to
 * Shift-JIS and to UTF-8, and hold the whole table against iconv. The last test writes a dump to
 * disk and compares the file with the string made from the same panel.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/fake_panel.hpp"
#include "fixtures/result_text.hpp"
#include "fixtures/scratch_path.hpp"
#include "host/common/text_decode.hpp"
#include "host/run/dumps.hpp"

namespace host {
namespace {

using testing::FakePanel;

// A final newline adds no empty line, and a missing one loses none, so the count of lines can't
// tell whether the dump ends in a newline.
std::vector<std::string> lines_of(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TextDump, AllRowsDecodedAndTrimmed) {
  FakePanel panel;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    for (int column = 0; column < pc98::kTextColumns; ++column) panel.put_single(column, row, ' ');
  }
  panel.put_text(10, 0, "SCORE:000000");
  panel.put_double(14, 12, 0x2228);  // the ship
  panel.put_text(0, 3, "A:\\>");
  panel.put_double(4, 3, 0x2141);  // the farewell's wave dash, FF5Eh in code page 932
  panel.put_single(79, 24, 0xB1);  // half-width katakana A
  std::string dump = text_dump(panel);
  auto lines = lines_of(dump);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(dump.back(), '\n');
  // Spaces before the text stay and only those after it are cut, so the ten here still give the
  // column.
  EXPECT_EQ(lines[0], "          SCORE:000000");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], "A:\\>\xEF\xBD\x9E");  // ～ in place of its two cells
  EXPECT_EQ(lines[12], std::string(14, ' ').append("\xE2\x80\xBB"));  // ※
  EXPECT_EQ(lines[24], std::string(79, ' ').append("\xEF\xBD\xB1"));  // ｱ
}

// 7Fh, A0h and E0h lie right beside the ranges that have characters. Each bad code still yields
// one space, which keeps the x at column 4. Katakana codes map by a fixed distance: A1h + FEC0h =
// FF61h, DFh + FEC0h = FF9Fh.
TEST(TextDump, SingleWidthCodesOutsideTheCharactersAreSpaces) {
  FakePanel panel;
  panel.put_single(0, 0, 0x01);
  panel.put_single(1, 0, 0x7F);
  panel.put_single(2, 0, 0xA0);
  panel.put_single(3, 0, 0xE0);
  panel.put_single(4, 0, 'x');
  panel.put_single(5, 0, 0xA1);  // ｡ U+FF61, first of the katakana
  panel.put_single(6, 0, 0xDF);  // ﾟ U+FF9F, the last
  EXPECT_EQ(lines_of(text_dump(panel))[0], "    x\xEF\xBD\xA1\xEF\xBE\x9F");
}

TEST(TextDump, HalfOfADoubleWidthCharacterAloneIsASpace) {
  FakePanel panel;
  panel.put_double(0, 0, 0x3B60);  // 死
  panel.put_single(1, 0, 'a');     // overwrites the right half
  panel.put_double(4, 0, 0x2228);
  panel.put_single(4, 0, 'b');     // overwrites the left half
  panel.put_double(8, 0, 0x217C);  // ● intact
  // Column 0 is a left half without its right, column 5 a right half without its left: a space
  // each. With the empty columns 2, 3, 6 and 7 this puts the intact character at column 8.
  EXPECT_EQ(lines_of(text_dump(panel))[0], " a  b   \xE2\x97\x8F");
}

// Two JIS rows share a lead byte. The odd row takes the lower trail bytes (21h + 1Fh = 40h, but
// 60h + 20h = 80h, as 7Fh is skipped), the even row the upper ones (28h + 7Eh = A6h).
TEST(TextDecode, JisToShiftJis) {
  EXPECT_EQ(jis_to_sjis(0x22, 0x28), 0x81A6);  // ※
  EXPECT_EQ(jis_to_sjis(0x21, 0x21), 0x8140);  // full-width space
  EXPECT_EQ(jis_to_sjis(0x21, 0x60), 0x8180);
  EXPECT_EQ(jis_to_sjis(0x3B, 0x60), 0x8E80);  // 死
  // From row 5Fh on the lead byte jumps from 9Fh to E0h, over the single-byte katakana.
  EXPECT_EQ(jis_to_sjis(0x5F, 0x21), 0xE040);
  EXPECT_EQ(jis_to_sjis(0x7E, 0x7E), 0xEFFC);
}

TEST(TextDecode, FiguresAndUndefinedCodes) {
  EXPECT_EQ(decode_jis(0x21, 0x21), "\xE3\x80\x80");  // U+3000
  EXPECT_EQ(decode_jis(0x3B, 0x60), "\xE6\xAD\xBB");  // 死
  EXPECT_EQ(decode_jis(0x21, 0x55), "\xE3\x80\x8B");  // 》
  EXPECT_EQ(decode_jis(0x2D, 0x21), "\xE2\x91\xA0");  // ① of the NEC row
  EXPECT_EQ(decode_jis(0x29, 0x21), "\xEF\xBF\xBD");  // unassigned row
  EXPECT_EQ(decode_jis(0x20, 0x21), "\xEF\xBF\xBD");  // not a JIS code
}

// The table made at build time decodes every JIS X 0208 code as the C
// library's iconv does at run time (U+FFFD where it converts nothing).
TEST(TextDecode, EveryJisCodeAsTheCLibrarysCodePage932) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "this C library's iconv has no CP932";
  int misfits = 0;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      const uint16_t sjis = jis_to_sjis(static_cast<uint8_t>(row), static_cast<uint8_t>(cell));
      // The lead byte goes first, whatever the byte order of the host.
      char in[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
      char out[16];
      char* in_ptr = in;
      char* out_ptr = out;
      size_t in_left = sizeof in, out_left = sizeof out;
      // A call without buffers puts the converter back in its initial state, so a code that failed
      // can't affect the next.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const bool converted =
          iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1) &&
          out_ptr != out;
      const std::string want = converted ? std::string(out, out_ptr) : "\xEF\xBF\xBD";
      // The count goes up only on a mismatch, since && stops before it otherwise. The first five
      // are named and the rest only counted, so a broken table doesn't flood the output.
      if (decode_jis(static_cast<uint8_t>(row), static_cast<uint8_t>(cell)) != want &&
          ++misfits <= 5) {
        ADD_FAILURE() << std::hex << "JIS " << row << " " << cell;
      }
    }
  }
  iconv_close(cd);
  EXPECT_EQ(misfits, 0);
}

TEST(TextDecode, ScreenRowsTextSkipsEmptyRows) {
  FakePanel panel;
  panel.put_text(0, 2, "one");
  panel.put_text(3, 20, "two  ");
  // Unlike the text dump, which keeps 25 lines, this drops the empty rows; indents stay and
  // trailing spaces go.
  EXPECT_EQ(screen_rows_text(panel.text_chars()), "one\n   two\n");
}

TEST(AttrsDump, TwentyFiveLinesOfEightyHexBytes) {
  FakePanel panel;
  panel.put_attr(0, 0, 0xE1);
  panel.put_attr(79, 0, 0x47);
  panel.put_attr(5, 24, 0x0A);
  auto lines = lines_of(attrs_dump(panel));
  ASSERT_EQ(lines.size(), 25u);
  // Two digits a cell with a space between cells and none at the end: 80 * 3 - 1 = 239.
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 80u * 3 - 1);
  EXPECT_EQ(lines[0].substr(0, 6), "e1 00 ");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " 47");
  // Column 5 starts at character 5 * 3 = 15. The value 0Ah needs both its leading zero and a
  // lower-case digit.
  EXPECT_EQ(lines[24].substr(15, 2), "0a");
  EXPECT_EQ(lines[1], lines[2]);
}

TEST(CellsDump, FullEmptyAndPartlySetCells) {
  FakePanel panel;
  constexpr int kLine = 80;
  // Cell (0, 0): every line of the blue plane full.
  for (int line = 0; line < 16; ++line) panel.plane(0)[line * kLine] = 0xFF;
  // Cell (1, 0): the planes together fill it (any colour but 0 counts).
  for (int line = 0; line < 16; ++line) {
    // Neither plane fills a line alone, but F0h | 0Fh = FFh, so the planes must be joined before
    // the cell is judged.
    panel.plane(1)[line * kLine + 1] = 0xF0;
    panel.plane(3)[line * kLine + 1] = 0x0F;
  }
  // Cell (2, 0): full but for one dot.
  for (int line = 0; line < 16; ++line) panel.plane(2)[line * kLine + 2] = 0xFF;
  // The gap is the last dot of the last line, so a check that stops short of it would call the
  // cell full.
  panel.plane(2)[15 * kLine + 2] = 0xFE;
  // Cell (79, 24): a single dot in its last line.
  panel.plane(1)[(24 * 16 + 15) * kLine + 79] = 0x01;
  auto lines = lines_of(cells_dump(panel));
  ASSERT_EQ(lines.size(), 25u);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(lines[0].substr(0, 4), "##+.");
  EXPECT_EQ(lines[24], std::string(79, '.').append("+"));
  EXPECT_EQ(lines[12], std::string(80, '.'));
}

TEST(WriteDump, WritesTheFileWholeAndReportsUnwritablePaths) {
  FakePanel panel;
  panel.put_text(0, 0, "hello");
  const std::string path = porutanga_test::scratch_path("dump_test_text.txt").string();
  // An empty failure text means success. The test ends here otherwise, as there would be no file
  // to compare.
  ASSERT_EQ(porutanga_test::failure(write_dump(panel, ScenarioCommand::Op::Text, path)), "");
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), text_dump(panel));
  std::filesystem::remove(path);

  // The message has to name the path, so that the user can tell which dump failed.
  std::string bad = porutanga_test::failure(
      write_dump(panel, ScenarioCommand::Op::Cells, "/nonexistent/dir/c.txt"));
  EXPECT_NE(bad.find("/nonexistent/dir/c.txt"), std::string::npos) << bad;
}

}  // namespace
}  // namespace host
